// The application's digit filter, CPF/CNPJ check digits, and the screens' number pictures.
#include "app/screens/FormSupport.h"
#include "app/screens/Utils.h"
#include "platform/RegionalSettings.h"

#include <gtest/gtest.h>

TEST(Utils, OnlyDigitsKeepsDigitsInOrder) {
    EXPECT_EQ(OnlyDigits(QStringLiteral("111.444.777-35")), "11144477735");
    EXPECT_EQ(OnlyDigits(QStringLiteral(" 66.554.433/0001-05 x")), "66554433000105");
    EXPECT_EQ(OnlyDigits(QStringLiteral("abc")), "");
    // QChar::isDigit would accept all three characters, so a filter built on it would fail here;
    // the comparison has to be with the ASCII range.
    EXPECT_EQ(OnlyDigits(QStringLiteral("١٢3")), "3");  // other scripts' digits are not "0".."9"
}

// For 111444777 the weights 10 down to 2 give 162, which leaves 8 modulo 11, so the first digit is
// 11 - 8 = 3. With that 3 and the weights 11 down to 2 the sum is 204, which leaves 6, so the
// second is 5.
TEST(Utils, CheckDigitsOnly) {
    struct Case {
        const char* text;
        bool cpf;
        bool cnpj;
    } cases[] = {
        {"11144477735", true, false},
        {"11144477736", false, false},
        {"00000000000", true, false},      // repeated digits pass here
        {"11111111111", true, false},
        {"33366699957", true, false},
        {"98765432100", true, false},
        {"1114447773", false, false},      // too short
        {"111444777359", true, false},     // a 12th character is not looked at
        {"66554433000105", false, true},
        {"66554433000106", false, false},
        {"12345678000195", false, true},
        {"00000000000000", true, true},
        {"6655443300010", false, false},
    };
    // Both checks run on every text, so a row also shows what the other check makes of it.
    // Fourteen zeros pass as both, because the CPF check stops after eleven characters.
    for (const auto& c : cases) {
        const QString t = QString::fromLatin1(c.text);
        EXPECT_EQ(IsValidCPF(t), c.cpf) << c.text;
        EXPECT_EQ(IsValidCNPJ(t), c.cnpj) << c.text;
    }
}

TEST(FormSupport, FormatFloatPictures) {
    struct Case {
        const char* picture;
        double value;
        const char* text;
    } cases[] = {
        {"###,###,##0.00", 67.7, "67,70"},
        {"###,###,##0.00", 0, "0,00"},
        {"###,###,##0.00", 1234567.891, "1.234.567,89"},
        {"###,###,##0.00", -1234.5, "-1.234,50"},
        {"###,###,##0.00", -0.001, "0,00"},
        {"###,###,##0.00", 2.675, "2,68"},      // read to 15 digits, then half away from zero
        {"###,###,##0.00", 0.125, "0,13"},
        {"###,###,##0.00", 999.995, "1.000,00"},
        {"###,###,###,##0.00", 123456789012.3, "123.456.789.012,30"},
        {"R$ ###,##0.00", 9.99, "R$ 9,99"},
        {"0.##", 1.5, "1,5"},
        {"#", 0.4, ""},
    };
    // These rows need the comma as decimal separator, so they run before the settings change
    // below. A value that rounds to zero loses its sign, and "#" demands no digit, so 0.4 gives an
    // empty text.
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(QString::fromLatin1(c.picture), c.value), QString::fromUtf8(c.text)) << c.picture << " " << c.value;

    // The point and comma inside a picture are fixed marks; the output takes its characters from
    // the settings, so the same picture now gives "1,234.50".
    regionalSettings().decimalSeparator = u'.';
    regionalSettings().thousandSeparator = u',';
    EXPECT_EQ(FormatFloat(QStringLiteral("###,###,##0.00"), 1234.5), "1,234.50");
}

TEST(FormSupport, StrToFloatReadsOnlyARegionalNumber) {
    // Blanks around the number are dropped, and digits on one side of the separator are enough.
    const struct { const char* text; double value; } read[] = {
        {"1,5", 1.5}, {" -2,25 ", -2.25}, {"+3", 3}, {",5", 0.5}, {"5,", 5}, {"1,5e2", 150}, {"1E-2", 0.01}, {"007", 7}};
    for (const auto& c : read) EXPECT_DOUBLE_EQ(StrToFloat(QString::fromLatin1(c.text)), c.value) << c.text;
    // No thousands separator is accepted, so "1.5" throws here instead of being read as 15, and an
    // exponent needs a digit of its own.
    for (const char* bad : {"", " ", ",", "+", "-,", "1.5", "1,2,3", "e5", "1e", "1,5e+", "1 5", "0x10", "inf", "nan", "1,5 e2", "--1"})
        EXPECT_THROW(StrToFloat(QString::fromLatin1(bad)), EConvertError) << bad;
    regionalSettings().decimalSeparator = u'.';
    EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("1.5")), 1.5);
    EXPECT_THROW(StrToFloat(QStringLiteral("1,5")), EConvertError);
}

// The point is a decimal mark here, so "2.000" is 2 and not two thousand. The cut is toward zero:
// -1.5 gives -1, where rounding down would give -2.
TEST(FormSupport, DotCommaReadsTheRegionalNumberAndTruncates) {
    EXPECT_EQ(DotComma(QStringLiteral("2.000")), 2);
    EXPECT_EQ(DotComma(QStringLiteral("3.999")), 3);
    EXPECT_EQ(DotComma(QStringLiteral("-1.5")), -1);
    EXPECT_EQ(DotComma(QStringLiteral(" 4 ")), 4);
    for (const char* bad : {"", "abc", "1.2.3", "1,000.5"})
        EXPECT_THROW(DotComma(QString::fromLatin1(bad)), EConvertError) << bad;
}
