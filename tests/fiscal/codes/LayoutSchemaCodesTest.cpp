// The code tables predate the public 4.00 schema and are not aligned to it: every code a
// table reads for a 4.00 field must be allowed there, except the ones listed.
#include "LayoutSchema.h"
#include "fiscal/codes/qznConversaoNFe.h"
#include <gtest/gtest.h>
#include <QMap>

namespace {

// Ties one conversion table to the places in the schema where its codes are written. A code needs
// to be allowed in only one of the places.
struct Campo {
    const char* tabela;          // the conversion whose pairs are checked
    QStringList locais;          // "parentGlob/element" declarations of the schema
    QStringList excecoes;        // codes of the table that the 4.00 layout does not allow
};

// Finds a table by the name of its conversion function, compared exactly, in both lists of tables.
// The result is null when no table has that name, which the test checks before using it.
const CodeTableInfo* tabela(const char* nome)
{
    for (auto all : {qznConversaoCodeTables(), qznConversaoNFeCodeTables()})
        for (const CodeTableInfo& t : all)
            if (qstrcmp(t.function, nome) == 0)
                return &t;
    return nullptr;
}

// Works in both directions: a code the schema refuses must be listed as an exception, and a listed
// exception must really be refused. A change to a table or to the schema file therefore shows up
// here either way.
TEST(LayoutSchemaCodes, EveryCodeOfA400FieldIsAllowedBySchemaSaveTheListedOnes)
{
    const LayoutSchema& xsd = LayoutSchema::nfe400();
    // Exceptions are spelled as the table spells them, since the comparison respects case:
    // "10part" would not be recognised if written "10PART". A new row needs the exact function
    // name, its places in the schema and any refused codes.
    const Campo campos[] = {
        {"CodigoParaIndicadorPagamento", {"detPag/indPag"}, {"2"}},
        {"CodigoParaTipoImpressao", {"ide/tpImp"}, {}},
        {"CodigoParaTipoEmissao", {"ide/tpEmis"}, {"8"}},
        {"CodigoParaTipoAmbiente", {"ide/tpAmb"}, {}},
        {"CodigoParaProcessoEmissao", {"ide/procEmi"}, {}},
        {"CodigoParaOrigemMercadoria", {"ICMS*/orig"}, {}},
        {"CodigoParaCSTIcms", {"ICMS*/CST"}, {"80", "81", "91", "SN", "10part", "90part", "41rep", "60rep"}},
        {"CodigoParaCSOSNIcms", {"ICMSSN*/CSOSN"}, {}},
        {"CodigoParaDeterminacaoBaseIcms", {"ICMS*/modBC"}, {}},
        {"CodigoParaDeterminacaoBaseIcmsST", {"ICMS*/modBCST"}, {}},
        {"CodigoParaMotivoDesoneracaoICMS", {"ICMS*/motDesICMS"}, {"2"}},
        {"CodigoParaCstIpi", {"IPITrib/CST", "IPINT/CST"}, {}},
        {"CodigoParaCstPis", {"PIS*/CST"}, {}},
        {"CodigoParaCstCofins", {"COFINS*/CST"}, {}},
        {"CodigoParaIndicadorProcesso", {"procRef/indProc"}, {}},
        {"CodigoParaCRT", {"emit/CRT"}, {}},
        {"CodigoParaIndicadorTotal", {"prod/indTot"}, {}},
        {"CodigoParaECFModRef", {"refECF/mod"}, {}},
        {"CodigoParaDestinoOperacao", {"ide/idDest"}, {}},
        {"CodigoParaConsumidorFinal", {"ide/indFinal"}, {}},
        {"CodigoParaPresencaComprador", {"ide/indPres"}, {}},
        {"CodigoParaFormaPagamento", {"detPag/tPag"}, {}},
        {"CodigoParaBandeiraCartao", {"card/tBand"}, {}},
        {"CodigoParaRegTribISSQN", {"ISSQNtot/cRegTrib"}, {"0"}},
        {"CodigoParaindIEDest", {"dest/indIEDest"}, {}},
        {"CodigoParaTipoViaTransp", {"DI/tpViaTransp"}, {}},
        {"CodigoParaTipoIntermedio", {"DI/tpIntermedio"}, {}},
        {"CodigoParaindISS", {"ISSQN/indISS"}, {}},
        {"CodigoParaindIncentivo", {"ISSQN/indIncentivo"}, {}},
        {"CodigoParatpIntegra", {"card/tpIntegra"}, {}},
        {"CodigoParaTipoNFe", {"ide/tpNF"}, {}},
        {"CodigoParaFinalidadeNFe", {"ide/finNFe"}, {}},
        {"ModeloDFParaCodigo", {"ide/mod"}, {}},
        {"CodigoParaTipoOperacao", {"veicProd/tpOp"}, {}},
        {"CodigoParaCondicaoVeiculo", {"veicProd/condVeic"}, {}},
        {"CodigoParaTipoArma", {"arma/tpArma"}, {}},
        {"CodigoParaIndEscala", {"prod/indEscala"}, {}},
        {"CodigoParaModalidadeFrete", {"transp/modFrete"}, {}},
    };
    for (const Campo& campo : campos) {
        const CodeTableInfo* t = tabela(campo.tabela);
        // An assertion rather than an expectation, because the table is dereferenced just below.
        ASSERT_NE(t, nullptr) << campo.tabela;
        for (const QString& local : campo.locais) {
            const QString pai = local.section(u'/', 0, 0), nome = local.section(u'/', 1);
            EXPECT_TRUE(xsd.hasElement(pai, nome)) << campo.tabela << " " << local.toStdString();
        }
        for (const QStringView codigo : t->codigos) {
            if (codigo.isEmpty())
                continue;  // the empty code stands for an absent element
            // Places are joined by "or". An IPI code counts as allowed when either IPITrib/CST or
            // IPINT/CST takes it, as the two need not accept the same codes.
            bool permitido = false;
            for (const QString& local : campo.locais)
                permitido = permitido || xsd.allows(local.section(u'/', 0, 0), local.section(u'/', 1), codigo.toString());
            const bool excecao = campo.excecoes.contains(codigo.toString());
            // Exactly one of the two must be true. Code "2" of CodigoParaIndicadorPagamento is not
            // allowed but is listed, so it passes; an unlisted refusal gives false twice and
            // fails, and a listed code that is allowed gives true twice and fails.
            EXPECT_NE(permitido, excecao) << campo.tabela << " code " << codigo.toString().toStdString()
                                          << (excecao ? " is listed as an exception but is allowed"
                                                      : " is not allowed by the 4.00 schema");
        }
    }
}

}  // namespace
