#include "fiscal/util/TulkInformacao.h"

#include "fiscal/util/TulkUtil.h"

#include <cmath>
#include <limits>

namespace {

// The digits at 1-based position `from`, `count` of them; false when they are not all there.
bool part(const QString& digits, int from, int count, int& out) {
    if (digits.size() < from - 1 + count) return false;
    out = digits.mid(from - 1, count).toInt();
    return true;
}

// Like part(), but missing digits count as 0.
int optionalPart(const QString& digits, int from, int count) {
    const QString s = digits.mid(from - 1, count);
    return s.isEmpty() ? 0 : s.toInt();
}

QString dateDigits(const QString& text) { return ApenasDigitos(trimBlanksAndControls(text)); }

TDateTime dateTimeOrZero(int year, int month, int day, int hour, int minute, int second) {
    TDateTime d = 0, t = 0;
    if (!TryEncodeDate(year, month, day, d) || !TryEncodeTime(hour, minute, second, 0, t)) return 0;
    return d + t;
}

}  // namespace

int TTulkInformacao::AsInteger() const {
    bool ok = false;
    const int v = trimBlanksAndControls(fInfo).toInt(&ok);
    return ok ? v : 0;
}

void TTulkInformacao::setAsInteger(int value) { fInfo = value == 0 ? QString() : QString::number(value); }

double TTulkInformacao::AsFloat() const {
    QString t = trimBlanksAndControls(fInfo);
    t.remove(QLatin1Char(','));
    t.remove(QLatin1Char('.'));
    const double v = TextoParaNumeroOuPadrao(t, 0) / std::pow(10.0, fFloatDecimalDigits);
    return std::isfinite(v) ? v : 0;
}

void TTulkInformacao::setAsFloat(double value) {
    if (value == 0 || !std::isfinite(value)) {
        fInfo.clear();
        return;
    }
    // Rounded on the decimal digits, halves away from zero, so 0.125 is "013".
    QString digits = formatNumberMask(value, MascaraCasasDecimais(fFloatDecimalDigits, false), QLatin1Char('.'),
                                      QLatin1Char(','));
    digits.remove(QLatin1Char('.'));
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative) digits.remove(0, 1);
    digits = RemoverZerosEsquerda(digits);
    if (digits.size() < 3) digits = CompletarEsquerda(digits, 3, QLatin1Char('0'));
    // The sign goes before the fill: "-005", never "0-5".
    fInfo = negative ? QLatin1Char('-') + digits : digits;
}

TDateTime TTulkInformacao::AsDate() const {
    const QString d = dateDigits(fInfo);
    int day, month, year;
    if (!part(d, 1, 2, day) || !part(d, 3, 2, month) || !part(d, 5, 4, year)) return 0;
    return dateTimeOrZero(year, month, day, 0, 0, 0);
}

void TTulkInformacao::setAsDate(TDateTime value) {
    fInfo = value == 0 ? QString() : FormatarDataHoraBR(value, QStringLiteral("DDMMYYYY"));
}

TDateTime TTulkInformacao::AsTime() const {
    const QString d = dateDigits(fInfo);
    int hour, minute, second;
    if (!part(d, 1, 2, hour) || !part(d, 3, 2, minute) || !part(d, 5, 2, second)) return 0;
    TDateTime t = 0;
    return TryEncodeTime(hour, minute, second, 0, t) ? t : 0;
}

void TTulkInformacao::setAsTime(TDateTime value) {
    fInfo = value == 0 ? QString() : FormatarDataHoraBR(value, QStringLiteral("HHNNSS"));
}

TDateTime TTulkInformacao::AsTimeStamp() const {
    const QString d = dateDigits(fInfo);
    int day, month;
    if (!part(d, 1, 2, day) || !part(d, 3, 2, month)) return 0;
    int year, m, dd;
    DecodeDate(Now(), year, m, dd);
    return dateTimeOrZero(year, month, day, optionalPart(d, 5, 2), optionalPart(d, 7, 2), optionalPart(d, 9, 2));
}

void TTulkInformacao::setAsTimeStamp(TDateTime value) {
    fInfo = value == 0 ? QString() : FormatarDataHoraBR(value, QStringLiteral("DDMMHHNNSS"));
}

TDateTime TTulkInformacao::AsTimeStampSQL() const {
    const QString d = dateDigits(fInfo);
    int year, month, day;
    if (!part(d, 1, 4, year) || !part(d, 5, 2, month) || !part(d, 7, 2, day)) return 0;
    return dateTimeOrZero(year, month, day, optionalPart(d, 9, 2), optionalPart(d, 11, 2), optionalPart(d, 13, 2));
}

void TTulkInformacao::setAsTimeStampSQL(TDateTime value) {
    fInfo = value == 0 ? QString() : FormatarDataHoraBR(value, QStringLiteral("YYYYMMDDHHNNSS"));
}

void TTulkInformacao::setFloatDecimalDigits(int value) {
    // |INT_MIN| does not fit an int; no exchange field has anywhere near that many decimals.
    fFloatDecimalDigits = value == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : std::abs(value);
}
