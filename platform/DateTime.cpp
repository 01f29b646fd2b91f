/*
 * Converts between calendar fields and the day-count double, and supplies the current time through
 * a replaceable clock. Encoding counts days from 0001-01-01 and shifts them by kDateDelta;
 * decoding goes through split, which rounds to the millisecond and throws outside the years 1 to
 * 9999. Below zero the fraction is still a time counted forward from midnight, so it is subtracted
 * from the day number instead of added. Now, Date, Time and Sleep go through currentClock, so
 * installing another clock redirects them all.
 */
#include "platform/DateTime.h"
#include "platform/Exception.h"

#include <QThread>
#include <cmath>

namespace {
const int64_t kMsPerDay = 86400000;
// Days from 0001-01-01 (day 0) to 1899-12-30.
const int64_t kDateDelta = 693593;

// Expects a valid month, since m indexes the table. 2000-03-01 gives 730179, and subtracting
// kDateDelta makes that 36586.
int64_t daysFromCivil(int y, int m, int d) {
    // Days since 0001-01-01 (day 0), proleptic Gregorian.
    int64_t yy = y - 1;
    // The three divisions count the leap days of the years before y; the leap day of y itself is
    // added below, only for dates after February.
    int64_t days = yy * 365 + yy / 4 - yy / 100 + yy / 400;
    static const int cum[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    days += cum[m - 1] + (d - 1);
    if (m > 2 && IsLeapYear(y)) ++days;
    return days;
}

void civilFromDays(int64_t days, int& y, int& m, int& d) {
    // days since 0001-01-01 (>= 0)
    const int64_t D1 = 365, D4 = D1 * 4 + 1, D100 = D4 * 25 - 1, D400 = D100 * 4 + 1;
    int64_t t = days;
    int64_t year = 1;
    year += (t / D400) * 400; t %= D400;
    int64_t i = t / D100; int64_t dd = t % D100;
    // A 400-year cycle is one day longer than four centuries, so its last day would land in a
    // fifth. Day 146096 gives i = 4 and is pulled back to the fourth century, ending as 31
    // December 400.
    if (i == 4) { --i; dd += D100; }
    year += i * 100;
    i = dd / D4; dd %= D4;
    year += i * 4;
    i = dd / D1; dd %= D1;
    // The same correction for the last day of a leap year, which would otherwise count as the
    // first day of a fifth year.
    if (i == 4) { --i; dd += D1; }
    year += i;
    y = static_cast<int>(year);
    int month = 1;
    for (;;) {
        int dim = DaysInAMonth(y, month);
        if (dd < dim) break;
        dd -= dim;
        ++month;
    }
    m = month;
    d = static_cast<int>(dd) + 1;
}

// Splits a value into whole days (from 1899-12-30) and milliseconds of the day,
// rounding to the millisecond; a negative value keeps its day and an unsigned time.
bool trySplit(TDateTime value, int64_t& day, int64_t& ms) {
    // Beyond 0001-01-01 .. 9999-12-31 no date exists, and the casts below would overflow.
    if (!std::isfinite(value) || value < -693594.0 || value > 2958466.0) return false;
    double ipart = std::trunc(value);
    day = static_cast<int64_t>(ipart);
    // The fraction is taken without its sign: -1.25 becomes day -1 and 21600000 ms, which is 06:00
    // on 1899-12-29.
    ms = static_cast<int64_t>(std::llround(std::fabs(value - ipart) * MSecsPerDay));
    // Rounding can produce a full day of milliseconds. 1.9999999999 rounds to 86400000 ms and
    // becomes day 2 at midnight.
    if (ms >= kMsPerDay) { ms -= kMsPerDay; day += value < 0 ? -1 : 1; }
    return true;
}

// Only days of the years 1 to 9999 exist; a value that rounds past either edge has no date.
bool splitInRange(TDateTime value, int64_t& day, int64_t& ms) {
    // The day is tested after rounding because the carry can move a value past the edge; 2958465
    // is 9999-12-31.
    return trySplit(value, day, ms) && day >= -kDateDelta && day <= 2958465;
}

void split(TDateTime value, int64_t& day, int64_t& ms) {
    if (!splitInRange(value, day, ms)) throw EConvertError(QStringLiteral("Data e hora inválida"));
}

Clock* gClock = nullptr;
}

bool IsLeapYear(int year) { return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0); }

int DaysInAMonth(int year, int month) {
    static const int dim[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Checked before the table is indexed, so a month outside 1 to 12 gives 0.
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : dim[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
    // On failure out is left untouched, so callers must test the result before using it.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month)) return false;
    out = static_cast<double>(daysFromCivil(year, month, day) - kDateDelta);
    return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out) {
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999) return false;
    out = (hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / MSecsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime r;
    if (!TryEncodeDate(year, month, day, r))
        throw EConvertError(QStringLiteral("Argumento inválido para codificar data: %1-%2-%3").arg(year).arg(month).arg(day));
    return r;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
    TDateTime r;
    if (!TryEncodeTime(hour, min, sec, msec, r))
        throw EConvertError(QStringLiteral("Argumento inválido para codificar hora: %1:%2:%3.%4").arg(hour).arg(min).arg(sec).arg(msec));
    return r;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
    TDateTime d = EncodeDate(year, month, day);
    TDateTime t = EncodeTime(hour, min, sec, msec);
    // Day -1 at 06:00 must be -1.25. Adding would give -0.75, which decodes as 18:00 on day 0.
    return d >= 0 ? d + t : d - t;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
    int64_t d, ms;
    split(value, d, ms);
    int64_t abs = d + kDateDelta;
    if (abs < 0) throw EConvertError(QStringLiteral("Data e hora inválida"));
    civilFromDays(abs, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec) {
    int64_t d, ms;
    split(value, d, ms);
    hour = static_cast<int>(ms / 3600000);
    min = static_cast<int>(ms / 60000 % 60);
    sec = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min, int& sec, int& msec) {
    // Both calls round the same value in the same way, so date and time agree: a value a hair
    // before midnight gives the next day at 00:00.
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, min, sec, msec);
}

bool IsDateTimeInRange(TDateTime value) {
    int64_t d, ms;
    return splitInRange(value, d, ms);
}

int DayOfWeek(TDateTime value) {
    int64_t d, ms;
    split(value, d, ms);
    // 1899-12-30 was a Saturday.
    int64_t w = ((d + 6) % 7 + 7) % 7;  // 0 = Sunday
    // The second remainder keeps w from 0 to 6 for days before the epoch: d = -8 gives -2, then 5,
    // and the result is 6, a Friday.
    return static_cast<int>(w) + 1;
}

TDateTime DateOf(TDateTime value) {
    int64_t d, ms;
    split(value, d, ms);
    return static_cast<double>(d);
}

TDateTime TimeOf(TDateTime value) {
    int64_t d, ms;
    split(value, d, ms);
    // Never negative, even for dates before the epoch: -1.25 gives 0.25.
    return ms / MSecsPerDay;
}

QDateTime toQDateTime(TDateTime value) {
    int y, m, d, h, n, s, z;
    try {
        DecodeDateTime(value, y, m, d, h, n, s, z);
    } catch (const EConvertError&) {
        // A value without a date yields an invalid QDateTime here instead of an exception.
        return {};
    }
    return QDateTime(QDate(y, m, d), QTime(h, n, s, z), Qt::LocalTime);
}

TDateTime fromQDateTime(const QDateTime& value) {
    if (!value.isValid()) return 0;
    // Converted first so that a value in UTC or another zone is stored as local wall-clock time. A
    // year outside 1 to 9999 makes EncodeDateTime throw.
    QDateTime local = value.toLocalTime();
    QDate d = local.date();
    QTime t = local.time();
    return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

Clock::~Clock() = default;

TDateTime SystemClock::now() { return fromQDateTime(QDateTime::currentDateTime()); }

void SystemClock::sleep(int msec) {
    // The test also keeps a negative count from turning into a huge unsigned wait.
    if (msec > 0) QThread::msleep(static_cast<unsigned long>(msec));
}

void FakeClock::sleep(int msec) {
    if (msec > 0) advance(msec);
}

void FakeClock::advance(int msec) {
    // Direct calls to advance count as slept time too, while set changes only the current time.
    slept_ += msec;
    now_ += msec / MSecsPerDay;
}

Clock& currentClock() {
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static SystemClock system;
    return gClock ? *gClock : system;
}

// The installed clock must outlive its use here; put back nullptr before destroying it.
void setCurrentClock(Clock* c) { gClock = c; }

TDateTime Now() { return currentClock().now(); }
// Date and Time each read the clock anew, so two calls around midnight may belong to different
// days. Code that needs both should split a single Now.
TDateTime Date() { return DateOf(currentClock().now()); }
TDateTime Time() { return TimeOf(currentClock().now()); }
void Sleep(int msec) { currentClock().sleep(msec); }
