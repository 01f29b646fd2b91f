#pragma once
#include <QByteArrayView>
#include <QString>
#include <optional>

// Text routines the reader needs.
namespace reader_text {

// Removes every character up to U+0020 at both ends, as the class library's Trim does.
// Inline: they run on every tag name and field read.
inline QByteArrayView trimRight(QByteArrayView text) {
    qsizetype n = text.size();
    while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= 0x20) --n;
    return text.first(n);
}
inline QByteArrayView trimBytes(QByteArrayView text) {
    text = trimRight(text);
    qsizetype b = 0;
    while (b < text.size() && static_cast<unsigned char>(text[b]) <= 0x20) ++b;
    return text.sliced(b);
}
// The first position of `needle` in `text` from `from` on, -1 when absent; a plain
// byte search, faster on tag texts than the general one.
qsizetype findBytes(QByteArrayView text, QByteArrayView needle, qsizetype from = 0);
// A whole decimal integer in 32 bits (an optional sign, then digits only); nothing otherwise.
std::optional<int32_t> textToInt(const QString& text);

}  // namespace reader_text
