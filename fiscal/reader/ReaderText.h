#pragma once
#include <QByteArrayView>
#include <QString>
#include <optional>

// Text routines the reader needs.
namespace reader_text {

// Removes every character up to U+0020 at both ends, as the class library's Trim does.
QByteArrayView trimBytes(QByteArrayView text);
QByteArrayView trimRight(QByteArrayView text);
// The first position of `needle` in `text` from `from` on, -1 when absent; a plain
// byte search, faster on tag texts than the general one.
qsizetype findBytes(QByteArrayView text, QByteArrayView needle, qsizetype from = 0);
// A whole decimal integer in 32 bits (an optional sign, then digits only); nothing otherwise.
std::optional<int32_t> textToInt(const QString& text);

}  // namespace reader_text
