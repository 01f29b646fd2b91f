#pragma once
#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>
#include <optional>

// Four-decimal fixed point: an int64 holding the value times 10,000.
class Currency {
public:
    static constexpr int64_t Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromScaled(int64_t scaled) { Currency c; c.scaled_ = scaled; return c; }
    // Rounds to four decimals, halves away from zero.
    static Currency fromDouble(double value);
    static constexpr Currency fromInt(int64_t units) { return fromScaled(units * Scale); }
    // Exact decimal text: optional sign, digits, optional "." and up to four decimals
    // (more decimals are rounded half away from zero). Blanks around are allowed.
    static std::optional<Currency> fromText(QStringView text, QChar decimalPoint = QLatin1Char('.'));

    constexpr int64_t scaled() const { return scaled_; }
    double toDouble() const { return static_cast<double>(scaled_) / Scale; }
    // Shortest exact decimal text with "." as point: "12.5", "-0.0001", "3".
    QString toText() const;
    // Fixed number of decimals (0 to 4), rounded half away from zero, "." as point.
    QString toText(int decimals) const;

    constexpr Currency operator-() const { return fromScaled(-scaled_); }
    constexpr Currency operator+(Currency o) const { return fromScaled(scaled_ + o.scaled_); }
    constexpr Currency operator-(Currency o) const { return fromScaled(scaled_ - o.scaled_); }
    Currency operator*(Currency o) const;   // rounded to four decimals
    Currency operator/(Currency o) const;   // rounded to four decimals; raises EConvertError on zero
    Currency& operator+=(Currency o) { scaled_ += o.scaled_; return *this; }
    Currency& operator-=(Currency o) { scaled_ -= o.scaled_; return *this; }
    constexpr auto operator<=>(const Currency&) const = default;
    constexpr bool operator==(const Currency&) const = default;

private:
    int64_t scaled_ = 0;
};
