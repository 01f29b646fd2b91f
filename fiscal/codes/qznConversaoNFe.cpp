/*
 * Turns the layout's numbers, codes and enumeration values into the descriptions of an NF-e, and
 * converts layout versions to and from numbers. Gapless numbered lists go through
 * descricaoPorNumero, which answers an unknown number with empty text; its callers then build a
 * fallback from the original value. Enumerations and lists with gaps use a switch instead.
 */
#include "fiscal/codes/qznConversaoNFe.h"
#include <array>

namespace {
// The text read as a decimal integer, 0 when it is not one.
int textoParaInteiroOuZero(const QString& texto)
{
    bool ok = false;
    const int n = texto.toInt(&ok, 10);
    return ok ? n : 0;
}

// The position in the array is the number less primeiro, so 16 with primeiro 1 reads element 15.
// The numbers inside the labels are plain text and are not checked, so entries must stay in order
// without gaps. Empty text means not found, so no entry may be empty.
template <size_t N>
QString descricaoPorNumero(int numero, int primeiro, const std::array<const char*, N>& textos)
{
    const int i = numero - primeiro;
    if (i < 0 || i >= static_cast<int>(N))
        return {};
    return QString::fromUtf8(textos[static_cast<size_t>(i)]);
}

// Two forms for grammatical gender; each caller picks the one that agrees with the noun it
// describes.
const QString kNaoDefinido = QStringLiteral("NÃO DEFINIDO");
const QString kNaoDefinida = QStringLiteral("NÃO DEFINIDA");
}  // namespace

QString ModeloDFParaPrefixo(TqznModeloDF modelo)
{
    // Every model other than moNFCe gets the NFe prefix.
    return modelo == moNFCe ? QStringLiteral("NFCe") : QStringLiteral("NFe");
}

// Sorts any number into a band, and ok is true for each: 2.5 gives ve200, 3.05 ve300, 3.5 ve310,
// and 4.0 or more ve400. Zero and negative numbers fall into ve200.
TqznVersaoDF NumeroParaVersaoDF(bool& ok, double versao)
{
    ok = true;
    if (versao == 2.0 || versao < 3.0)
        return ve200;
    // The bound is the same double that VersaoDFParaNumero returns for ve310, so 3.10 is not below
    // it and converts back to ve310.
    if (versao < 3.1)
        return ve300;
    if (versao < 4.0)
        return ve310;
    return ve400;
}

double VersaoDFParaNumero(TqznVersaoDF versao)
{
    switch (versao) {
    case ve200: return 2.00;
    case ve300: return 3.00;
    case ve310: return 3.10;
    case ve400: return 4.00;
    }
    // Reached only by a value outside the four versions.
    return 0;
}

double VersaoQrCodeParaNumero(TqznVersaoQrCode versao)
{
    switch (versao) {
    case veqr100: return 1;
    case veqr200: return 2;
    default: return 0;
    }
}

QString RestricaoVeiculoParaDescricao(int32_t tpRest)
{
    // The codes jump from 4 to 9, so an array indexed by number would not fit. A code such as 5
    // gives "5NÃO DEFINIDO".
    switch (tpRest) {
    case 0: return QStringLiteral("0-NÃO HÁ");
    case 1: return QStringLiteral("1-ALIENAÇÃO FIDUCIÁRIA");
    case 2: return QStringLiteral("2-RESERVA DE DOMICÍLIO");
    case 3: return QStringLiteral("3-RESERVA DE DOMÍNIO");
    case 4: return QStringLiteral("4-PENHOR DE VEÍCULOS");
    case 9: return QStringLiteral("9-OUTRAS");
    }
    return QString::number(tpRest) + kNaoDefinido;
}

QString CorDENATRANParaDescricao(const QString& cCorDENATRAN)
{
    static constexpr std::array<const char*, 16> kCores = {
        "01-AMARELO", "02-AZUL", "03-BEGE", "04-BRANCA", "05-CINZA", "06-DOURADA",
        "07-GRENÁ", "08-LARANJA", "09-MARROM", "10-PRATA", "11-PRETA", "12-ROSA",
        "13-ROXA", "14-VERDE", "15-VERMELHA", "16-FANTASIA"};
    // "3" and "03" both read as 3 and give "03-BEGE". Text that is not a number becomes 0, which
    // lies before the first entry, so it takes the same fallback as "17" and keeps the original
    // text.
    const QString texto = descricaoPorNumero(textoParaInteiroOuZero(cCorDENATRAN), 1, kCores);
    return texto.isEmpty() ? cCorDENATRAN + kNaoDefinida : texto;
}

QString CondicaoVeiculoParaDescricao(TqznCondicaoVeiculo condVeic)
{
    switch (condVeic) {
    case cvAcabado: return QStringLiteral("1-ACABADO");
    case cvInacabado: return QStringLiteral("2-INACABADO");
    case cvSemiAcabado: return QStringLiteral("3-SEMI-ACABADO");
    }
    return {};
}

QString CondicaoVINParaDescricao(const QString& condVIN)
{
    // The comparison is exact, so a lower-case "r" is undefined, and the result then leaves out
    // the code received.
    if (condVIN == u"R")
        return QStringLiteral("R-REMARCADO");
    if (condVIN == u"N")
        return QStringLiteral("N-NORMAL");
    return kNaoDefinida;
}

QString EspecieVeiculoParaDescricao(int32_t espVeic)
{
    static constexpr std::array<const char*, 7> kEspecies = {
        "01-PASSAGEIRO", "02-CARGA", "03-MISTO", "04-CORRIDA", "05-TRAÇÃO", "06-ESPECIAL", "07-COLEÇÃO"};
    // The number arrives as an integer, so the fallback has to print it: 8 gives "8NÃO DEFINIDA".
    const QString texto = descricaoPorNumero(espVeic, 1, kEspecies);
    return texto.isEmpty() ? QString::number(espVeic) + kNaoDefinida : texto;
}

QString TipoVeiculoParaDescricao(int32_t tpVeic)
{
    static constexpr std::array<const char*, 26> kTipos = {
        "01-BICICLETA", "02-CICLOMOTOR", "03-MOTONETA", "04-MOTOCICLETA", "05-TRICICLO",
        "06-AUTOMÓVEL", "07-MICROONIBUS", "08-ONIBUS", "09-BONDE", "10-REBOQUE",
        "11-SEMI-REBOQUE", "12-CHARRETE", "13-CAMIONETA", "14-CAMINHÃO", "15-CARROÇA",
        "16-CARRO DE MÃO", "17-CAMINHÃO TRATOR", "18-TRATOR DE RODAS", "19-TRATOR DE ESTEIRAS",
        "20-TRATOR MISTO", "21-QUADRICICLO", "22-CHASSI/PLATAFORMA", "23-CAMINHONETE",
        "24-SIDE-CAR", "25-UTILITÁRIO", "26-MOTOR-CASA"};
    // Valid numbers are 1 to 26, the size of the array; adding an entry at the end extends the
    // range by itself.
    const QString texto = descricaoPorNumero(tpVeic, 1, kTipos);
    return texto.isEmpty() ? QString::number(tpVeic) + kNaoDefinido : texto;
}

QString CombustivelParaDescricao(const QString& tpComb)
{
    static constexpr std::array<const char*, 18> kCombustiveis = {
        "01-ÁLCOOL", "02-GASOLINA", "03-DIESEL", "04-GASOGÊNIO", "05-GÁS METANO",
        "06-ELETRICO/F INTERNA", "07-ELETRICO/F EXTERNA", "08-GASOLINA/GNC", "09-ÁLCOOL/GNC",
        "10-DIESEL / GNC", "11-VIDE CAMPO OBSERVAÇÃO", "12-ÁLCOOL/GNV", "13-GASOLINA/GNV",
        "14-DIESEL/GNV", "15-GÁS NATURAL VEICULAR", "16-ÁLCOOL/GASOLINA", "17-GASOLINA/ÁLCOOL/GNV",
        "18-GASOLINA/ELÉTRICO"};
    const QString texto = descricaoPorNumero(textoParaInteiroOuZero(tpComb), 1, kCombustiveis);
    // The fallback keeps the text as received, so "00" stays "00" and is not reduced to 0.
    return texto.isEmpty() ? tpComb + kNaoDefinido : texto;
}

QString TipoOperacaoParaDescricao(TqznTipoOperacao tpOp)
{
    // The printed digits are not positions: toOutros prints 0 though it is listed last, so the
    // label can't be computed from the order here.
    switch (tpOp) {
    case toVendaConcessionaria: return QStringLiteral("1-VENDA CONCESSIONÁRIA");
    case toFaturamentoDireto: return QStringLiteral("2-FAT. DIRETO CONS. FINAL");
    case toVendaDireta: return QStringLiteral("3-VENDA DIRETA");
    case toOutros: return QStringLiteral("0-OUTROS");
    }
    return {};
}

QString TipoArmaParaDescricao(TqznTipoArma tpArma)
{
    switch (tpArma) {
    case taUsoPermitido: return QStringLiteral("0-USO PERMITIDO");
    case taUsoRestrito: return QStringLiteral("1-USO RESTRITO");
    }
    return {};
}

QString ModalidadeFreteParaDescricao(TqznModalidadeFrete modFrete, TqznVersaoDF versao)
{
    // The version changes only the wording of codes 0 and 1. For mfContaEmitente, ve400 gives "0 -
    // REMETENTE" and any other version "0 - EMITENTE".
    const bool v400 = versao == ve400;
    switch (modFrete) {
    case mfContaEmitente: return v400 ? QStringLiteral("0 - REMETENTE") : QStringLiteral("0 - EMITENTE");
    case mfContaDestinatario: return v400 ? QStringLiteral("1 - DESTINATARIO") : QStringLiteral("1 - DEST/REM");
    case mfContaTerceiros: return QStringLiteral("2 - TERCEIROS");
    case mfProprioRemetente: return QStringLiteral("3 - PROP/REMT");
    case mfProprioDestinatario: return QStringLiteral("4 - PROP/DEST");
    case mfSemFrete: return QStringLiteral("9 - SEM FRETE");
    }
    return {};
}
