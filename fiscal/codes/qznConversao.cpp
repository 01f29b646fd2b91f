/*
 * Looks up fiscal codes in parallel arrays of texts and values, in both directions, and names
 * states and card brands. Reading scans from the end and printing from the start, yet both settle
 * on the last matching pair. Reading always returns a usable value, so callers learn of a miss
 * only through ok.
 */
#include "fiscal/codes/qznConversao.h"
#include <algorithm>

namespace {
// Worked out once per lookup, so sameCode needn't rescan the searched text for each pair. Empty
// text counts as ASCII.
bool isAscii(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

// Case folding maps ASCII to ASCII, one code unit to one, so texts of different lengths
// never match and two ASCII letters match as their lower case. Only a non-ASCII code (a
// Kelvin sign folds to "k") needs the full folding.
bool sameCode(QStringView codigo, bool codigoAscii, QStringView candidate)
{
    if (codigo.size() != candidate.size())
        return false;
    if (!codigoAscii)
        return codigo.compare(candidate, Qt::CaseInsensitive) == 0;
    for (qsizetype i = 0; i < codigo.size(); ++i) {
        const char16_t c = candidate[i].unicode();
        // A non-ASCII unit in the table text sends the whole pair to Qt's folding, so a Kelvin
        // sign there still matches "k".
        if (c >= 0x80)
            return codigo.compare(candidate, Qt::CaseInsensitive) == 0;
        if (asciiLower(c) != asciiLower(codigo[i].unicode()))
            return false;
    }
    return true;
}
}  // namespace

int CodigoParaOrdinal(bool& ok, QStringView codigo, std::span<const QStringView> codigos,
                      std::span<const int> valores)
{
    // Entries beyond the shorter array have no partner and are ignored.
    const size_t n = std::min(codigos.size(), valores.size());
    const bool ascii = isAscii(codigo);
    // The last matching pair wins: the first found from the end.
    int result = -1;
    // The test comes before the decrement, so n = 3 visits 2, 1, 0 and n = 0 visits nothing. With
    // texts {"a", "A"} and values {5, 7}, "a" gives 7.
    for (size_t i = n; i-- > 0;) {
        if (sameCode(codigo, ascii, codigos[i])) {
            result = valores[i];
            break;
        }
    }
    // Since -1 marks a miss, no table may use it as a real value.
    ok = result != -1;
    if (!ok)
        result = n > 0 ? valores[0] : 0;
    return result;
}

QString OrdinalParaCodigo(int valor, std::span<const QStringView> codigos, std::span<const int> valores)
{
    const size_t n = std::min(codigos.size(), valores.size());
    QStringView result;
    // There is no early exit: a later pair with the same value replaces the earlier one.
    for (size_t i = 0; i < n; ++i) {
        if (valores[i] == valor)
            result = codigos[i];
    }
    return result.toString();
}

QString CodigoUFParaSigla(int32_t codigo)
{
    struct Uf {
        int32_t codigo;
        const char* sigla;
    };
    static constexpr Uf kUfs[] = {
        {12, "AC"}, {27, "AL"}, {16, "AP"}, {13, "AM"}, {29, "BA"}, {23, "CE"}, {53, "DF"},
        {32, "ES"}, {52, "GO"}, {21, "MA"}, {51, "MT"}, {50, "MS"}, {31, "MG"}, {15, "PA"},
        {25, "PB"}, {41, "PR"}, {26, "PE"}, {22, "PI"}, {33, "RJ"}, {24, "RN"}, {43, "RS"},
        {11, "RO"}, {14, "RR"}, {42, "SC"}, {35, "SP"}, {28, "SE"}, {17, "TO"},
    };
    // The table is ordered by state name, not by code, so it is searched linearly.
    for (const Uf& uf : kUfs) {
        if (uf.codigo == codigo)
            return QString::fromLatin1(uf.sigla);
    }
    return {};
}

QString BandeiraCartaoParaDescricao(TqznBandeiraCartao valor)
{
    switch (valor) {
    case bcVisa: return QStringLiteral("Visa");
    case bcMasterCard: return QStringLiteral("MasterCard");
    case bcAmericanExpress: return QStringLiteral("AmericanExpress");
    case bcSorocred: return QStringLiteral("Sorocred");
    case bcDinersClub: return QStringLiteral("Diners Club");
    case bcElo: return QStringLiteral("Elo");
    case bcHipercard: return QStringLiteral("Hipercard");
    case bcAura: return QStringLiteral("Aura");
    case bcCabal: return QStringLiteral("Cabal");
    case bcOutros: return QStringLiteral("Outros");
    }
    return {};
}
