/*
 * Implements four-decimal money arithmetic and text conversion on a scaled int64. Products,
 * quotients and shortened text pass through roundDiv, which takes 128-bit operands so that
 * multiplying two scaled values cannot overflow before the division. fromDouble goes through text
 * and fromText, which answers unusable input with an empty optional, whereas division by zero
 * throws.
 */
#include "platform/Currency.h"
#include "platform/Exception.h"

#include <cmath>

namespace {
int64_t roundDiv(__int128 num, __int128 den) {
    // Halves away from zero.
    bool neg = (num < 0) != (den < 0);
    if (num < 0) num = -num;
    if (den < 0) den = -den;
    __int128 q = num / den, r = num % den;
    // The signs are already stripped, so one test serves both directions: 25 / 10 leaves remainder
    // 5 and gives 3, and -25 / 10 gives -3.
    if (r * 2 >= den) ++q;
    return static_cast<int64_t>(neg ? -q : q);
}
}

Currency Currency::fromDouble(double value) {
    // Round through the shortest decimal form of the double, so 0.125 stays 0.125.
    QString text = QString::number(value, 'f', 8);
    if (auto c = fromText(text)) return *c;
    return fromScaled(static_cast<int64_t>(std::llround(value * Scale)));
}

std::optional<Currency> Currency::fromText(QStringView text, QChar decimalPoint) {
    QStringView t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool neg = false;
    int i = 0;
    if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) { neg = t[0] == QLatin1Char('-'); ++i; }
    __int128 units = 0;
    int intDigits = 0;
    // QChar::isDigit also accepts digits of other scripts; the limit of 128 keeps the subtraction
    // of '0' valid.
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i, ++intDigits) {
        units = units * 10 + (t[i].unicode() - '0');
        // Only keeps the accumulator from growing without bound on long input; the exact range
        // test comes after scaling.
        if (units > (__int128)922337203685477LL * 10) return std::nullopt;
    }
    __int128 frac = 0;
    int fracDigits = 0;
    bool roundUp = false;
    if (i < t.size() && t[i] == decimalPoint) {
        ++i;
        for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) {
            int d = t[i].unicode() - '0';
            // The fifth decimal alone decides the rounding: "1.00005" gives 10001 and "1.000049"
            // gives 10000.
            if (fracDigits < 4) frac = frac * 10 + d;
            else if (fracDigits == 4) roundUp = d >= 5;
            ++fracDigits;
        }
    }
    // Leftover characters, such as a second point or an inner blank, reject the text, as does a
    // lone sign. "5." and ".5" both pass.
    if (i != t.size() || (intDigits == 0 && fracDigits == 0)) return std::nullopt;
    for (int k = fracDigits; k < 4; ++k) frac *= 10;
    __int128 scaled = units * Scale + frac + (roundUp ? 1 : 0);
    if (scaled > INT64_MAX) return std::nullopt;
    return fromScaled(static_cast<int64_t>(neg ? -scaled : scaled));
}

QString Currency::toText() const {
    QString s = toText(4);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s;
}

QString Currency::toText(int decimals) const {
    if (decimals < 0) decimals = 0;
    if (decimals > 4) decimals = 4;
    int64_t div = 1;
    for (int k = decimals; k < 4; ++k) div *= 10;
    // With scaled_ 123456 and two decimals, div is 100, v becomes 1235 and the text is "12.35".
    int64_t v = roundDiv(scaled_, div);
    bool neg = v < 0;
    // Negating as unsigned also gives the right magnitude for the smallest int64, which has no
    // positive counterpart.
    unsigned long long a = neg ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    unsigned long long p = 1;
    for (int k = 0; k < decimals; ++k) p *= 10;
    QString s = QString::number(a / p);
    if (decimals > 0) s += QLatin1Char('.') + QString::number(a % p).rightJustified(decimals, QLatin1Char('0'));
    return neg ? QLatin1Char('-') + s : s;
}

Currency Currency::operator*(Currency o) const {
    return fromScaled(roundDiv((__int128)scaled_ * o.scaled_, Scale));
}

Currency Currency::operator/(Currency o) const {
    if (o.scaled_ == 0) throw EConvertError(QStringLiteral("Divisão por zero"));
    // Scaling the dividend first keeps the four decimals: 1 / 3 is 100000000 / 30000, stored as
    // 3333.
    return fromScaled(roundDiv((__int128)scaled_ * Scale, o.scaled_));
}
