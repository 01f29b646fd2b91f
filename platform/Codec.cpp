#include "platform/Codec.h"

#include <QStringDecoder>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {
// Text is mostly ASCII, which every conversion copies as it is: sixteen bytes at a time.
// Copies the ASCII bytes that start [i, n) up to the next other byte (at most sixteen, and
// only when sixteen are left: `out` must have room for them past w); returns how many.
qsizetype copyAscii(const char* in, qsizetype& i, qsizetype n, char* out, qsizetype& w) {
    if (i + 16 > n) return 0;
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + w), v);
    const unsigned mask = unsigned(_mm_movemask_epi8(v));
    const qsizetype k = mask ? qsizetype(__builtin_ctz(mask)) : 16;
#else
    std::memcpy(out + w, in + i, 16);
    qsizetype k = 0;
    while (k < 16 && static_cast<unsigned char>(in[i + k]) < 0x80) ++k;
#endif
    i += k;
    w += k;
    return k;
}

// The length of the well-formed UTF-8 sequence at s (of `left` bytes), 0 when there is none:
// no overlong forms, surrogates or code points beyond U+10FFFF.
int sequence(const unsigned char* s, qsizetype left) {
    const unsigned char c = s[0];
    int length;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) length = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else return 0;
    if (left < length || s[1] < lo || s[1] > hi) return 0;
    for (int k = 2; k < length; ++k)
        if ((s[k] & 0xC0) != 0x80) return 0;
    return length;
}

// The ANSI byte of a character above U+00FF, -1 when it has none.
int ansiByteAbove(char16_t c) {
    for (int b = 0; b < 32; ++b)
        if (kHigh[b] == c) return 0x80 + b;
    return -1;
}

// The ANSI byte a character narrows to; `exact` is cleared when it is not its own.
char narrow(char16_t c, bool& exact) {
    if (c < 0x100) return static_cast<char>(c);  // C1 controls pass as their own byte
    const int b = ansiByteAbove(c);
    if (b >= 0) return static_cast<char>(b);
    exact = false;
    const char16_t f = bestFit(c, 0x100);
    return f ? static_cast<char>(f) : '?';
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
    const qsizetype n = text.size();
    QByteArray out(n, Qt::Uninitialized);
    char* o = out.data();
    const char16_t* s = text.utf16();
    bool exact = true;
    qsizetype w = 0;
    for (qsizetype i = 0; i < n; ++i) {
#if defined(__SSE2__)
        // Sixteen ASCII characters at a time.
        while (i + 16 <= n) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(-0x80)),
                                                  _mm_setzero_si128())) != 0xFFFF)
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + w), _mm_packus_epi16(a, b));
            i += 16;
            w += 16;
        }
        if (i >= n) break;
#endif
        const char16_t c = s[i];
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
            ++i;
            o[w++] = '?';
            continue;
        }
        o[w++] = narrow(c, exact);
    }
    out.truncate(w);
    return out;
}

bool isUtf8(QByteArrayView bytes) {
    // Only told, not converted: no buffer is built for an answer of one bit.
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const int length = sequence(s + i, n - i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::optional<QByteArray> wellFormedUtf8ToAnsi(QByteArrayView bytes, bool* exact) {
    const char* in = bytes.data();
    const auto* s = reinterpret_cast<const unsigned char*>(in);
    const qsizetype n = bytes.size();
    QByteArray out(n, Qt::Uninitialized);
    char* o = out.data();
    bool same = true;
    qsizetype i = 0, w = 0;
    if (detectBom(bytes) == Bom::Utf8) {
        i = 3;  // dropped, as the general decoder drops it
        same = false;
    }
    while (i < n) {
        if (copyAscii(in, i, n, o, w) == 16 || i >= n) continue;
        const unsigned char c = s[i];
        const int length = sequence(s + i, n - i);
        if (length == 0) return std::nullopt;
        if (length == 1) o[w++] = static_cast<char>(c);
        else if (length == 2) o[w++] = narrow(char16_t((c & 0x1F) << 6 | (s[i + 1] & 0x3F)), same);
        else if (length == 3)
            o[w++] = narrow(char16_t((c & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F)), same);
        else {
            o[w++] = '?';  // beyond the 16-bit range, as a surrogate pair narrows
            same = false;
        }
        i += length;
    }
    out.truncate(w);
    if (exact) *exact = same;
    return out;
}

QByteArray utf8ToAnsi(QByteArrayView bytes, bool* exact) {
    if (auto direct = wellFormedUtf8ToAnsi(bytes, exact)) return *std::move(direct);
    // Ill-formed bytes take the general decoder, which decides how many U+FFFD they make.
    if (exact) *exact = false;
    return toAnsi(fromUtf8(bytes));
}

QByteArray ansiToUtf8(QByteArrayView bytes) {
    const auto& t = tables();
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    QByteArray out(n * 3, Qt::Uninitialized);
    char* o = out.data();
    qsizetype i = 0, w = 0;
    while (i < n) {
        if (copyAscii(bytes.data(), i, n, o, w) == 16 || i >= n) continue;
        const char16_t c = t.decode[s[i++]];
        if (c < 0x80) {
            o[w++] = static_cast<char>(c);
        } else if (c < 0x800) {
            o[w++] = static_cast<char>(0xC0 | c >> 6);
            o[w++] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            o[w++] = static_cast<char>(0xE0 | c >> 12);
            o[w++] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
            o[w++] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out.truncate(w);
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

QByteArray encodingKey(QByteArrayView name) {
    QByteArray n = name.trimmed().toByteArray().toLower();
    n.replace('-', QByteArray()).replace('_', QByteArray());
    return n;
}

bool isAnsiName(QByteArrayView name) {
    // Documents that declare Latin-1 or ASCII are written by Windows programs in 1252 (the "€"
    // of 0x80 among them), so these names read as 1252, as browsers read them too.
    static const char* const keys[] = {"windows1252", "cp1252",       "xcp1252", "iso88591", "isoir100",
                                       "iso88591:1987", "latin1",     "l1",      "cp819",    "ibm819",
                                       "csisolatin1", "usascii",      "ascii",   "ansix3.41968"};
    const QByteArray n = encodingKey(name);
    for (const char* k : keys)
        if (n == k) return true;
    return false;
}

std::optional<QString> decodeNamed(QByteArrayView bytes, QByteArrayView name) {
    // Only what XML allows in a name reaches a converter (no "//" options, no paths).
    if (name.isEmpty() || !std::isalpha(static_cast<unsigned char>(name[0]))) return std::nullopt;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') return std::nullopt;
    if (isAnsiName(name)) return fromAnsi(bytes);
    const QByteArray n = name.toByteArray();
    // Qt's own converters serve the UTF-16 and UTF-32 forms; never its Latin-1, read above as
    // 1252, nor the machine's own encoding, which would make a document read by the till it is on.
    if (const std::optional<QStringConverter::Encoding> e = QStringConverter::encodingForName(n.constData());
        e && *e != QStringConverter::Latin1 && *e != QStringConverter::System) {
        QStringDecoder decoder(*e);
        return decoder.decode(bytes);
    }
    iconv_t cd = iconv_open("UTF-8", n.constData());
    if (cd == iconv_t(-1)) return std::nullopt;
    QByteArray utf8;
    char buffer[4096];
    char* in = const_cast<char*>(bytes.data());
    size_t left = size_t(bytes.size());
    while (left > 0) {
        char* out = buffer;
        size_t room = sizeof buffer;
        const size_t r = iconv(cd, &in, &left, &out, &room);
        utf8.append(buffer, out - buffer);
        if (r != size_t(-1) || errno == E2BIG) continue;
        // A byte the encoding does not define, or a sequence cut at the end.
        utf8.append("\xEF\xBF\xBD");
        ++in;
        --left;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* out = buffer;
    size_t room = sizeof buffer;
    iconv(cd, nullptr, nullptr, &out, &room);
    utf8.append(buffer, out - buffer);
    iconv_close(cd);
    return fromUtf8(utf8);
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
