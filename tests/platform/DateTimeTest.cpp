/*
 * Checks date-times held as a double, with whole days counted from 1899-12-30 and the time of day
 * as the fraction. The tests encode and decode parts, probe both ends of the range from year 1 to
 * 9999, convert to and from QDateTime, and swap the clock that Now, Date and Sleep share for a
 * fake one.
 */
#include "platform/DateTime.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>
#include <iomanip>

#include <limits>

TEST(DateTime, EncodeAndDecode) {
    EXPECT_DOUBLE_EQ(EncodeDate(2018, 12, 31), 43465.0);
    EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(EncodeDate(1900, 3, 1), 61.0);
    EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 29), -1.0);
    EXPECT_THROW(EncodeDate(2018, 2, 30), EConvertError);
    EXPECT_THROW(EncodeDate(2019, 2, 29), EConvertError);
    EXPECT_NO_THROW(EncodeDate(2020, 2, 29));
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);

    int y, m, d, h, n, s, z;
    DecodeDateTime(0, y, m, d, h, n, s, z);
    EXPECT_EQ(std::vector<int>({y, m, d, h, n, s, z}), std::vector<int>({1899, 12, 30, 0, 0, 0, 0}));

    TDateTime t = EncodeDateTime(2018, 11, 29, 10, 20, 30, 500);
    DecodeDateTime(t, y, m, d, h, n, s, z);
    EXPECT_EQ(std::vector<int>({y, m, d, h, n, s, z}), std::vector<int>({2018, 11, 29, 10, 20, 30, 500}));

    // A hair before midnight rounds to the next day, as the class library does.
    DecodeDateTime(EncodeDate(2018, 12, 31) + 0.9999999999, y, m, d, h, n, s, z);
    EXPECT_EQ(std::vector<int>({y, m, d, h, n, s, z}), std::vector<int>({2019, 1, 1, 0, 0, 0, 0}));

    // Month ends across the range, with both kinds of century: 1600 and 2000 are leap years and
    // 1900 is not.
    for (int year : {1, 1600, 1900, 2000, 2024, 9999})
        for (int month : {1, 2, 12}) {
            DecodeDate(EncodeDate(year, month, DaysInAMonth(year, month)), y, m, d);
            EXPECT_EQ(std::vector<int>({y, m, d}), std::vector<int>({year, month, DaysInAMonth(year, month)}));
        }
    // Days count from Sunday as 1.
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 29)), 3);  // a Tuesday

    // The last millisecond of 9999-12-31 rounds into a year that has no four digits.
    for (double bad : {1e300, -1e300, 2958466.5, 2958466.0, 2958465.9999999995, -693593.9999999999,
                       std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_THROW(DecodeDate(bad, y, m, d), EConvertError) << bad;
        EXPECT_THROW(DateOf(bad), EConvertError) << bad;
    }
    EXPECT_FALSE(toQDateTime(1e300).isValid());

    struct Range { double value; bool in; };
    // The accepted values close to the limits are about 1.7 ms away from the next day, enough not
    // to round over.
    for (const Range& r : {Range{-693593.0, true}, Range{-693593.99999998, true}, Range{-693593.9999999999, false},
                           Range{2958465.99999998, true}, Range{2958465.9999999995, false}, Range{2958466.0, false},
                           Range{0, true}, Range{std::numeric_limits<double>::quiet_NaN(), false}})
        EXPECT_EQ(IsDateTimeInRange(r.value), r.in) << std::setprecision(17) << r.value;
}

TEST(DateTime, QDateTimeConversions) {
    TDateTime t = EncodeDateTime(2024, 2, 29, 23, 59, 58, 7);
    QDateTime q = toQDateTime(t);
    EXPECT_EQ(q.date(), QDate(2024, 2, 29));
    EXPECT_EQ(q.time(), QTime(23, 59, 58, 7));
    EXPECT_DOUBLE_EQ(fromQDateTime(q), t);
    // An invalid QDateTime becomes 0.0, the same value as midnight on 1899-12-30.
    EXPECT_EQ(fromQDateTime(QDateTime()), 0.0);
}

TEST(DateTime, InjectableClock) {
    FakeClock fake(EncodeDateTime(2020, 5, 1, 12, 0, 0, 0));
    setCurrentClock(&fake);
    // Returns without a real wait: the fake clock moves on by 1.5 s, from 12:00:00.000 to
    // 12:00:01.500.
    Sleep(1500);
    EXPECT_EQ(fake.sleptMsec(), 1500);
    int h, n, s, z;
    DecodeTime(Now(), h, n, s, z);
    EXPECT_EQ(std::vector<int>({h, n, s, z}), std::vector<int>({12, 0, 1, 500}));
    EXPECT_DOUBLE_EQ(Date(), EncodeDate(2020, 5, 1));
    // Brings back the real clock. The fake is a local object, so it must not stay installed after
    // this test returns.
    setCurrentClock(nullptr);
    EXPECT_GT(Now(), EncodeDate(2020, 1, 1));
}
