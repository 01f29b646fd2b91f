#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

// The 8-bit code pages of the system: Windows-1252 (the workstation's ANSI page),
// 7-bit ASCII with best fit, and UTF-8.
namespace codec {

// Every byte maps to one character; the five bytes Windows leaves unassigned map to
// the C1 controls of the same value.
QString fromAnsi(QByteArrayView bytes);
// Characters outside 1252 take their best-fit letter ("ő" → "o"), else "?".
QByteArray toAnsi(QStringView text);
// Characters outside ASCII take their best-fit letter ("ç" → "c"), else "?".
QByteArray toAscii(QStringView text);
// ANSI bytes reduced to ASCII the same way.
QByteArray ansiToAscii(QByteArrayView bytes);
// Invalid sequences become U+FFFD.
QString fromUtf8(QByteArrayView bytes);
QByteArray toUtf8(QStringView text);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points
// beyond U+10FFFF).
bool isUtf8(QByteArrayView bytes);
// UTF-8 bytes narrowed to ANSI in one pass, the same as toAnsi(fromUtf8(bytes)). `exact`,
// when given, tells whether every character had a byte of its own in 1252 (and the bytes were
// well-formed), so that ansiToUtf8 of the result gives the bytes back.
QByteArray utf8ToAnsi(QByteArrayView bytes, bool* exact = nullptr);
// The same for bytes that are well-formed UTF-8; nothing for others.
std::optional<QByteArray> wellFormedUtf8ToAnsi(QByteArrayView bytes, bool* exact = nullptr);
// ANSI bytes as UTF-8, the same as toUtf8(fromAnsi(bytes)).
QByteArray ansiToUtf8(QByteArrayView bytes);

// The best-fit character of c within the first `limit` code points (0x80 for ASCII,
// 0x100 for 1252), or 0 when there is none.
char16_t bestFit(char16_t c, char16_t limit);

// An encoding name as names are compared: trimmed, in lower case, without "-" and "_".
QByteArray encodingKey(QByteArrayView name);
// Whether an encoding name reads as Windows-1252: its own names, and those of Latin-1 and ASCII.
bool isAnsiName(QByteArrayView name);
// Bytes decoded by the name of their encoding (ISO-8859-15, KOI8-R, IBM850 and whatever else
// Qt or the system's converter knows; Windows-1252 by its own table); invalid sequences become
// U+FFFD. Nothing for a name none of them knows, or one that is no encoding name of XML.
std::optional<QString> decodeNamed(QByteArrayView bytes, QByteArrayView name);

enum class Bom { None, Utf8, Utf16LE, Utf16BE };
// The byte-order mark at the start of a file's bytes, with its length.
Bom detectBom(QByteArrayView bytes, int* length = nullptr);
// Decodes a file's bytes: by its byte-order mark if it has one, else as ANSI.
QString decodeFileText(QByteArrayView bytes);

}  // namespace codec
