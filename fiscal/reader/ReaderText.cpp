#include "fiscal/reader/ReaderText.h"

#include <limits>

#include "fiscal/util/TulkUtil.h"
#include "platform/Exception.h"

namespace reader_text {

QByteArrayView trimBytes(QByteArrayView text) {
    text = trimRight(text);
    qsizetype b = 0;
    while (b < text.size() && static_cast<unsigned char>(text[b]) <= 0x20) ++b;
    return text.sliced(b);
}

QByteArrayView trimRight(QByteArrayView text) {
    qsizetype n = text.size();
    while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= 0x20) --n;
    return text.first(n);
}

std::optional<int32_t> textToInt(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-')) {
        negative = text[0] == QLatin1Char('-');
        ++i;
    }
    if (i == text.size()) return std::nullopt;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
        if (v > int64_t(std::numeric_limits<int32_t>::max()) + 1) return std::nullopt;
    }
    if (negative) v = -v;
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(v);
}

namespace {
int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}

// Each pair of hexadecimal digits, from the first, gives one character.
QString hexToText(const QString& hex) {
    QString r;
    for (qsizetype i = 0; i < hex.size(); i += 2) {
        int v = 0;
        for (qsizetype j = i; j < qMin(i + 2, hex.size()); ++j) {
            const int d = hexValue(hex[j]);
            if (d < 0) throw EConvertError(QStringLiteral("'%1' não é um valor hexadecimal válido").arg(hex));
            v = v * 16 + d;
        }
        r.append(QChar(char16_t(v)));
    }
    return r;
}
}  // namespace

QString decodeXmlEntities(const QString& text) {
    QString r = text;
    r.replace(QLatin1String("&amp;"), QLatin1String("&"));
    r.replace(QLatin1String("&lt;"), QLatin1String("<"));
    r.replace(QLatin1String("&gt;"), QLatin1String(">"));
    r.replace(QLatin1String("&quot;"), QLatin1String("\""));
    r.replace(QLatin1String("&#39;"), QLatin1String("'"));
    for (qsizetype p = r.indexOf(QLatin1String("&#x")); p >= 0; p = r.indexOf(QLatin1String("&#x"))) {
        const qsizetype semi = r.indexOf(QLatin1Char(';'), p + 3);
        const QString piece = semi < 0 ? r.mid(p) : r.mid(p, semi - p + 1);
        QString hex = piece.mid(3);
        if (hex.endsWith(QLatin1Char(';'))) hex.chop(1);
        r.replace(piece, hexToText(hex));
    }
    return trimBlanksAndControls(r);
}

}  // namespace reader_text
