/*
 * Checks the report datasets that dm() fills from a fiscal document, field by field, without
 * rendering a report. The usual test loads an XML file or builds a TNFe in memory, changes the
 * fields of interest, calls preencher and reads the result with campo, numero or ds. Options sit
 * in two places, the danfe component and dm() itself, and take effect at the next fill. Events and
 * number voiding have their own loaders, which read through a pointer set on dm() beforehand.
 * Several tests check that an empty value takes its label and separator with it.
 */
#include "tests/printing/danfe/DanfeFixture.h"

#include <functional>

#include "fiscal/model/qznEnvEventoNFe.h"
#include "platform/DateTime.h"

namespace {

TEST_F(DanfeTest, DocumentoNFCeEnchePrincipaisConjuntos) {
    carregar(QStringLiteral("nfce-4.00-production.xml"));
    preencher(doc());
    EXPECT_EQ(campo("Identificacao", "Id"), QStringLiteral("41170410422724000187650010000000071000012588"));
    // The 44 digits of the key are shown in eleven groups of four.
    EXPECT_EQ(campo("Identificacao", "Chave"), QStringLiteral("4117 0410 4227 2400 0187 6500 1000 0000 0710 0001 2588"));
    EXPECT_EQ(campo("Identificacao", "Mod_"), QStringLiteral("65"));
    EXPECT_EQ(campo("Identificacao", "NNF"), QStringLiteral("000.000.007"));
    EXPECT_EQ(campo("Identificacao", "DEmi"), QStringLiteral("27/04/2017 13:25:44"));
    EXPECT_EQ(campo("Identificacao", "TpEmis"), QStringLiteral("1"));
    EXPECT_EQ(campo("Identificacao", "MensagemFiscal"), QStringLiteral("ÁREA DE MENSAGEM FISCAL"));
    EXPECT_EQ(campo("Identificacao", "URL"), QStringLiteral("www.notamspremiada.ms.gov.br/consulta"));
    EXPECT_EQ(campo("Emitente", "CNPJ"), QStringLiteral("10.422.724/0001-87"));
    EXPECT_EQ(campo("Emitente", "XMun"), QStringLiteral("SANTA GERTRUDES DO ASSAI DE BAIXO"));
    EXPECT_EQ(campo("Emitente", "CEP"), QStringLiteral("86220-000"));
    EXPECT_EQ(campo("Emitente", "DESCR_CST"), QStringLiteral("CSOSN"));
    EXPECT_TRUE(campo("Emitente", "DADOS_ENDERECO").startsWith(
        QStringLiteral("Av. Rio de Janeiro, 1060, Comercial - Centro - SANTA GERTRUDES DO ASSAI DE BAIXO - PR - CEP: 86220-000\r Fone: ")));
    // Lines in Consumidor are parted by a lone \r; section 0 is the identification line.
    EXPECT_EQ(campo("Destinatario", "Consumidor").section(QLatin1Char('\r'), 0, 0),
              QStringLiteral("CNPJ: 10.422.724/0001-87 Lumer Informática Serviços Digitais LTDA"));
    EXPECT_EQ(ds("DadosProdutos").recordCount(), doc().Det.Count());
    // Row 2 is the third item; a whole quantity is still shown with two decimals.
    EXPECT_EQ(campo("DadosProdutos", "Quantidade", 2), QStringLiteral("11,00"));
    EXPECT_EQ(campo("DadosProdutos", "ValorUnitario"), QStringLiteral("9,90"));
    EXPECT_EQ(campo("DadosProdutos", "CST"), QStringLiteral("102"));
    EXPECT_EQ(campo("DadosProdutos", "VProd"), QStringLiteral("9,90"));
    EXPECT_DOUBLE_EQ(numero("CalculoImposto", "VNF"), 9.90);
    // Tax total 12 over note total 9.90, about 121.21, kept as an unrounded number rather than
    // formatted text.
    EXPECT_DOUBLE_EQ(numero("CalculoImposto", "VTribPerc"), 12.0 * 100 / 9.90);
    EXPECT_EQ(campo("Parametros", "Contingencia_Descricao"), QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"));
    EXPECT_EQ(campo("Parametros", "nProt"), QStringLiteral("141170488039743"));
    // Protocol number, a space and the receipt time in one text; nProt holds the number by itself.
    EXPECT_EQ(campo("Parametros", "Contingencia_Valor"), QStringLiteral("141170488039743 27/04/2017 13:25:46"));
    EXPECT_EQ(campo("Parametros", "Mensagem0"), QString());
    EXPECT_EQ(campo("Parametros", "QtdeItens").toInt(), doc().Det.Count());
    EXPECT_EQ(campo("InformacoesAdicionais", "OBS"), QStringLiteral("Valor aproximado de tributos R$ 1,41 (14.24%) - Fonte IBPT\r\n"));
    // Stops the test if the payment row is missing, since the next line reads row 0.
    ASSERT_EQ(ds("Pagamento").recordCount(), 1);
    EXPECT_DOUBLE_EQ(numero("Pagamento", "vPag"), 0.94);
    EXPECT_EQ(ds("Fatura").recordCount(), 0);  // 4.00 without nFat
}

TEST_F(DanfeTest, NFCeResumidaNaoTemItens) {
    carregar(QStringLiteral("nfce-4.00-production.xml"));
    // With detalhado false the items stay out although the document has them; the second fill
    // brings them in.
    preencher(doc(), false);
    EXPECT_EQ(ds("DadosProdutos").recordCount(), 0);
    preencher(doc(), true);
    EXPECT_EQ(ds("DadosProdutos").recordCount(), doc().Det.Count());
}

TEST_F(DanfeTest, HomologacaoEConsumidor) {
    carregar(QStringLiteral("nfce-3.10-homologation.xml"));
    // n refers to the loaded document itself, so the second preencher sees the changes made after
    // the first.
    TNFe& n = doc();
    // With neither a name nor an identifier the consumer becomes a fixed placeholder. Consumidor
    // is compared as a whole, so the address parts are emptied too.
    n.Dest.CNPJCPF.clear();
    n.Dest.idEstrangeiro.clear();
    n.Dest.xNome.clear();
    n.Dest.EnderDest.xLgr.clear();
    n.Dest.EnderDest.xCpl.clear();
    n.Dest.EnderDest.xMun.clear();
    preencher(n);
    // The notice ends in \n\r, in that order; the second fill appends the watermark text right
    // after it.
    EXPECT_EQ(campo("Parametros", "Mensagem0"), QStringLiteral("NFe sem Valor Fiscal - HOMOLOGAÇÃO\n\r"));
    EXPECT_EQ(campo("Identificacao", "MensagemFiscal"), QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"));
    EXPECT_EQ(campo("Destinatario", "Consumidor"), QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO"));
    // Eleven digits are shown as a CPF; the fourteen of the production document come out as a
    // CNPJ.
    n.Dest.CNPJCPF = QStringLiteral("12345678909");
    n.Dest.xNome = QStringLiteral("FULANO");
    // preencher copies vTroco from the component to dm(), but not the basis of the tax percentage,
    // which is therefore set on dm() as well.
    danfe->vTroco = Currency::fromText(u"2.5").value();
    danfe->setTributosPercentual(ptValorNF);
    dm().TributosPercentual = ptValorNF;
    dm().MarcaDaguaMSG = QStringLiteral("SEM VALOR");
    preencher(n);
    EXPECT_EQ(campo("Destinatario", "Consumidor"), QStringLiteral("CPF: 123.456.789-09 FULANO"));
    EXPECT_EQ(campo("Parametros", "Mensagem0"), QStringLiteral("NFe sem Valor Fiscal - HOMOLOGAÇÃO\n\rSEM VALOR"));
    // Change given through the component adds one row after the document's own payments, at index
    // n.pag.Count().
    ASSERT_EQ(ds("Pagamento").recordCount(), n.pag.Count() + 1);
    EXPECT_EQ(campo("Pagamento", "tPag", n.pag.Count()), QStringLiteral("Troco R$"));
    EXPECT_DOUBLE_EQ(numero("Pagamento", "vPag", n.pag.Count()), 2.5);
    EXPECT_DOUBLE_EQ(numero("CalculoImposto", "vTroco"), 2.5);
}

TEST_F(DanfeTest, TrocoDoDocumentoSemLinhaDeTroco) {
    carregar(QStringLiteral("nfce-4.00-production.xml"));
    // Change stored in the document fills the totals but, unlike danfe->vTroco, adds no payment
    // row.
    doc().pag.vTroco = Currency::fromInt(5);
    preencher(doc());
    EXPECT_DOUBLE_EQ(numero("CalculoImposto", "vTroco"), 5);
    // 14.90 is the note total 9.90 plus the change 5; the 0.94 of the payment row plus 5 would
    // give 5.94.
    EXPECT_DOUBLE_EQ(numero("CalculoImposto", "vTotPago"), 14.90);
    EXPECT_EQ(ds("Pagamento").recordCount(), 1);
}

TEST_F(DanfeTest, ProtocoloInformadoPeloComponente) {
    carregar(QStringLiteral("nfce-4.00-production.xml"));
    // The text is cut at its separator into number and time. A time that can't be parsed, such as
    // "ontem", or a missing one gives 0, and blanks around the number are dropped.
    const struct { const char* protocolo; const char* nProt; TDateTime dh; } casos[] = {
        {"135170000123456 - 27/04/2017 13:25:46", "135170000123456", EncodeDateTime(2017, 4, 27, 13, 25, 46, 0)},
        {"135170000123456 - ontem", "135170000123456", 0},
        {" 135170000123456 ", "135170000123456", 0},
    };
    for (const auto& k : casos) {
        danfe->ProtocoloNFe = QLatin1String(k.protocolo);
        preencher(doc());
        // The displayed text is the one given, outer blanks included; the trimming applies to
        // nProt.
        EXPECT_EQ(campo("Parametros", "Contingencia_Valor"), QLatin1String(k.protocolo));
        EXPECT_EQ(campo("Parametros", "nProt"), QLatin1String(k.nProt));
        MemTable& p = ds("Parametros");
        // Date-times count in days, so 1e-6 is about 0.09 seconds and the seconds have to match.
        EXPECT_NEAR(p.valueAt(0, p.fieldIndex(QStringLiteral("dhRecbto"))).toDouble(), k.dh, 1e-6) << k.protocolo;
    }
}

TEST_F(DanfeTest, ContingenciaOffLine) {
    carregarFixture(QStringLiteral("nfce-4.00-offline.xml"));
    preencher(doc());
    EXPECT_EQ(campo("Identificacao", "TpEmis"), QStringLiteral("9"));
    EXPECT_EQ(campo("Identificacao", "MensagemFiscal"), QStringLiteral("EMITIDA EM CONTINGÊNCIA\r\nPendente de autorização"));
    // Compares the part before the first space, which is the protocol number without the time
    // behind it.
    EXPECT_EQ(campo("Parametros", "Contingencia_Valor").section(QLatin1Char(' '), 0, 0), doc().procNFe.nProt);
    EXPECT_TRUE(campo("InformacoesAdicionais", "OBS").contains(
        QStringLiteral("DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS\r\n")));
}

TEST_F(DanfeTest, PartesDoEnderecoSoComSeuValor) {
    // The parts of an address that are left empty take their separators with them.
    const struct {
        const char* caso;
        const char *nro, *bairro, *uf;
        // 0 stands for an address without a CEP.
        int cep;
        const char* emitente;    // the issuer's address line
        const char* consumidor;  // the consumer's lines after the first
    } casos[] = {
        {"everything", "1060", "Centro", "PR", 86220000,
         "Av. Rio de Janeiro, 1060, Comercial - Centro - SANTA GERTRUDES DO ASSAI DE BAIXO - PR - CEP: 86220-000",
         "Av. Rio de Janeiro, 1060\rComercial\rCentro - SANTA GERTRUDES DO ASSAI DE BAIXO/PR"},
        {"no number, district or state", "", "", "", 86220000,
         "Av. Rio de Janeiro, Comercial - SANTA GERTRUDES DO ASSAI DE BAIXO - CEP: 86220-000",
         "Av. Rio de Janeiro\rComercial\rSANTA GERTRUDES DO ASSAI DE BAIXO"},
        // No CEP is made up for an address without one.
        {"no CEP", "1060", "Centro", "PR", 0, "Av. Rio de Janeiro, 1060, Comercial - Centro - SANTA GERTRUDES DO ASSAI DE BAIXO - PR",
         "Av. Rio de Janeiro, 1060\rComercial\rCentro - SANTA GERTRUDES DO ASSAI DE BAIXO/PR"},
    };
    carregar(QStringLiteral("nfce-4.00-production.xml"));
    for (const auto& k : casos) {
        SCOPED_TRACE(k.caso);
        TNFe& n = doc();
        // Generic, so one lambda serves the issuer's and the customer's address whatever their
        // types. It sets all four varying fields on every row, so nothing of an earlier row is
        // left; street, complement and city stay as loaded.
        auto mudar = [&](auto& e) {
            e.nro = QLatin1String(k.nro);
            e.xBairro = QLatin1String(k.bairro);
            e.UF = QLatin1String(k.uf);
            e.CEP = k.cep;
        };
        mudar(n.Emit.EnderEmit);
        mudar(n.Dest.EnderDest);
        preencher(n);
        const QString cep = k.cep ? QStringLiteral("86220-000") : QString();
        EXPECT_EQ(campo("Emitente", "CEP"), cep);
        EXPECT_EQ(campo("Destinatario", "CEP"), cep);
        // Drops the phone part, which follows the first \r.
        EXPECT_EQ(campo("Emitente", "DADOS_ENDERECO").section(QLatin1Char('\r'), 0, 0), QString::fromUtf8(k.emitente));
        // Takes everything from the second line on; the first holds the identifier and the name.
        EXPECT_EQ(campo("Destinatario", "Consumidor").section(QLatin1Char('\r'), 1), QString::fromUtf8(k.consumidor));
    }
}

TEST_F(DanfeTest, ProtocoloSoComSeuValor) {
    carregarFixture(QStringLiteral("nfce-4.00-offline.xml"));
    TNFe& n = doc();
    // An NFC-e printed in contingency before it is authorised has no protocol to show.
    n.procNFe.nProt.clear();
    // The time stays 0 for the second fill too, which then shows the number alone, with no date
    // and no trailing space.
    n.procNFe.dhRecbto = 0;
    preencher(n);
    EXPECT_EQ(campo("Parametros", "Contingencia_Valor"), QString());
    n.procNFe.nProt = QStringLiteral("141170488039744");
    preencher(n);
    EXPECT_EQ(campo("Parametros", "Contingencia_Valor"), QStringLiteral("141170488039744"));
}

TEST_F(DanfeTest, ResumoDoCanhotoSoComSeuValor) {
    carregar(QStringLiteral("nfce-4.00-production.xml"));
    danfe->ExibirResumoCanhoto = true;
    TNFe& n = doc();
    preencher(n);
    EXPECT_EQ(campo("Parametros", "ResumoCanhoto"),
              QStringLiteral("Emissão: 27/04/2017  Dest/Reme: Lumer Informática Serviços Digitais LTDA  Valor Total: 9,90"));
    n.Dest.xNome.clear();
    preencher(n);
    // Without a name the label "Dest/Reme:" goes too, together with one of the double spaces that
    // part the entries.
    EXPECT_EQ(campo("Parametros", "ResumoCanhoto"), QStringLiteral("Emissão: 27/04/2017  Valor Total: 9,90"));
}

TEST_F(DanfeTest, InformacoesDoFiscoEmLinhaPropria) {
    // The tax authority's text has no separator of its own: what follows it starts a line.
    carregar(QStringLiteral("nfce-4.00-production.xml"));
    TNFe& n = doc();
    n.InfAdic.infAdFisco = QStringLiteral("Regime especial 123");
    n.InfAdic.infCpl = QStringLiteral("Obrigado");
    preencher(n);
    EXPECT_EQ(campo("InformacoesAdicionais", "OBS"), QStringLiteral("Regime especial 123\r\nObrigado\r\n"));
    // The added field lands between the tax authority's text and the free text, written as
    // "xCampo: xTexto".
    auto& o = n.InfAdic.obsCont.Add();
    o.xCampo = QStringLiteral("Caixa");
    o.xTexto = QStringLiteral("3");
    preencher(n);
    EXPECT_EQ(campo("InformacoesAdicionais", "OBS"), QStringLiteral("Regime especial 123\r\nCaixa: 3\r\nObrigado\r\n"));
}

TEST_F(DanfeTest, TextoDeContingenciaEmLinhaPropria) {
    carregar(QStringLiteral("nfce-4.00-production.xml"));
    // The notices end in ";", which leaves an empty last piece.
    const QString aviso = QStringLiteral("DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS\r\n\r\n");
    // "Fonte IBPT" and "Fonte IBPT;" expect the same result, so a trailing separator adds no empty
    // line before the notice. In the open quote row the ";" after Obs still splits the text, and
    // the quote mark is kept.
    const struct { const char* caso; TqznTipoEmissao tpEmis; const char* obsCont; const char* infCpl; QString obs; } casos[] = {
        {"a text without a separator at its end", teOffLine, nullptr, "Fonte IBPT", QStringLiteral("Fonte IBPT\r\n") + aviso},
        {"one that ends in one", teOffLine, nullptr, "Fonte IBPT;", QStringLiteral("Fonte IBPT\r\n") + aviso},
        {"a field that ends in one", teOffLine, "Caixa", "", QStringLiteral("Caixa: 3\r\n") + aviso},
        {"nothing before the notice", teOffLine, nullptr, "", aviso},
        {"a quote left open", teOffLine, nullptr, "Obs;\"VIP", QStringLiteral("Obs\r\n\"VIP\r\n") + aviso},
        {"a normal emission has no notice", teNormal, nullptr, "Fonte IBPT", QStringLiteral("Fonte IBPT\r\n")},
        {"DPEC", teDPEC, nullptr, "Fonte IBPT",
         // without a start or a reason, their labels are left out too
         QStringLiteral("Fonte IBPT\r\nDANFE IMPRESSO EM CONTINGÊNCIA - DPEC REGULARMENTE RECEBIDA PELA RECEITA FEDERAL DO BRASIL\r\n\r\n")},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.caso);
        TNFe& n = doc();
        // The same document serves every row, so each field that a row may change is set or
        // emptied anew.
        n.Ide.tpEmis = k.tpEmis;
        n.Ide.dhCont = 0;
        n.Ide.xJust.clear();
        n.InfAdic.obsCont.Clear();
        if (k.obsCont) {
            auto& o = n.InfAdic.obsCont.Add();
            o.xCampo = QLatin1String(k.obsCont);
            o.xTexto = QStringLiteral("3");
        }
        n.InfAdic.infCpl = QLatin1String(k.infCpl);
        preencher(n);
        EXPECT_EQ(campo("InformacoesAdicionais", "OBS"), k.obs);
    }
}

TEST(NormalizarNomeMunicipio, MaiusculasSemAcentos) {
    // Accented letters lose their accent, hyphen and apostrophe stay, and the other signs listed
    // become one space each: Æ, ×, ß and the point give the four spaces before the 1.
    const struct { const char* de; const char* para; } casos[] = {
        {"São Paulo", "SAO PAULO"}, {"Assaí", "ASSAI"}, {"Pau-d'Arco", "PAU-D'ARCO"}, {"Ýpsilon ÿ", "YPSILON Y"},
        {"Mãe d'Água ÇÑ", "MAE D'AGUA CN"}, {"Æ×ß.1/2", "    1 2"},
    };
    for (const auto& k : casos) EXPECT_EQ(NormalizarNomeMunicipio(QString::fromUtf8(k.de)), QString::fromUtf8(k.para));
}

// Builds a one-item NFC-e in memory, so a test sets the item's fields directly instead of
// depending on a file. n owns the item and det merely points to it, so det is valid as long as the
// item stays in n.
class DetalheItemTest : public DanfeTest {
protected:
    void SetUp() override {
        // Has to run first: it creates the components that dm() and preencher work through.
        DanfeTest::SetUp();
        n.infNFe.ID = QStringLiteral("NFe41170410422724000187650010000000071000012588");
        n.infNFe.SetVersao(4.00);
        n.Ide.modelo = 65;
        n.Ide.tpAmb = taProducao;
        n.infNFeSupl.urlChave = QStringLiteral("consulta");
        det = &n.Det.Add();
        det->Prod.xProd = QStringLiteral("ITEM");
        det->Prod.vProd = Currency::fromInt(10);
    }
    // Fills the datasets anew before reading, so a change to det, dm() or danfe counts at once.
    // Fields read with campo afterwards come from that same fill.
    QString infAdProd() {
        preencher(n);
        return campo("DadosProdutos", "infAdProd");
    }
    TNFe n;
    TDetCollectionItem* det = nullptr;
};

TEST_F(DetalheItemTest, TributosAproximadosDoItem) {
    det->Imposto.vTotTrib = Currency::fromText(u"1.5").value();
    EXPECT_EQ(infAdProd(), QString());
    // The option is off until set here, which is why the tax value by itself left the text empty.
    dm().ExibirTotalTributosItem = true;
    // 1.50 of an item value of 10 is 15%.
    EXPECT_EQ(infAdProd(), QStringLiteral("\rVal Aprox Tributos: R$ 1,50 (15,00%)"));
    EXPECT_EQ(campo("DadosProdutos", "VTotTrib"), QStringLiteral("1,50"));
    det->Prod.vProd = Currency();
    // An item value of zero gives 0,00% instead of a division by zero.
    EXPECT_EQ(infAdProd(), QStringLiteral("\rVal Aprox Tributos: R$ 1,50 (0,00%)"));
}

TEST_F(DetalheItemTest, TextoAdicionalRearrumado) {
    det->infAdProd = QStringLiteral("primeira; segunda");
    // The text starts with \r, which sets it below the product name in DescricaoProduto. The ";"
    // becomes \r\n and the space after it is dropped.
    EXPECT_EQ(infAdProd(), QStringLiteral("\rprimeira\r\nsegunda"));
    EXPECT_EQ(campo("DadosProdutos", "DescricaoProduto"), QStringLiteral("ITEM\rprimeira\r\nsegunda"));
    det->infAdProd = QStringLiteral("   ");
    // Text made of blanks alone is passed through as it is, with no leading break.
    EXPECT_EQ(infAdProd(), QStringLiteral("   "));
}

TEST_F(DetalheItemTest, RastroArmaEMedicamento) {
    auto& r = det->Prod.rastro.Add();
    r.nLote = QStringLiteral("L1");
    r.qLote = Currency::fromInt(3);
    r.dFab = EncodeDate(2020, 1, 2);
    r.dVal = EncodeDate(2021, 3, 4);
    r.cAgreg = QStringLiteral("AG");
    EXPECT_EQ(infAdProd(), QStringLiteral("\rLOTE: L1\r\nQTD: 3,00\r\nFAB: 02/01/2020\r\nVAL: 04/03/2021\r\nC.AGREGAÇÃO: AG"));
    dm().QuebraLinhaEmDetalhamentoEspecifico = false;
    // With the breaks off, the parts stay on one line and each is introduced by a dash; the
    // leading \r remains.
    EXPECT_EQ(infAdProd(), QStringLiteral("\r- LOTE: L1 - QTD: 3,00 - FAB: 02/01/2020 - VAL: 04/03/2021 - C.AGREGAÇÃO: AG"));
    // The batch data is removed and the breaks are turned on again, so the next text comes from
    // the medicine data alone.
    det->Prod.rastro.Clear();
    dm().QuebraLinhaEmDetalhamentoEspecifico = true;
    auto& m = det->Prod.med.Add();
    m.cProdANVISA = QStringLiteral("123");
    m.vPMC = Currency::fromText(u"12.5").value();
    EXPECT_EQ(infAdProd(), QStringLiteral("\rC.P. ANVISA 123\r\nPMC: 12,50"));
    // This switch sits on the component and preencher doesn't copy it, yet the next fill obeys it.
    danfe->ImprimirDetalhamentoEspecifico = false;
    EXPECT_EQ(infAdProd(), QString());
}

TEST_F(DetalheItemTest, QuantidadesPorUnidadeTributavel) {
    det->Prod.uCom = QStringLiteral("CX");
    det->Prod.uTrib = QStringLiteral("UN");
    det->Prod.qCom = Currency::fromInt(2);
    det->Prod.qTrib = Currency::fromInt(24);
    det->Prod.vUnCom = 12;
    det->Prod.vUnTrib = 1;
    // Both units share one field: commercial first, taxable on a second line. The three columns
    // keep the same order, so 2,00 and 12,00 line up with CX, 24,00 and 1,00 with UN.
    dm().ImprimirUnQtVlComercial = iuComercialETributavel;
    preencher(n);
    EXPECT_EQ(campo("DadosProdutos", "Unidade"), QStringLiteral("CX\r\nUN"));
    EXPECT_EQ(campo("DadosProdutos", "Quantidade"), QStringLiteral("2,00\r\n24,00"));
    EXPECT_EQ(campo("DadosProdutos", "ValorUnitario"), QStringLiteral("12,00\r\n1,00"));
    dm().ImprimirUnQtVlComercial = iuTributavel;
    preencher(n);
    EXPECT_EQ(campo("DadosProdutos", "Unidade"), QStringLiteral("UN"));
    EXPECT_EQ(campo("DadosProdutos", "Quantidade"), QStringLiteral("24,00"));
}

// Texts at the longest the layout allows, and masks that lengthen them, reach the datasets whole.
TEST_F(DetalheItemTest, TextosLongosNaoSaoCortados) {
    const QString nome60 = QString(60, QLatin1Char('N'));
    // The rows share n and run in order, so what one sets is still there for the next, and a row
    // has to undo what would disturb it. The masks add characters: 13 phone digits become 17, and
    // a 13-digit total becomes 20 with its points and cents.
    const struct {
        const char* caso;
        std::function<void()> preparar;
        const char *tabela, *campo;
        QString esperado;
    } casos[] = {
        {"13-digit issuer phone", [&] { n.Emit.EnderEmit.fone = QStringLiteral("5511999999999"); }, "Emitente", "Fone",
         QStringLiteral("+55(11)99999-9999")},
        {"13-digit customer phone", [&] { n.Dest.EnderDest.fone = QStringLiteral("5511988887777"); }, "Destinatario", "Fone",
         QStringLiteral("+55(11)98888-7777")},
        {"foreign id of 20", [&] { n.Dest.idEstrangeiro = QStringLiteral("ABCDEFGHIJ0123456789"); }, "Destinatario", "CNPJCPF",
         QStringLiteral("ABCDEFGHIJ0123456789")},
        {"issuing program of 20", [&] { n.Ide.verProc = QStringLiteral("Qarvo PDV 2026.04.10"); }, "Identificacao", "VerProc",
         QStringLiteral("Qarvo PDV 2026.04.10")},
        {"item total of 13 digits", [&] { det->Prod.vProd = Currency::fromInt(9999999999999LL); }, "DadosProdutos", "VProd",
         QStringLiteral("9.999.999.999.999,00")},
        {"consumer with a long address",
         [&] {
             // An earlier row left a foreign id in n; it is emptied so that the customer is
             // identified by the CNPJ.
             n.Dest.idEstrangeiro.clear();
             n.Dest.CNPJCPF = QStringLiteral("12345678000195");
             // Four parts of 60 letters with the CNPJ, number, state and separators make a text of
             // 279 characters.
             n.Dest.xNome = nome60;
             n.Dest.EnderDest.xLgr = nome60;
             n.Dest.EnderDest.nro = QStringLiteral("1000");
             n.Dest.EnderDest.xBairro = nome60;
             n.Dest.EnderDest.xMun = nome60;
             n.Dest.EnderDest.UF = QStringLiteral("SP");
         },
         "Destinatario", "Consumidor",
         QStringLiteral("CNPJ: 12.345.678/0001-95 ") + nome60 + QStringLiteral("\r") + nome60 + QStringLiteral(", 1000\r") + nome60 +
             QStringLiteral(" - ") + nome60 + QStringLiteral("/SP")},
        {"watermark after the homologation notice",
         [&] {
             // SetUp chose production, where the notice does not appear; the change makes it
             // precede the watermark.
             n.Ide.tpAmb = taHomologacao;
             dm().MarcaDaguaMSG = QStringLiteral("DOCUMENTO EMITIDO SOMENTE PARA TESTES DO PONTO DE VENDA");
         },
         "Parametros", "Mensagem0",
         QStringLiteral("NFe sem Valor Fiscal - HOMOLOGAÇÃO\n\rDOCUMENTO EMITIDO SOMENTE PARA TESTES DO PONTO DE VENDA")},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.caso);
        k.preparar();
        preencher(n);
        EXPECT_EQ(campo(k.tabela, k.campo), k.esperado);
    }
}

TEST_F(DetalheItemTest, ValoresDoItemComoOFormatoBrasileiro) {
    // Halves round up as written in decimal: 0.125 gives 0,13. The doubles 2.675 and 0.995 lie
    // slightly below their written values, so rounding the raw binary number would give 2,67 and
    // 0,99 instead of 2,68 and 1,00.
    const struct {
        const char* vProd;
        double qCom, vUnCom;
        const char *total, *quantidade, *unitario;
    } casos[] = {
        {"0", 0, 0, "0,00", "0,00", "0,00"},
        {"9.9", 1, 9.9011111111, "9,90", "1,00", "9,90"},
        {"175500", 1000, 175.5, "175.500,00", "1.000,00", "175,50"},
        {"1234567.89", 0.125, 2.675, "1.234.567,89", "0,13", "2,68"},
        {"10.0051", 12345.5, 0.995, "10,01", "12.345,50", "1,00"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.vProd);
        // Parsed from text, so vProd doesn't pass through a double on its way, as qCom does.
        det->Prod.vProd = Currency::fromText(QString::fromLatin1(k.vProd)).value();
        det->Prod.qCom = Currency::fromDouble(k.qCom);
        det->Prod.vUnCom = k.vUnCom;
        preencher(n);
        EXPECT_EQ(campo("DadosProdutos", "VProd"), QLatin1String(k.total));
        EXPECT_EQ(campo("DadosProdutos", "Quantidade"), QLatin1String(k.quantidade));
        EXPECT_EQ(campo("DadosProdutos", "ValorUnitario"), QLatin1String(k.unitario));
    }
}

TEST_F(DanfeTest, EventosCartaDeCorrecao) {
    TEventoNFe& lote = nfe->EventoNFe();
    for (int i = 1; i <= 2; ++i) {
        auto& e = lote.Evento.Add();
        e.InfEvento.chNFe = QStringLiteral("35190510422724000187650010000000071000012588");
        e.InfEvento.tpEvento = teCCe;
        e.InfEvento.tpAmb = taHomologacao;
        e.InfEvento.nSeqEvento = i;
        e.InfEvento.detEvento.xCondUso = QStringLiteral("uso com: I - um; II - dois");
        e.InfEvento.detEvento.xCorrecao = QStringLiteral("a;b");
        // Filled on purpose to be left out: the xJust column is expected to stay empty for a
        // correction letter.
        e.InfEvento.detEvento.xJust = QStringLiteral("ignorada");
        e.RetInfEvento.cStat = 135;
    }
    dm().Evento = &lote;
    // Reads the batch through dm().Evento, so the pointer is set first. No document has been
    // loaded at this point, and none is needed.
    dm().CarregaDadosEventos();
    MemTable& t = ds("Eventos");
    ASSERT_EQ(t.recordCount(), 2);
    // Month, model, series and number are cut from the access key. After the state 35 comes 1905,
    // shown as 05/19; after the CNPJ come 65, 001 and 000000007.
    EXPECT_EQ(campo("Eventos", "MesAno"), QStringLiteral("05/19"));
    EXPECT_EQ(campo("Eventos", "Modelo"), QStringLiteral("65"));
    EXPECT_EQ(campo("Eventos", "Serie"), QStringLiteral("001"));
    EXPECT_EQ(campo("Eventos", "Numero"), QStringLiteral("000000007"));
    EXPECT_EQ(campo("Eventos", "tpAmb"), QStringLiteral("HOMOLOGAÇÃO - SEM VALOR FISCAL"));
    EXPECT_EQ(campo("Eventos", "nSeqEvento", 1), QStringLiteral("2"));
    for (int i = 0; i < 2; ++i) {
        // In the terms of use a \r is inserted after ":" and after ";", and both signs stay. In
        // the correction the ";" itself is replaced, so "a;b" becomes "a\rb".
        EXPECT_EQ(t.valueAt(i, t.fieldIndex(QStringLiteral("xCondUso"))).toByteArray(), QByteArray("uso com:\r I - um;\r II - dois"));
        EXPECT_EQ(t.valueAt(i, t.fieldIndex(QStringLiteral("xCorrecao"))).toByteArray(), QByteArray("a\rb"));
        EXPECT_TRUE(t.valueAt(i, t.fieldIndex(QStringLiteral("xJust"))).toByteArray().isEmpty());
    }
    // A later DANFE fill leaves the events alone.
    carregar(QStringLiteral("nfce-4.00-production.xml"));
    preencher(doc());
    EXPECT_EQ(ds("Eventos").recordCount(), 2);
}

TEST_F(DanfeTest, Inutilizacao) {
    TRetInutNFe& r = nfe->InutNFe().RetInutNFe;
    r.Id = QStringLiteral("ID41171042272400018765001000000010000000020");
    r.CNPJ = QStringLiteral("10422724000187");
    // 41 is the state code of Paraná, shown as PR.
    r.cUF = 41;
    r.tpAmb = taProducao;
    r.nNFIni = 10;
    r.nNFFin = 20;
    // The loader reads the result through this pointer, so r is filled in before the call.
    dm().Inutilizacao = &r;
    dm().CarregaDadosInutilizacao();
    EXPECT_EQ(campo("Inutilizacao", "ID"), QStringLiteral("41171042272400018765001000000010000000020"));
    EXPECT_EQ(campo("Inutilizacao", "CNPJ"), QStringLiteral("10.422.724/0001-87"));
    EXPECT_EQ(campo("Inutilizacao", "cUF"), QStringLiteral("PR"));
    EXPECT_EQ(campo("Inutilizacao", "TpAmb"), QStringLiteral("PRODUÇÃO"));
    // A plain number, without the zero padding and points that NNF gets.
    EXPECT_EQ(campo("Inutilizacao", "nNFFin"), QStringLiteral("20"));
    // This loader fills Parametros as well, with one row, although preencher has not run.
    EXPECT_EQ(ds("Parametros").recordCount(), 1);
}

}  // namespace
