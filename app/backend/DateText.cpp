/*
 * Turns a date-time into text by walking a format in runs of the same letter. Each run picks a
 * decoded part, a regional separator or literal text, and its length picks the padding.
 * DateTimeToStr sends the regional date format, and when needed the time format, through the same
 * walk.
 */
#include "app/backend/DateText.h"

#include "platform/RegionalSettings.h"

namespace {
qsizetype runLength(QStringView f, qsizetype i) {
    qsizetype n = 1;
    while (i + n < f.size() && f[i + n].toLower() == f[i].toLower()) ++n;
    return n;
}
}  // namespace

QString FormatDateTimeText(QStringView format, TDateTime value) {
    int y, m, d, h, n, s, z;
    DecodeDateTime(value, y, m, d, h, n, s, z);
    const RegionalSettings& rs = regionalSettings();
    QString out;
    out.reserve(format.size() + 4);
    // Pads with zeros but never cuts: 7 at width 2 gives "07", 45 at width 1 stays "45".
    auto num = [&](int v, int width) { out += QString::number(v).rightJustified(width, u'0'); };
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i].toLower();
        const qsizetype len = runLength(format, i);
        switch (c.unicode()) {
        case 'd': num(d, len >= 2 ? 2 : 1); break;
        case 'm': num(m, len >= 2 ? 2 : 1); break;
        // One or two letters drop the century, three or more keep it: 2007 gives "07" for "yy" and
        // "2007" for "yyy".
        case 'y': if (len >= 3) num(y, 4); else num(y % 100, 2); break;
        case 'h': num(h, len >= 2 ? 2 : 1); break;
        case 'n': num(n, len >= 2 ? 2 : 1); break;
        case 's': num(s, len >= 2 ? 2 : 1); break;
        case 'z': num(z, len >= 3 ? 3 : 1); break;
        case '/': out += QString(rs.dateSeparator).repeated(len); break;
        case ':': out += QString(rs.timeSeparator).repeated(len); break;
        // Copied from the format and not from c, so capitals survive.
        default: out += format.mid(i, len).toString(); break;
        }
        i += len;
    }
    return out;
}

QString DateTimeToStr(TDateTime value) {
    const RegionalSettings& rs = regionalSettings();
    QString text = FormatDateTimeText(rs.shortDateFormat, value);
    if (TimeOf(value) != 0) text += u' ' + FormatDateTimeText(rs.longTimeFormat, value);
    return text;
}
