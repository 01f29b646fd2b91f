#include "fiscal/reader/ReaderText.h"

#include <limits>
#include <string_view>


namespace reader_text {

qsizetype findBytes(QByteArrayView text, QByteArrayView needle, qsizetype from) {
    if (from < 0 || from > text.size()) return -1;
    const std::string_view hay(text.data() + from, size_t(text.size() - from));
    const size_t at = hay.find(std::string_view(needle.data(), size_t(needle.size())));
    return at == std::string_view::npos ? -1 : from + qsizetype(at);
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

}  // namespace reader_text
