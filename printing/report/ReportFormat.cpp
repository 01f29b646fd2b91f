/*
 * Turns report numbers and dates into text. A caller's mask goes to the fiscal utilities, while
 * the maskless forms use the platform formatters with the separators and patterns that
 * regionalSettings() holds at the time of the call. formatFloat and formatDateTime fall back on
 * floatToStr and dateTimeToStr when the mask is empty. formatValue walks a Delphi-style format and
 * builds one padded piece per conversion.
 */
#include "printing/report/ReportFormat.h"

#include <QRegularExpression>
#include <cmath>

#include "fiscal/util/TulkUtil.h"
#include "platform/Exception.h"
#include "platform/RegionalSettings.h"

namespace reportformat {

// Number and date texts follow the fiscal utilities' pt-BR rules; the workstation's
// separators (pt-BR unless a test changes them) only where the class library's own
// conversions would read them.

QString floatToStr(double value) {
    return formatNumberMask(value, QString(), regionalSettings().decimalSeparator, regionalSettings().thousandSeparator);
}

QString formatFloat(const QString& mask, double value) {
    if (mask.isEmpty()) return floatToStr(value);
    return FormatarNumeroBR(value, mask);
}

QString formatDateTime(const QString& mask, TDateTime value) {
    if (mask.isEmpty()) return dateTimeToStr(value);
    return FormatarDataHoraBR(value, mask);
}

QString dateToStr(TDateTime value) {
    const RegionalSettings& rs = regionalSettings();
    return formatDateTimeMask(value, rs.shortDateFormat, rs.dateSeparator, rs.timeSeparator);
}

QString timeToStr(TDateTime value) {
    const RegionalSettings& rs = regionalSettings();
    return formatDateTimeMask(value, rs.longTimeFormat, rs.dateSeparator, rs.timeSeparator);
}

QString dateTimeToStr(TDateTime value) {
    // A value out of range prints as an empty text and never reaches DecodeTime.
    if (!IsDateTimeInRange(value)) return QString();
    int h, mi, s, ms;
    DecodeTime(value, h, mi, s, ms);
    // Milliseconds do not count as a time of day: half a second past midnight still prints the
    // date alone.
    if (h == 0 && mi == 0 && s == 0) return dateToStr(value);
    return dateToStr(value) + QLatin1Char(' ') + timeToStr(value);
}

// Each conversion reads the same single value, so "%d/%d" with 3 gives "3/3". What the pattern
// does not match, such as "%x", stays in the output as written.
QString formatValue(const QString& format, double number, const QString& text, bool isNumber) {
    static const QRegularExpression spec(QStringLiteral("%%|%(-?)(\\d*)(?:\\.(\\d+))?([dsfnmDSFNM])"));
    QString out;
    int pos = 0;
    auto it = spec.globalMatch(format);
    while (it.hasNext()) {
        const auto m = it.next();
        out += format.mid(pos, m.capturedStart() - pos);
        pos = int(m.capturedEnd());
        // Only the "%%" alternative leaves group 4 empty. It consumes both signs, so "%%d" prints
        // as "%d" and converts nothing.
        if (m.capturedLength(4) == 0) {
            out += QLatin1Char('%');
            continue;
        }
        const bool left = !m.captured(1).isEmpty();
        const int width = m.captured(2).toInt();
        const bool hasPrec = m.capturedLength(3) > 0;
        const int prec = m.captured(3).toInt();
        const QChar kind = m.captured(4)[0].toLower();
        QString piece;
        const RegionalSettings& rs = regionalSettings();
        if (kind == QLatin1Char('s')) {
            piece = isNumber ? floatToStr(number) : text;
            if (hasPrec) piece.truncate(prec);
        } else {
            if (!isNumber) throw EConvertError(QStringLiteral("Formato '%1' inválido ou incompatível com o argumento").arg(format));
            if (kind == QLatin1Char('d')) {
                // Past 64 bits (and for NaN) the cast has no value: those keep their digits as a number.
                const double whole = std::trunc(number);
                piece = std::fabs(whole) < 9.2e18 ? QString::number(qint64(whole))
                                                  : formatNumberMask(whole, QStringLiteral("0"), rs.decimalSeparator, rs.thousandSeparator);
                // Precision on %d is a least number of digits. The sign is set aside so the zeros
                // go after it: -7 under "%.3d" becomes "-007".
                if (hasPrec) { const bool neg = piece.startsWith(QLatin1Char('-')); if (neg) piece.remove(0, 1); piece = piece.rightJustified(prec, QLatin1Char('0')); if (neg) piece.prepend(QLatin1Char('-')); }
            } else {
                // A precision of 0 drops the decimal point as well: "%.0n" uses the mask ",0" and
                // "%.2n" uses ",0.00".
                const int decimals = hasPrec ? prec : (kind == QLatin1Char('m') ? rs.currencyDecimals : 2);
                const QString zeros = decimals > 0 ? QStringLiteral(".") + QString(decimals, QLatin1Char('0')) : QString();
                piece = formatNumberMask(number, (kind == QLatin1Char('f') ? QStringLiteral("0") : QStringLiteral(",0")) + zeros,
                                         rs.decimalSeparator, rs.thousandSeparator);
                // The sign moves in front of the currency text, giving "-R$ 5,00" rather than "R$
                // -5,00" where the currency is "R$".
                if (kind == QLatin1Char('m')) {
                    const bool neg = piece.startsWith(QLatin1Char('-'));
                    if (neg) piece.remove(0, 1);
                    piece = (neg ? QStringLiteral("-") : QString()) + rs.currencyString + QLatin1Char(' ') + piece;
                }
            }
        }
        // Width only pads; a longer piece is kept whole.
        if (piece.size() < width) piece = left ? piece.leftJustified(width) : piece.rightJustified(width);
        out += piece;
    }
    out += format.mid(pos);
    return out;
}

}  // namespace reportformat
