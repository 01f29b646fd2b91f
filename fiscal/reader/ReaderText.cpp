/*
 * Gives the reader a byte search and a strict integer conversion that report failure by their
 * result: -1 for a needle that is absent, an empty optional for a text that is not a 32-bit
 * integer.
 */
#include "fiscal/reader/ReaderText.h"

#include <cstring>
#include <limits>


namespace reader_text {

qsizetype findBytes(QByteArrayView text, QByteArrayView needle, qsizetype from) {
    if (from < 0 || from > text.size()) return -1;
    const qsizetype n = needle.size();
    if (n == 0) return from;
    // Tag texts are full of the "<" most needles start with: test the needle's last
    // character before comparing the whole of it.
    const char* h = text.data();
    const char* end = h + text.size();
    const char first = needle[0];
    const char last = needle[n - 1];
    for (const char* p = h + from; end - p >= n; ++p) {
        // The count stops memchr at the last place where the whole needle still fits, so p[n - 1]
        // and the memcmp stay inside the text.
        p = static_cast<const char*>(std::memchr(p, first, size_t(end - p - n + 1)));
        if (!p) return -1;
        if (p[n - 1] == last && std::memcmp(p + 1, needle.data() + 1, size_t(n - 1)) == 0) return p - h;
    }
    return -1;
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
        // One past the maximum is let through because the sign is applied later: "-2147483648"
        // must pass, while "2147483648" fails the range test below. Stopping here also keeps v
        // from overflowing on a long run of digits.
        if (v > int64_t(std::numeric_limits<int32_t>::max()) + 1) return std::nullopt;
    }
    if (negative) v = -v;
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(v);
}

}  // namespace reader_text
