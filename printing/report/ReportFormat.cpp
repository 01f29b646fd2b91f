#include "printing/report/ReportFormat.h"

#include <QRegularExpression>
#include <cmath>

#include "platform/Exception.h"
#include "platform/RegionalSettings.h"

namespace reportformat {
namespace {

// Decimal digits of |value| rounded half away from zero to `decimals` places, as an integer
// part and a fraction part. Going through 15 significant digits first drops binary noise
// (1.005 is 1.00499999... in binary but rounds to 1.01).
void roundDecimal(double value, int decimals, QString& intPart, QString& fracPart) {
    QString s = QString::number(std::fabs(value), 'e', 14);  // d.ddddddddddddddde±x
    const int e = s.indexOf(QLatin1Char('e'));
    const int exp = s.mid(e + 1).toInt();
    QString digits = s.left(e).remove(QLatin1Char('.'));
    int point = exp + 1;  // digits before the decimal point
    if (point < 0) { digits = QString(-point, QLatin1Char('0')) + digits; point = 0; }
    while (digits.size() < point + decimals + 1) digits += QLatin1Char('0');
    const int keep = point + decimals;
    QString kept = digits.left(keep);
    if (digits[keep] >= QLatin1Char('5')) {
        int i = keep - 1;
        while (i >= 0) {
            if (kept[i] == QLatin1Char('9')) { kept[i] = QLatin1Char('0'); --i; }
            else { kept[i] = QChar(kept[i].unicode() + 1); break; }
        }
        if (i < 0) { kept.prepend(QLatin1Char('1')); ++point; }
    }
    intPart = kept.left(point);
    fracPart = kept.mid(point);
    while (intPart.size() > 1 && intPart[0] == QLatin1Char('0')) intPart.remove(0, 1);
}

bool isPlaceholder(QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('#'); }

QString groupDigits(const QString& digits, QChar sep) {
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += sep;
        out += digits[i];
    }
    return out;
}

}  // namespace

QString floatToStr(double value) {
    if (value == 0) return QStringLiteral("0");
    QString s = QString::number(value, 'g', 15);
    if (s.contains(QLatin1Char('e'))) return s.replace(QLatin1Char('.'), regionalSettings().decimalSeparator);
    return s.replace(QLatin1Char('.'), regionalSettings().decimalSeparator);
}

QString formatFloat(const QString& maskIn, double value) {
    // Sections: positive;negative;zero.
    const QStringList sections = maskIn.split(QLatin1Char(';'));
    QString mask = sections.value(0);
    if (value < 0 && sections.size() > 1 && !sections[1].isEmpty()) { mask = sections[1]; value = -value; }
    if (mask.isEmpty()) return floatToStr(value);

    // Literal text before the first and after the last placeholder stays as written.
    int first = -1, last = -1;
    bool quoted = false;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) { quoted = !quoted; continue; }
        if (!quoted && (isPlaceholder(c) || c == QLatin1Char('.') || c == QLatin1Char(','))) {
            if (first < 0) first = i;
            last = i;
        }
    }
    auto literal = [](const QString& s) { QString t = s; t.remove(QLatin1Char('"')); t.remove(QLatin1Char('\'')); return t; };
    if (first < 0) return literal(mask);
    const QString prefix = literal(mask.left(first));
    const QString suffix = literal(mask.mid(last + 1));
    const QString body = mask.mid(first, last - first + 1);

    const int point = body.indexOf(QLatin1Char('.'));
    const QString intMask = point < 0 ? body : body.left(point);
    const QString fracMask = point < 0 ? QString() : body.mid(point + 1);
    const bool grouping = intMask.contains(QLatin1Char(','));
    const int minInt = int(intMask.count(QLatin1Char('0')));
    const int maxFrac = int(fracMask.count(QLatin1Char('0')) + fracMask.count(QLatin1Char('#')));
    int minFrac = 0;
    for (int i = 0; i < fracMask.size(); ++i)
        if (fracMask[i] == QLatin1Char('0')) minFrac = i + 1;

    QString intPart, fracPart;
    roundDecimal(value, maxFrac, intPart, fracPart);
    while (fracPart.size() > minFrac && fracPart.endsWith(QLatin1Char('0'))) fracPart.chop(1);
    if (intPart == QLatin1String("0") && minInt == 0) intPart.clear();
    while (intPart.size() < minInt) intPart.prepend(QLatin1Char('0'));
    const bool negative = value < 0 && (intPart.count(QLatin1Char('0')) != intPart.size() || fracPart.count(QLatin1Char('0')) != fracPart.size());

    const RegionalSettings& rs = regionalSettings();
    QString out = grouping ? groupDigits(intPart, rs.thousandSeparator) : intPart;
    if (!fracPart.isEmpty()) out += rs.decimalSeparator + fracPart;
    return (negative ? QStringLiteral("-") : QString()) + prefix + out + suffix;
}

QString formatDateTime(const QString& mask, TDateTime value) {
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(value, y, mo, d, h, mi, s, ms);
    const RegionalSettings& rs = regionalSettings();
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    QString out;
    bool lastWasHour = false;
    int i = 0;
    const int n = int(mask.size());
    auto run = [&](QChar c) { int j = i; while (j < n && mask[j].toLower() == c) ++j; return j - i; };
    while (i < n) {
        const QChar c = mask[i];
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = mask.indexOf(c, i + 1);
            out += mask.mid(i + 1, (end < 0 ? n : end) - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (lc == QLatin1Char('d')) {
            const int k = run(lc);
            out += k >= 2 ? two(d) : QString::number(d);
            i += k; lastWasHour = false; continue;
        }
        if (lc == QLatin1Char('m')) {
            const int k = run(lc);
            if (lastWasHour && k <= 2) out += k == 2 ? two(mi) : QString::number(mi);
            else out += k >= 2 ? two(mo) : QString::number(mo);
            i += k; lastWasHour = false; continue;
        }
        if (lc == QLatin1Char('y')) {
            const int k = run(lc);
            out += k <= 2 ? two(y % 100) : QStringLiteral("%1").arg(y, 4, 10, QLatin1Char('0'));
            i += k; lastWasHour = false; continue;
        }
        if (lc == QLatin1Char('h')) {
            const int k = run(lc);
            out += k >= 2 ? two(h) : QString::number(h);
            i += k; lastWasHour = true; continue;
        }
        if (lc == QLatin1Char('n')) {
            const int k = run(lc);
            out += k >= 2 ? two(mi) : QString::number(mi);
            i += k; lastWasHour = false; continue;
        }
        if (lc == QLatin1Char('s')) {
            const int k = run(lc);
            out += k >= 2 ? two(s) : QString::number(s);
            i += k; continue;
        }
        if (lc == QLatin1Char('z')) {
            const int k = run(lc);
            out += k >= 3 ? QStringLiteral("%1").arg(ms, 3, 10, QLatin1Char('0')) : QString::number(ms);
            i += k; continue;
        }
        if (c == QLatin1Char('/')) out += rs.dateSeparator;
        else if (c == QLatin1Char(':')) out += rs.timeSeparator;
        else out += c;
        ++i;
    }
    return out;
}

QString dateToStr(TDateTime value) {
    return formatDateTime(regionalSettings().shortDateFormat, value);
}

QString timeToStr(TDateTime value) {
    return formatDateTime(regionalSettings().longTimeFormat, value);
}

QString dateTimeToStr(TDateTime value) {
    const TDateTime t = TimeOf(value);
    int h, mi, s, ms;
    DecodeTime(t, h, mi, s, ms);
    if (h == 0 && mi == 0 && s == 0) return dateToStr(value);
    return dateToStr(value) + QLatin1Char(' ') + timeToStr(value);
}

QString formatValue(const QString& format, double number, const QString& text, bool isNumber) {
    static const QRegularExpression spec(QStringLiteral("%(-?)(\\d*)(?:\\.(\\d+))?([dsfnmDSFNM])"));
    QString out;
    int pos = 0;
    auto it = spec.globalMatch(format);
    while (it.hasNext()) {
        const auto m = it.next();
        out += format.mid(pos, m.capturedStart() - pos);
        pos = int(m.capturedEnd());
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
                piece = QString::number(qint64(std::trunc(number)));
                if (hasPrec) { const bool neg = piece.startsWith(QLatin1Char('-')); if (neg) piece.remove(0, 1); piece = piece.rightJustified(prec, QLatin1Char('0')); if (neg) piece.prepend(QLatin1Char('-')); }
            } else {
                const int decimals = hasPrec ? prec : (kind == QLatin1Char('m') ? rs.currencyDecimals : 2);
                const QString zeros = decimals > 0 ? QStringLiteral(".") + QString(decimals, QLatin1Char('0')) : QString();
                piece = formatFloat((kind == QLatin1Char('f') ? QStringLiteral("0") : QStringLiteral(",0")) + zeros, number);
                if (kind == QLatin1Char('m')) {
                    const bool neg = piece.startsWith(QLatin1Char('-'));
                    if (neg) piece.remove(0, 1);
                    piece = (neg ? QStringLiteral("-") : QString()) + rs.currencyString + QLatin1Char(' ') + piece;
                }
            }
        }
        if (piece.size() < width) piece = left ? piece.leftJustified(width) : piece.rightJustified(width);
        out += piece;
    }
    out += format.mid(pos);
    return out;
}

}  // namespace reportformat
