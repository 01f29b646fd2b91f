#include "platform/Codec.h"

#include <array>
#include <atomic>

namespace codec {
namespace {

// 0x80..0x9F of Windows-1252; the unassigned bytes keep their C1 control.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Best-fit letters that canonical decomposition does not give.
struct Fit { char16_t from; char16_t to; };
constexpr Fit kPunctuation[] = {
    {0x00A0, ' '}, {0x00A1, '!'}, {0x00A6, '|'}, {0x00A9, 'c'}, {0x00AB, '<'}, {0x00AD, '-'},
    {0x00AE, 'R'}, {0x00B2, '2'}, {0x00B3, '3'}, {0x00B7, '.'}, {0x00B9, '1'}, {0x00BB, '>'},
    {0x00C6, 'A'}, {0x00D0, 'D'}, {0x00D7, 'x'}, {0x00D8, 'O'}, {0x00DE, 'T'}, {0x00DF, 's'},
    {0x00E6, 'a'}, {0x00F0, 'd'}, {0x00F8, 'o'}, {0x00FE, 't'}, {0x0110, 'D'}, {0x0111, 'd'},
    {0x0131, 'i'}, {0x0141, 'L'}, {0x0142, 'l'}, {0x0152, 'O'}, {0x0153, 'o'}, {0x0192, 'f'},
    {0x02C6, '^'}, {0x02C8, '\''}, {0x02CB, '`'}, {0x02CD, '_'}, {0x02DC, '~'}, {0x2002, ' '},
    {0x2003, ' '}, {0x2010, '-'}, {0x2011, '-'}, {0x2013, '-'}, {0x2014, '-'}, {0x2018, '\''},
    {0x2019, '\''}, {0x201A, ','}, {0x201C, '"'}, {0x201D, '"'}, {0x201E, '"'}, {0x2022, '.'},
    {0x2026, '.'}, {0x2032, '\''}, {0x2035, '`'}, {0x2039, '<'}, {0x203A, '>'}, {0x2122, 'T'},
};

struct Tables {
    std::array<char16_t, 256> decode{};
    Tables() {
        for (int b = 0; b < 256; ++b) decode[b] = static_cast<char16_t>(b);
        for (int b = 0; b < 32; ++b) decode[0x80 + b] = kHigh[b];
    }
};
const Tables& tables() {
    static const Tables t;
    return t;
}

int ansiByte(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
    for (int b = 0; b < 32; ++b)
        if (kHigh[b] == c) return 0x80 + b;
    if (c >= 0x80 && c <= 0x9F) return c;  // C1 controls pass as their own byte
    return -1;
}

char16_t computeBestFit(char16_t c, char16_t limit);

// Best-fit answers are remembered per character (stored +1, so 0 means not yet known);
// decomposition is far too slow to repeat for every character of every request.
template <char16_t Limit>
char16_t cachedBestFit(char16_t c) {
    static std::array<std::atomic<uint16_t>, 0x10000> cache{};
    uint16_t v = cache[c].load(std::memory_order_relaxed);
    if (v == 0) {
        v = static_cast<uint16_t>(computeBestFit(c, Limit) + 1);
        cache[c].store(v, std::memory_order_relaxed);
    }
    return static_cast<char16_t>(v - 1);
}

}  // namespace

char16_t bestFit(char16_t c, char16_t limit) {
    if (limit == 0x80) return cachedBestFit<0x80>(c);
    if (limit == 0x100) return cachedBestFit<0x100>(c);
    return computeBestFit(c, limit);
}

namespace {
char16_t computeBestFit(char16_t c, char16_t limit) {
    for (const Fit& f : kPunctuation)
        if (f.from == c) return f.to < limit ? f.to : 0;
    QString decomposed = QString(QChar(c)).normalized(QString::NormalizationForm_KD);
    if (!decomposed.isEmpty() && decomposed.at(0).unicode() != c) {
        char16_t base = decomposed.at(0).unicode();
        if (base < limit && base >= 0x20) return base;
    }
    return 0;
}
}  // namespace

QString fromAnsi(QByteArrayView bytes) {
    const auto& t = tables();
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* p = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) p[i] = QChar(t.decode[static_cast<unsigned char>(bytes[i])]);
    return out;
}

QByteArray toAnsi(QStringView text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            out.append('?');
            continue;
        }
        int b = ansiByte(c);
        if (b < 0) {
            char16_t f = bestFit(c, 0x100);
            b = f ? ansiByte(f) : -1;
        }
        out.append(b < 0 ? '?' : static_cast<char>(b));
    }
    return out;
}

QByteArray toAscii(QStringView text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c < 0x80) {
            out.append(static_cast<char>(c));
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) ++i;
        char16_t f = bestFit(c, 0x80);
        out.append(f ? static_cast<char>(f) : '?');
    }
    return out;
}

QByteArray ansiToAscii(QByteArrayView bytes) { return toAscii(fromAnsi(bytes)); }

QString fromUtf8(QByteArrayView bytes) { return QString::fromUtf8(bytes); }

QByteArray toUtf8(QStringView text) { return text.toUtf8(); }

Bom detectBom(QByteArrayView b, int* length) {
    auto u = [&](int i) { return static_cast<unsigned char>(b[i]); };
    Bom r = Bom::None;
    int len = 0;
    if (b.size() >= 3 && u(0) == 0xEF && u(1) == 0xBB && u(2) == 0xBF) { r = Bom::Utf8; len = 3; }
    else if (b.size() >= 2 && u(0) == 0xFF && u(1) == 0xFE) { r = Bom::Utf16LE; len = 2; }
    else if (b.size() >= 2 && u(0) == 0xFE && u(1) == 0xFF) { r = Bom::Utf16BE; len = 2; }
    if (length) *length = len;
    return r;
}

QString decodeFileText(QByteArrayView bytes) {
    int len = 0;
    switch (detectBom(bytes, &len)) {
    case Bom::Utf8:
        return fromUtf8(bytes.sliced(len));
    case Bom::Utf16LE:
    case Bom::Utf16BE: {
        bool le = detectBom(bytes) == Bom::Utf16LE;
        QByteArrayView body = bytes.sliced(len);
        QString out;
        out.reserve(body.size() / 2);
        for (qsizetype i = 0; i + 1 < body.size(); i += 2) {
            auto lo = static_cast<unsigned char>(body[le ? i : i + 1]);
            auto hi = static_cast<unsigned char>(body[le ? i + 1 : i]);
            out.append(QChar(static_cast<char16_t>(hi << 8 | lo)));
        }
        return out;
    }
    case Bom::None:
        break;
    }
    return fromAnsi(bytes);
}

}  // namespace codec
