/*
 * Exercises the event model in memory, without reading or writing any XML. One test covers the
 * authority code that falls back on the access key, one runs a table of event types through the
 * three lookups that turn a type into text, and one fills a batch entry and empties the batch.
 */
#include "fiscal/model/qznEnvEventoNFe.h"
#include <gtest/gtest.h>

namespace {

TEST(EventModel, AuthorityComesFromTheKeyWhenNotStored)
{
    TInfEvento evento;
    evento.chNFe = QStringLiteral("35190712345678000190650010000000011000000010");
    // With no stored code, the first two characters of the key decide: "3519..." gives 35.
    EXPECT_EQ(evento.cOrgao(), 35);
    evento.SetcOrgao(91);
    EXPECT_EQ(evento.cOrgao(), 91);
    // Storing 0 counts as not stored, so the next reads go back to the key. "X5" is no number and
    // an empty key has no digits; both give 0.
    evento.SetcOrgao(0);
    evento.chNFe = QStringLiteral("X5");
    EXPECT_EQ(evento.cOrgao(), 0);
    evento.chNFe.clear();
    EXPECT_EQ(evento.cOrgao(), 0);
}

TEST(EventModel, TypeCodesAndDescriptions)
{
    struct Caso {
        TqznTpEvento tipo;
        const char* codigo;
        const char* curta;
        const char* titulo;
    };
    // Types such as teGTV have a code but share the empty short text and "Não Definido" with
    // teNaoMapeado.
    const Caso casos[] = {
        {teNaoMapeado, "-99999", "", "Não Definido"},
        {teCCe, "110110", "Carta de Correcao", "CARTA DE CORREÇÃO ELETRÔNICA"},
        {teCancelamento, "110111", "Cancelamento", "CANCELAMENTO DE NF-e"},
        {teManifDestCiencia, "210210", "Ciencia da Operacao", "CIÊNCIA DA OPERAÇÃO"},
        {teEPECNFe, "110140", "EPEC", "EPEC"},
        {teRegistroPassagemBRId, "510620", "Registro de Passagem BRId", "REGISTRO DE PASSAGEM BRId"},
        {teRegistroCTe, "610600", "CT-e Autorizado para NF-e", "CT-e Autorizado para NF-e"},
        {teMDFeCancelado2, "310611", "MDF-e Cancelado", "MDF-e Cancelado"},
        {teEventoFiscoCPP2, "411503", "Evento Fisco", "Evento Fisco"},
        {teRegistroPassagemNFe, "610500", "Registro de Passagem NF-e", "REGISTRO DE PASSAGEM NF-e"},
        {teConfInternalizacao, "990910", "Confirmacao de Internalizacao da Mercadoria na SUFRAMA",
         "Confirmacao de Internalizacao da Mercadoria na SUFRAMA"},
        {teCTeAutorizado, "000000", "CT-e Autorizado", "CT-e Autorizado"},
        {tePrestDesacordo, "610110", "", "Não Definido"},
        {teGTV, "110170", "", "Não Definido"},
        {teNaoEmbarque, "110115", "", "Não Definido"},
        {teautorizadoServMultimodal, "440160", "", "Não Definido"},
    };
    TInfEvento evento;
    for (const Caso& c : casos) {
        // TipoEvento and DescEvento read this field, while DescricaoTipoEvento takes the type as
        // its argument.
        evento.tpEvento = c.tipo;
        EXPECT_EQ(evento.TipoEvento(), QString::fromUtf8(c.codigo)) << c.codigo;
        EXPECT_EQ(evento.DescEvento(), QString::fromUtf8(c.curta)) << c.codigo;
        EXPECT_EQ(evento.DescricaoTipoEvento(c.tipo), QString::fromUtf8(c.titulo)) << c.codigo;
    }
}

TEST(EventModel, BatchOwnsItsEntriesAndTheirParts)
{
    TEventoNFe lote;
    EXPECT_EQ(lote.Evento.Count(), 0);
    TInfEventoCollectionItem& item = lote.Evento.Add();
    item.InfEvento.detEvento.xCorrecao = QStringLiteral("texto");
    item.RetInfEvento.XML = QByteArray("<retEvento/>");
    item.signature.DigestValue = QStringLiteral("abc");
    // Reading through the batch shows that the reference from Add is the stored entry, not a copy.
    EXPECT_EQ(lote.Evento.GetItem(0).InfEvento.detEvento.xCorrecao, "texto");
    lote.Evento.Clear();
    EXPECT_EQ(lote.Evento.Count(), 0);
}

}  // namespace
