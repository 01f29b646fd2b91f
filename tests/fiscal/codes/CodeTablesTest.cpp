/*
 * Checks the tables that turn fiscal codes into enumeration values and back, against expected
 * results spelled out by hand. A reading function takes a code and reports through a bool whether
 * it was found; a printing function takes a value and returns text, empty when there is none. The
 * description functions and the identifier lookup of the enumerations are held to fixed texts in
 * the same way. The closing test runs the generic lookups on small made-up arrays, which shows
 * their matching rules apart from any fiscal data. The tests share no state and can run in any
 * order.
 */
#include "fiscal/codes/qznConversaoNFe.h"
#include <gtest/gtest.h>
#include <QStringList>
#include <functional>

namespace {

// One reading to try: a label for the failure message, the call already bound to its code, and the
// two results expected from it. Both results are needed, because a failed reading still returns a
// usable value and only the flag tells it from a real match.
struct Leitura {
    const char* caso;
    std::function<int(bool&)> ler;
    int esperado;
    bool ok;
};

// Binds a reading function to one code and turns its result into an int, so that functions
// returning different enumerations fit into the same array. The enumeration is named at each call,
// while the type of the function is deduced from the argument.
template <typename E, typename F>
std::function<int(bool&)> ler(F f, const char* codigo)
{
    // The lambda keeps the pointer, not a copy of the text, so the code must outlive the stored
    // function. The string literals passed below do, as they live as long as the program.
    return [f, codigo](bool& ok) { return static_cast<int>(f(ok, QString::fromUtf8(codigo))); };
}

// An unknown code does not throw: it gives the value of the table's first pair and a false flag.
// CST "45" is such a code and reads as cst00 with false, so a caller that ignores the flag would
// take it for a genuine "00".
TEST(CodeTables, ReadingLooksAtEveryPairIgnoresCaseAndFallsBackToTheFirstPair)
{
    // Whether the empty code is known depends on the table: it is accepted for CRT and CSOSN, but
    // refused for tpAmb and tPag. The returned value alone can mislead: CRT "" and CRT "4" both
    // give crtRegimeNormal, the first with true and the second with false. Codes are compared as
    // whole texts, so tPag "1" is not "01", and " 1" with its blank is not "1".
    const Leitura casos[] = {
        {"ambiente vazio", ler<TqznTipoAmbiente>(CodigoParaTipoAmbiente, ""), taProducao, false},
        {"ambiente 2", ler<TqznTipoAmbiente>(CodigoParaTipoAmbiente, "2"), taHomologacao, true},
        {"blank is not trimmed", ler<TqznTipoAmbiente>(CodigoParaTipoAmbiente, " 1"), taProducao, false},
        {"sn lower case", ler<TqznCSTIcms>(CodigoParaCSTIcms, "sn"), cstICMSSN, true},
        {"10PART", ler<TqznCSTIcms>(CodigoParaCSTIcms, "10PART"), cstPart10, true},
        {"90part", ler<TqznCSTIcms>(CodigoParaCSTIcms, "90part"), cstPart90, true},
        {"41REP", ler<TqznCSTIcms>(CodigoParaCSTIcms, "41REP"), cstRep41, true},
        {"60rep", ler<TqznCSTIcms>(CodigoParaCSTIcms, "60rep"), cstRep60, true},
        {"91", ler<TqznCSTIcms>(CodigoParaCSTIcms, "91"), cstICMSOutraUF, true},
        {"cst 45", ler<TqznCSTIcms>(CodigoParaCSTIcms, "45"), cst00, false},
        {"cst empty", ler<TqznCSTIcms>(CodigoParaCSTIcms, ""), cst00, false},
        {"2b", ler<TqznECFModRef>(CodigoParaECFModRef, "2b"), ECFModRef2B, true},
        {"r", ler<TqznISSQNcSitTrib>(CodigoParaISSQNcSitTrib, "r"), ISSQNcSitTribRETIDA, true},
        {"indTot 7", ler<TqznIndicadorTotal>(CodigoParaIndicadorTotal, "7"), itNaoSomaTotalNFe, false},
        {"indTot 1", ler<TqznIndicadorTotal>(CodigoParaIndicadorTotal, "1"), itSomaTotalNFe, true},
        {"cRegTrib 7", ler<TqznRegTribISSQN>(CodigoParaRegTribISSQN, "7"), RTISSNenhum, false},
        {"cRegTrib 6", ler<TqznRegTribISSQN>(CodigoParaRegTribISSQN, "6"), RTISSMEEPP, true},
        {"CRT 4", ler<TqznCRT>(CodigoParaCRT, "4"), crtRegimeNormal, false},
        {"CRT 1", ler<TqznCRT>(CodigoParaCRT, "1"), crtSimplesNacional, true},
        {"empty indPag", ler<TqznIndicadorPagamento>(CodigoParaIndicadorPagamento, ""), ipNenhum, true},
        {"empty CSOSN", ler<TqznCSOSNIcms>(CodigoParaCSOSNIcms, ""), csosnVazio, true},
        {"CSOSN 0", ler<TqznCSOSNIcms>(CodigoParaCSOSNIcms, "0"), csosnVazio, false},
        {"empty CRT", ler<TqznCRT>(CodigoParaCRT, ""), crtRegimeNormal, true},
        {"empty ECF", ler<TqznECFModRef>(CodigoParaECFModRef, ""), ECFModRefVazio, true},
        {"empty cSitTrib", ler<TqznISSQNcSitTrib>(CodigoParaISSQNcSitTrib, ""), ISSQNcSitTribVazio, true},
        {"empty tpIntegra", ler<TtpIntegra>(CodigoParatpIntegra, ""), tiNaoInformado, true},
        {"empty tPag", ler<TqznFormaPagamento>(CodigoParaFormaPagamento, ""), fpDinheiro, false},
        {"empty modFrete", ler<TqznModalidadeFrete>(CodigoParaModalidadeFrete, ""), mfContaEmitente, false},
        {"brand 10", ler<TqznBandeiraCartao>(CodigoParaBandeiraCartao, "10"), bcVisa, false},
        {"brand 99", ler<TqznBandeiraCartao>(CodigoParaBandeiraCartao, "99"), bcOutros, true},
        {"tPag 1", ler<TqznFormaPagamento>(CodigoParaFormaPagamento, "1"), fpDinheiro, false},
        {"tPag 03", ler<TqznFormaPagamento>(CodigoParaFormaPagamento, "03"), fpCartaoCredito, true},
        {"motDes 16", ler<TqznMotivoDesoneracaoICMS>(CodigoParaMotivoDesoneracaoICMS, "16"), mdiOlimpiadaRio2016, true},
        {"IPI 49", ler<TqznCstIpi>(CodigoParaCstIpi, "49"), ipi49, true},
        {"PIS 75", ler<TqznCstPis>(CodigoParaCstPis, "75"), pis75, true},
        {"COFINS 98", ler<TqznCstCofins>(CodigoParaCstCofins, "98"), cof98, true},
        {"COFINS 10", ler<TqznCstCofins>(CodigoParaCstCofins, "10"), cof01, false},
        {"service shared by three", ler<TLayOut>(NomeServicoParaLayOut, "RecepcaoEvento"), LayNFeEventoAN, true},
        {"service lower case", ler<TLayOut>(NomeServicoParaLayOut, "nfeautorizacao"), LayNfeAutorizacao, true},
        {"QR key is no service", ler<TLayOut>(NomeServicoParaLayOut, "URL-QRCode"), LayNfeRecepcao, false},
        {"indEscala empty", ler<TqznIndEscala>(CodigoParaIndEscala, ""), ieNenhum, true},
        {"indEscala s", ler<TqznIndEscala>(CodigoParaIndEscala, "s"), ieRelevante, true},
        {"indEscala X", ler<TqznIndEscala>(CodigoParaIndEscala, "X"), ieRelevante, false},
        {"tpOp 0", ler<TqznTipoOperacao>(CodigoParaTipoOperacao, "0"), toOutros, true},
        {"tpOp 5", ler<TqznTipoOperacao>(CodigoParaTipoOperacao, "5"), toVendaConcessionaria, false},
        {"finNFe 4", ler<TqznFinalidadeNFe>(CodigoParaFinalidadeNFe, "4"), fnDevolucao, true},
    };
    for (const Leitura& c : casos) {
        // The flag starts as the opposite of what is expected, so a function that forgets to write
        // it fails in both directions.
        bool ok = !c.ok;
        EXPECT_EQ(c.ler(ok), c.esperado) << c.caso;
        EXPECT_EQ(ok, c.ok) << c.caso;
    }
}

// Printing is not the exact reverse of reading. The code "91" reads as cstICMSOutraUF, yet that
// value prints "90"; csosnVazio is read from the empty code but prints "0", which reading refuses.
// A value with no pair, such as cst45, prints as empty text and raises no error.
TEST(CodeTables, PrintingTakesTheLastPairOfTheValueOrEmptyText)
{
    // The casts to 53, 13 and 10 make values without an entry in their tables, to show that these
    // too end in empty text rather than in a read past the table. CodigoUFParaSigla takes a plain
    // number and does the same for 99 and 91.
    const std::pair<QString, const char*> casos[] = {
        {CRTParaCodigo(crtRegimeNormal), "3"},
        {CRTParaCodigo(crtSimplesNacional), "1"},
        {CSOSNIcmsParaCodigo(csosnVazio), "0"},
        {CSOSNIcmsParaCodigo(csosn900), "900"},
        {CSTIcmsParaCodigo(cstICMSOutraUF), "90"},
        {CSTIcmsParaCodigo(cstPart90), "90"},
        {CSTIcmsParaCodigo(cstPart10), "10"},
        {CSTIcmsParaCodigo(cstRep41), "41"},
        {CSTIcmsParaCodigo(cstRep60), "60"},
        {CSTIcmsParaCodigo(cstICMSSN), "SN"},
        {CSTIcmsParaCodigo(cstVazio), ""},
        {CSTIcmsParaCodigo(cst45), ""},
        {IndicadorPagamentoParaCodigo(ipNenhum), ""},
        {TipoEmissaoParaCodigo(teOffLine), "9"},
        {ECFModRefParaCodigo(ECFModRef2D), "2D"},
        {TpEventoParaCodigo(teCancelamento), "110111"},
        {TpEventoParaCodigo(teNaoMapeado), "-99999"},
        {TpEventoParaCodigo(teautorizadoServMultimodal), "440160"},
        {TpEventoParaCodigo(static_cast<TqznTpEvento>(53)), ""},
        {ModeloDFParaCodigo(moNFCe), "65"},
        {VersaoQrCodeParaCodigo(veqr200), "2"},
        {ModeloDFParaPrefixo(moNFCe), "NFCe"},
        {ModeloDFParaPrefixo(moNFe), "NFe"},
        {CodigoUFParaSigla(35), "SP"},
        {CodigoUFParaSigla(17), "TO"},
        {CodigoUFParaSigla(99), ""},
        {CodigoUFParaSigla(91), ""},
        {FormaPagamentoParaDescricao(fpCartaoCredito), "Cartão de Crédito"},
        {FormaPagamentoParaDescricao(fpOutro), "Outro"},
        {FormaPagamentoParaDescricao(static_cast<TqznFormaPagamento>(13)), ""},
        {BandeiraCartaoParaDescricao(bcDinersClub), "Diners Club"},
        {BandeiraCartaoParaDescricao(bcOutros), "Outros"},
        {BandeiraCartaoParaDescricao(static_cast<TqznBandeiraCartao>(10)), ""},
    };
    // The expected texts hold accents as UTF-8 bytes, hence the explicit decoding before the
    // comparison.
    for (const auto& [obtido, esperado] : casos)
        EXPECT_EQ(obtido, QString::fromUtf8(esperado));
}

TEST(CodeTables, LayoutVersionsFromTheirNumbers)
{
    // 3.10 has no exact binary form, so it is tried both as a literal and as parsed text: the
    // lower limit of ve310 has to include either one.
    const std::pair<double, TqznVersaoDF> casos[] = {
        {-1, ve200}, {0, ve200}, {2.00, ve200}, {2.99, ve200}, {3.00, ve300}, {3.05, ve300},
        {3.10, ve310}, {QStringLiteral("3.10").toDouble(), ve310}, {3.99, ve310}, {4.00, ve400}, {4.10, ve400},
    };
    for (const auto& [numero, versao] : casos) {
        // Starting from false shows that the function itself sets the flag. It does so for every
        // number in the list, because a number outside the known versions is still mapped to one
        // of them.
        bool ok = false;
        EXPECT_EQ(NumeroParaVersaoDF(ok, numero), versao) << numero;
        EXPECT_TRUE(ok);
    }
    EXPECT_EQ(VersaoDFParaNumero(ve310), 3.10);
    EXPECT_EQ(VersaoDFParaNumero(ve400), 4.00);
    // A value outside the enumeration gives 0 instead of a version number.
    EXPECT_EQ(VersaoDFParaNumero(static_cast<TqznVersaoDF>(9)), 0);
    EXPECT_EQ(VersaoQrCodeParaNumero(veqr000), 0);
    EXPECT_EQ(VersaoQrCodeParaNumero(veqr200), 2);
}

// An unknown key is usually echoed in front of the "not defined" text with no separator, so 5
// becomes "5NÃO DEFINIDO". CondicaoVINParaDescricao differs: it tells upper from lower case and
// leaves the key out, so "r" gives just "NÃO DEFINIDA".
TEST(CodeTables, VehicleWeaponAndFreightDescriptions)
{
    // A colour may come with or without its leading zero: "1" and "01" both give "01-AMARELO",
    // while "azul" is echoed as it came. Freight texts depend on the layout version as well, so
    // mfContaDestinatario reads "DEST/REM" under ve310 and "DESTINATARIO" under ve400.
    const std::pair<QString, const char*> casos[] = {
        {RestricaoVeiculoParaDescricao(0), "0-NÃO HÁ"},
        {RestricaoVeiculoParaDescricao(9), "9-OUTRAS"},
        {RestricaoVeiculoParaDescricao(5), "5NÃO DEFINIDO"},
        {CorDENATRANParaDescricao("1"), "01-AMARELO"},
        {CorDENATRANParaDescricao("01"), "01-AMARELO"},
        {CorDENATRANParaDescricao("16"), "16-FANTASIA"},
        {CorDENATRANParaDescricao("17"), "17NÃO DEFINIDA"},
        {CorDENATRANParaDescricao("azul"), "azulNÃO DEFINIDA"},
        {CondicaoVeiculoParaDescricao(cvSemiAcabado), "3-SEMI-ACABADO"},
        {CondicaoVINParaDescricao("R"), "R-REMARCADO"},
        {CondicaoVINParaDescricao("N"), "N-NORMAL"},
        {CondicaoVINParaDescricao("r"), "NÃO DEFINIDA"},
        {EspecieVeiculoParaDescricao(5), "05-TRAÇÃO"},
        {EspecieVeiculoParaDescricao(8), "8NÃO DEFINIDA"},
        {TipoVeiculoParaDescricao(26), "26-MOTOR-CASA"},
        {TipoVeiculoParaDescricao(0), "0NÃO DEFINIDO"},
        {CombustivelParaDescricao("18"), "18-GASOLINA/ELÉTRICO"},
        {CombustivelParaDescricao("gás"), "gásNÃO DEFINIDO"},
        {TipoOperacaoParaDescricao(toOutros), "0-OUTROS"},
        {TipoArmaParaDescricao(taUsoRestrito), "1-USO RESTRITO"},
        {ModalidadeFreteParaDescricao(mfContaDestinatario, ve310), "1 - DEST/REM"},
        {ModalidadeFreteParaDescricao(mfContaDestinatario, ve400), "1 - DESTINATARIO"},
        {ModalidadeFreteParaDescricao(mfContaEmitente, ve200), "0 - EMITENTE"},
        {ModalidadeFreteParaDescricao(mfContaEmitente, ve400), "0 - REMETENTE"},
        {ModalidadeFreteParaDescricao(mfSemFrete, ve300), "9 - SEM FRETE"},
    };
    for (const auto& [obtido, esperado] : casos)
        EXPECT_EQ(obtido, QString::fromUtf8(esperado));
}

// Goes from ordinal to identifier and back for each value. Two values sharing an identifier would
// fail here, since one of them would come back with the other's ordinal. The upper-case round trip
// shows that the search ignores case.
TEST(CodeTables, EveryValueOfEveryEnumerationRoundTripsThroughItsIdentifier)
{
    int enumeracoes = 0;
    for (auto all : {qznConversaoAllEnums(), qznConversaoNFeAllEnums()}) {
        for (const EnumInfo* info : all) {
            ++enumeracoes;
            // An enumeration without values would pass the loop below without a single check, so
            // it stops the test here.
            ASSERT_GT(info->count(), 0) << info->typeName;
            for (int i = 0; i < info->count(); ++i) {
                const QString id = info->identifier(i);
                EXPECT_EQ(info->ordinalOf(id), i) << info->typeName << " " << id.toStdString();
                EXPECT_EQ(info->ordinalOf(id.toUpper()), i) << id.toStdString();
            }
            // One past the last ordinal gives an empty identifier, and an unknown identifier gives
            // -1, which cannot be mistaken for an ordinal.
            EXPECT_EQ(info->identifier(info->count()), QString());
            EXPECT_EQ(info->ordinalOf(u"nada"), -1);
        }
    }
    // Guards against an enumeration dropping out of either list unnoticed. Whoever adds one to a
    // list has to raise its number here.
    EXPECT_EQ(enumeracoes, 46 + 14);
}

// The identifiers of these three travel in the issue job: spelled and ordered here on their own.
TEST(CodeTables, PaymentIdentifiersOnTheWire)
{
    // The position in the list is the ordinal. The thirteen names take 0 to 12, which is why the
    // printing test uses 13 as a payment form that does not exist; the ten card brands likewise
    // end at 9.
    const QStringList formas = {"fpDinheiro", "fpCheque", "fpCartaoCredito", "fpCartaoDebito", "fpCreditoLoja",
                                "fpValeAlimentacao", "fpValeRefeicao", "fpValePresente", "fpValeCombustivel",
                                "fpDuplicataMercantil", "fpBoletoBancario", "fpSemPagamento", "fpOutro"};
    const QStringList bandeiras = {"bcVisa", "bcMasterCard", "bcAmericanExpress", "bcSorocred", "bcDinersClub",
                                   "bcElo", "bcHipercard", "bcAura", "bcCabal", "bcOutros"};
    const QStringList integracoes = {"tiNaoInformado", "tiPagIntegrado", "tiPagNaoIntegrado"};
    // Collects the identifiers in ordinal order, so comparing the lists checks spelling, order and
    // number at once.
    auto ids = [](const EnumInfo& info) {
        QStringList out;
        for (int i = 0; i < info.count(); ++i)
            out << info.identifier(i);
        return out;
    };
    EXPECT_EQ(ids(enumInfo<TqznFormaPagamento>()), formas);
    EXPECT_EQ(ids(enumInfo<TqznBandeiraCartao>()), bandeiras);
    EXPECT_EQ(ids(enumInfo<TtpIntegra>()), integracoes);

    EXPECT_EQ(enumIdentifier(fpCartaoCredito), "fpCartaoCredito");
    EXPECT_EQ(enumIdentifier(bcVisa), "bcVisa");
    EXPECT_EQ(enumIdentifier(tiPagIntegrado), "tiPagIntegrado");
    TqznBandeiraCartao bandeira = bcVisa;
    EXPECT_TRUE(enumFromIdentifier(u"bcElo", bandeira));
    EXPECT_EQ(bandeira, bcElo);
    // A failed search must leave the variable alone. It held bcElo before the call and still does,
    // although "bcEloo" begins with a valid identifier.
    EXPECT_FALSE(enumFromIdentifier(u"bcEloo", bandeira));
    EXPECT_EQ(bandeira, bcElo);
}

// The two arrays are matched by index: the code at position i belongs to the ordinal at position
// i.
TEST(CodeTables, GenericLookupsOverParallelArrays)
{
    const QStringView codigos[] = {u"A", u"b", u"B"};
    const int valores[] = {7, 3, 5};
    bool ok = false;
    EXPECT_EQ(CodigoParaOrdinal(ok, u"b", codigos, valores), 5);  // the last match wins
    EXPECT_TRUE(ok);
    // The fallback is the ordinal at index 0, here 7, and not the smallest one or zero. With empty
    // arrays there is no first pair, so the result is 0.
    EXPECT_EQ(CodigoParaOrdinal(ok, u"c", codigos, valores), 7);
    EXPECT_FALSE(ok);
    EXPECT_EQ(CodigoParaOrdinal(ok, u"a", {}, {}), 0);
    EXPECT_FALSE(ok);
    // Beyond ASCII the comparison still folds case fully, whichever side holds the letter.
    const QStringView letras[] = {u"x", u"K", u"\u00C9", u"ab", u"\u017F"};
    const int ordinais[] = {1, 2, 3, 4, 5};
    EXPECT_EQ(CodigoParaOrdinal(ok, u"\u212A", letras, ordinais), 2);  // Kelvin sign
    EXPECT_TRUE(ok);
    EXPECT_EQ(CodigoParaOrdinal(ok, u"\u00E9", letras, ordinais), 3);
    EXPECT_TRUE(ok);
    EXPECT_EQ(CodigoParaOrdinal(ok, u"AB", letras, ordinais), 4);
    EXPECT_EQ(CodigoParaOrdinal(ok, u"S", letras, ordinais), 5);  // long s
    // A code has to match over its full length: "a" does not find "ab", so the first ordinal comes
    // back with a false flag.
    EXPECT_EQ(CodigoParaOrdinal(ok, u"a", letras, ordinais), 1);
    EXPECT_FALSE(ok);
    // The ordinal 1 stands at indexes 0 and 2, and the later one decides, giving "z". The ordinal
    // 4 is absent and gives empty text.
    const QStringView repetidos[] = {u"x", u"y", u"z"};
    const int mesmo[] = {1, 2, 1};
    EXPECT_EQ(OrdinalParaCodigo(1, repetidos, mesmo), "z");
    EXPECT_EQ(OrdinalParaCodigo(4, repetidos, mesmo), "");
}

}  // namespace
