/*
 * Maps ordinals to identifiers and back by position in the identifiers span. The reverse lookup
 * scans from 0, so the first match wins, and folds only A to Z.
 */
#include "fiscal/codes/EnumInfo.h"

namespace {
char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

bool sameAsciiText(QStringView text, const char* identifier)
{
    const QLatin1StringView name(identifier);
    if (text.size() != name.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Going through unsigned char keeps a byte such as 0xE9 at 0x00E9 instead of
        // sign-extending it.
        if (asciiLower(text[i].unicode()) != asciiLower(static_cast<unsigned char>(name[i].toLatin1())))
            return false;
    }
    return true;
}
}  // namespace

QString EnumInfo::identifier(int ordinal) const
{
    if (ordinal < 0 || ordinal >= count())
        return {};
    return QString::fromLatin1(identifiers[static_cast<size_t>(ordinal)]);
}

int EnumInfo::ordinalOf(QStringView identifier) const
{
    for (int i = 0; i < count(); ++i) {
        if (sameAsciiText(identifier, identifiers[static_cast<size_t>(i)]))
            return i;
    }
    return -1;
}
