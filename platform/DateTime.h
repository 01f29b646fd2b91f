#pragma once
#include <QDateTime>
#include <cstdint>

// Days since 1899-12-30, the time of day as the fraction.
using TDateTime = double;

constexpr double MSecsPerDay = 86400000.0;

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);

bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out);
// Raise EConvertError on a date or time that does not exist.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);

// Decoding rounds the value to the nearest millisecond first, as the class library does.
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min, int& sec, int& msec);
int DayOfWeek(TDateTime value);  // 1 = Sunday … 7 = Saturday
// Whether the value, rounded to the millisecond, lies from 0001-01-01 to 9999-12-31 23:59:59.999.
bool IsDateTimeInRange(TDateTime value);

TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

// Local wall-clock conversions; an invalid QDateTime gives 0.
QDateTime toQDateTime(TDateTime value);
TDateTime fromQDateTime(const QDateTime& value);

// The one clock of the process. Tests install their own so nothing waits for real time.
class Clock {
public:
    virtual ~Clock();
    virtual TDateTime now() = 0;
    virtual void sleep(int msec) = 0;
};

class SystemClock : public Clock {
public:
    TDateTime now() override;
    void sleep(int msec) override;
};

// A clock that stands still until told to move; sleep moves it forward.
class FakeClock : public Clock {
public:
    explicit FakeClock(TDateTime start = 0) : now_(start) {}
    TDateTime now() override { return now_; }
    void sleep(int msec) override;
    void set(TDateTime value) { now_ = value; }
    void advance(int msec);
    int64_t sleptMsec() const { return slept_; }

private:
    TDateTime now_;
    int64_t slept_ = 0;
};

Clock& currentClock();
// Installs a clock (nullptr restores the system clock); the caller keeps ownership.
void setCurrentClock(Clock* clock);

TDateTime Now();
TDateTime Date();
TDateTime Time();
void Sleep(int msec);
