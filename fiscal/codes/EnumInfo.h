#pragma once
#include <QString>
#include <QStringView>
#include <concepts>
#include <span>

// The identifiers of one enumeration in declaration order (ordinal = index). The
// identifiers are part of the DFe-service job protocol, so they print exactly as declared
// and read back without regard to ASCII case.
struct EnumInfo {
    const char* typeName;
    std::span<const char* const> identifiers;

    int count() const { return static_cast<int>(identifiers.size()); }
    // Empty text for an ordinal outside the enumeration.
    QString identifier(int ordinal) const;
    // -1 when the text names no value.
    int ordinalOf(QStringView identifier) const;
};

// One code table of a conversion, for tools and checks that walk every table.
struct CodeTableInfo {
    enum Kind { Read, Print, Index };
    const char* function;
    Kind kind;
    const EnumInfo* enumInfo;
    std::span<const QStringView> codigos;
    std::span<const int> valores;  // empty for Index: the ordinal is the position
};

// Specialised for every layout enumeration by the generated tables.
template <typename E>
struct EnumTraits;

template <typename E>
concept LayoutEnum = std::is_enum_v<E> && requires {
    { EnumTraits<E>::info() } -> std::same_as<const EnumInfo&>;
};

template <LayoutEnum E>
const EnumInfo& enumInfo()
{
    return EnumTraits<E>::info();
}

template <LayoutEnum E>
QString enumIdentifier(E value)
{
    return EnumTraits<E>::info().identifier(static_cast<int>(value));
}

// False, leaving the value alone, when the text names no value of E.
template <LayoutEnum E>
bool enumFromIdentifier(QStringView identifier, E& value)
{
    const int ordinal = EnumTraits<E>::info().ordinalOf(identifier);
    if (ordinal < 0)
        return false;
    value = static_cast<E>(ordinal);
    return true;
}
