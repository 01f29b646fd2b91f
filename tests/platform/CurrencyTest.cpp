/*
 * Checks a decimal type that keeps its amount as a whole number of ten-thousandths, so 1.25 is
 * held as 12500. The tests go through text, doubles and arithmetic and look at either the printed
 * form or the scaled number.
 */
#include "platform/Currency.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

TEST(Currency, DecimalTextInAndOut) {
    struct Case { const char* in; const char* out; };
    // A fifth decimal is rounded, half away from zero: 1234.56789 gives 1234.5679 and -0.00005
    // gives -0.0001. The last case is the largest signed 64-bit number divided by 10000.
    const Case cases[] = {
        {"0", "0"}, {"12.5", "12.5"}, {"-0.0001", "-0.0001"}, {"1234.56789", "1234.5679"},
        {"0.00005", "0.0001"}, {"-0.00005", "-0.0001"}, {"+3.", "3"}, {" 7.10 ", "7.1"},
        {".5", "0.5"}, {"922337203685477.5807", "922337203685477.5807"},
    };
    for (const Case& c : cases) {
        auto v = Currency::fromText(QString::fromLatin1(c.in));
        ASSERT_TRUE(v.has_value()) << c.in;
        EXPECT_EQ(v->toText(), QString::fromLatin1(c.out)) << c.in;
    }
    // Bad text gives an empty result, not an exception. The comma fails because the default
    // separator is a dot, and the long number does not fit once it is scaled.
    for (const char* bad : {"", "-", "1,5", "1.2.3", "abc", "1e5", "99999999999999999"})
        EXPECT_FALSE(Currency::fromText(QString::fromLatin1(bad)).has_value()) << bad;
    EXPECT_EQ(Currency::fromText(QStringLiteral("1,25"), QLatin1Char(','))->scaled(), 12500);
}

TEST(Currency, FixedDecimalsRoundHalfAwayFromZero) {
    EXPECT_EQ(Currency::fromText(QStringLiteral("0.125"))->toText(2), QStringLiteral("0.13"));
    EXPECT_EQ(Currency::fromText(QStringLiteral("-0.125"))->toText(2), QStringLiteral("-0.13"));
    EXPECT_EQ(Currency::fromText(QStringLiteral("2.5"))->toText(0), QStringLiteral("3"));
    EXPECT_EQ(Currency::fromInt(5).toText(4), QStringLiteral("5.0000"));
}

TEST(Currency, FromDoubleUsesDecimalText) {
    EXPECT_EQ(Currency::fromDouble(0.1).scaled(), 1000);
    // A double cannot hold 1.00005 exactly. Rounding its decimal text gives 10001, whichever side
    // of the half the binary value lies on.
    EXPECT_EQ(Currency::fromDouble(1.00005).scaled(), 10001);
    EXPECT_EQ(Currency::fromDouble(-2.49995).scaled(), -25000);
    EXPECT_DOUBLE_EQ(Currency::fromScaled(12345).toDouble(), 1.2345);
}

TEST(Currency, Arithmetic) {
    Currency a = *Currency::fromText(QStringLiteral("10.5"));
    Currency b = *Currency::fromText(QStringLiteral("3"));
    EXPECT_EQ((a + b).toText(), QStringLiteral("13.5"));
    EXPECT_EQ((a - b).toText(), QStringLiteral("7.5"));
    EXPECT_EQ((a * b).toText(), QStringLiteral("31.5"));
    EXPECT_EQ((a / b).toText(), QStringLiteral("3.5"));
    // 10000 / 30000 in scaled terms leaves a remainder, and the result keeps four decimals.
    EXPECT_EQ((Currency::fromInt(1) / b).toText(), QStringLiteral("0.3333"));
    EXPECT_THROW(a / Currency(), EConvertError);
    EXPECT_LT(b, a);
}
