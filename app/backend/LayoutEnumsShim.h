/*
 * Gives each layout enumeration a table of its identifiers, so that code holding only an int
 * ordinal can turn it into text and back. enumInfo finds the table through the EnumTraits
 * specialisation of the enum, and the LayoutEnum concept rejects at compile time an enum that has
 * none. The tables are function statics, built on first use and shared by all callers.
 */
#pragma once
// Stand-in for the fiscal code tables until they are available; same names and interface.
#include <QString>
#include <QStringView>
#include <concepts>
#include <cstdint>
#include <span>
#include <type_traits>

struct EnumInfo {
    const char* typeName;
    // Position is ordinal: entry i names the enumerator of value i, so the enums must count up
    // from 0 without gaps.
    std::span<const char* const> identifiers;

    int count() const { return static_cast<int>(identifiers.size()); }
    QString identifier(int ordinal) const {
        // An ordinal outside the table gives a null string; with 3 identifiers, both 3 and -1 do.
        if (ordinal < 0 || ordinal >= count()) return {};
        return QString::fromLatin1(identifiers[static_cast<size_t>(ordinal)]);
    }
    int ordinalOf(QStringView identifier) const {
        for (int i = 0; i < count(); ++i)
            if (identifier.compare(QLatin1String(identifiers[static_cast<size_t>(i)]), Qt::CaseInsensitive) == 0)
                return i;
        // No valid ordinal is negative, so a caller must test for -1 before casting to the enum.
        return -1;
    }
};

template <typename E>
struct EnumTraits;

template <typename E>
concept LayoutEnum = std::is_enum_v<E> && requires {
    { EnumTraits<E>::info() } -> std::same_as<const EnumInfo&>;
};

template <LayoutEnum E>
const EnumInfo& enumInfo() {
    return EnumTraits<E>::info();
}

// A value added here needs its identifier at the same place in the table below: fpOutro has value
// 12 and is the thirteenth entry.
enum TqznFormaPagamento : uint8_t {
    fpDinheiro, fpCheque, fpCartaoCredito, fpCartaoDebito, fpCreditoLoja, fpValeAlimentacao, fpValeRefeicao,
    fpValePresente, fpValeCombustivel, fpDuplicataMercantil, fpBoletoBancario, fpSemPagamento, fpOutro
};
enum TqznBandeiraCartao : uint8_t {
    bcVisa, bcMasterCard, bcAmericanExpress, bcSorocred, bcDinersClub, bcElo, bcHipercard, bcAura, bcCabal, bcOutros
};
enum TtpIntegra : uint8_t { tiNaoInformado, tiPagIntegrado, tiPagNaoIntegrado };

template <>
struct EnumTraits<TqznFormaPagamento> {
    static const EnumInfo& info() {
        // Static because the span in EnumInfo only points at the array and does not own it.
        static const char* const ids[] = {"fpDinheiro", "fpCheque", "fpCartaoCredito", "fpCartaoDebito",
                                          "fpCreditoLoja", "fpValeAlimentacao", "fpValeRefeicao", "fpValePresente",
                                          "fpValeCombustivel", "fpDuplicataMercantil", "fpBoletoBancario",
                                          "fpSemPagamento", "fpOutro"};
        static const EnumInfo i{"TqznFormaPagamento", ids};
        return i;
    }
};
template <>
struct EnumTraits<TqznBandeiraCartao> {
    static const EnumInfo& info() {
        static const char* const ids[] = {"bcVisa", "bcMasterCard", "bcAmericanExpress", "bcSorocred", "bcDinersClub",
                                          "bcElo", "bcHipercard", "bcAura", "bcCabal", "bcOutros"};
        static const EnumInfo i{"TqznBandeiraCartao", ids};
        return i;
    }
};
template <>
struct EnumTraits<TtpIntegra> {
    static const EnumInfo& info() {
        static const char* const ids[] = {"tiNaoInformado", "tiPagIntegrado", "tiPagNaoIntegrado"};
        static const EnumInfo i{"TtpIntegra", ids};
        return i;
    }
};
