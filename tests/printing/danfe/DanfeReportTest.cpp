/*
 * Prints fiscal documents loaded from XML and checks the outcome in two ways: the PDF is read back
 * as text and as a decoded QR code, or the prepared report is examined object by object. The
 * fixture supplies danfe, the printing component, and nfe, whose document list it prints. A test
 * loads documents, sets properties on danfe, prints, and only then asks ArquivoPDF for the file to
 * read. Loading adds to the list, so a test that needs a fresh start clears it first. Printouts of
 * events and voidings follow the same path with their own templates.
 */
#include "tests/printing/danfe/DanfeFixture.h"

#include <QFile>
#include <QProcess>

#include "fiscal/model/qznEnvEventoNFe.h"
#include "fiscal/util/TulkDFeException.h"
#include "fiscal/util/TulkUtil.h"

namespace {

// waitForFinished also returns false when the program cannot start, so a tool that is not
// installed fails the test here by name. The failure does not stop the test: the caller goes on
// with whatever output there was, possibly none.
QByteArray executar(const QString& programa, const QStringList& argumentos) {
    QProcess p;
    p.start(programa, argumentos);
    EXPECT_TRUE(p.waitForFinished(30000)) << programa.toStdString();
    return p.readAllStandardOutput();
}

// The lone "-" sends the text to standard output instead of a file, and -layout keeps a label and
// its value on one line.
QString textoDoPdf(const QString& pdf) {
    return QString::fromUtf8(executar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
}

// The bytes of the QR code of the PDF's first page, read at a thermal printer's resolution.
QByteArray qrDoPdf(const QString& pdf, const QString& pasta) {
    // The folder and the name are joined without a separator, so the folder must come with its
    // final slash for the picture to land inside it.
    const QString base = pasta + QStringLiteral("pagina");
    // With -singlefile the tool adds ".png" to the base name but no page number, which is the name
    // that zbarimg is given next.
    executar(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("203"), QStringLiteral("-png"),
                                          QStringLiteral("-singlefile"), pdf, base});
    // --raw leaves out the symbol type before the data, and -Sbinary keeps the bytes unconverted,
    // so the byte order mark can be compared too.
    QByteArray saida = executar(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"),
                                                           QStringLiteral("-Sbinary"), base + QStringLiteral(".png")});
    // The final line feed comes from the tool, not from the QR code; at most one is dropped.
    if (saida.endsWith('\n')) saida.chop(1);
    return saida;
}

// Returns "(nada)" when nothing is raised, so a missing error shows up as a readable mismatch in
// EXPECT_EQ. Exceptions of types not derived from Exception pass through.
template <typename F>
QString mensagemDe(F&& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("(nada)");
}

TEST_F(DanfeTest, PdfComTextosEQRCode) {
    carregar(QStringLiteral("nfce-4.00-production.xml"));
    danfe->Sistema = QStringLiteral("PDV Teste");
    danfe->Detalhado = true;  // the PDF keeps the last print's choice
    danfe->ImprimirDANFEPDF();
    // The file is named after the 44-digit access key. Its digits agree with the texts looked for
    // below: 10422724000187 is the CNPJ and 000000007 the number printed as 000.000.007.
    const QString esperado = path(QStringLiteral("pdf/41170410422724000187650010000000071000012588-nfe.pdf"));
    EXPECT_EQ(danfe->ArquivoPDF(), esperado);
    ASSERT_TRUE(QFile::exists(esperado));
    const QString texto = textoDoPdf(esperado);
    for (const char* t : {"Lumer Informática Serviços Digitais LTDA", "CNPJ: 10.422.724/0001-87",
                          "Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica", "Cabo USB 1.8M AB",
                          "VALOR A PAGAR R$", "9,90", "4117 0410 4227 2400 0187 6500 1000 0000 0710 0001 2588",
                          "www.notamspremiada.ms.gov.br/consulta", "000.000.007", "141170488039743", "Via Consumidor",
                          "PDV Teste"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("EMITIDA EM CONTINGÊNCIA")));
    // The printed code starts with the UTF-8 byte order mark, EF BB BF, which the document's own
    // text lacks.
    EXPECT_EQ(qrDoPdf(esperado, path()), QByteArray("\xEF\xBB\xBF") + doc().infNFeSupl.qrCode.toUtf8());
}

TEST_F(DanfeTest, SemQrCodeNoDocumentoUsaOTextoCalculado) {
    carregar(QStringLiteral("nfce-3.10-homologation.xml"));
    TNFe& n = doc();
    // Two spaces rather than an empty text: a blank QR code must count as missing.
    n.infNFeSupl.qrCode = QStringLiteral("  ");
    // The expected address comes from the component itself, so the test proves that the printout
    // agrees with GetURLQRCode, not that the address is well formed.
    const QString calculado = nfe->GetURLQRCode(n.Ide.cUF, n.Ide.tpAmb, ApenasDigitos(n.infNFe.ID), n.Dest.CNPJCPF, n.Ide.dEmi,
                                                n.Total.ICMSTot.vNF, n.Total.ICMSTot.vICMS, n.signature.DigestValue,
                                                n.infNFe.Versao());
    // Otherwise an empty address would leave nothing but the byte order mark to compare with.
    ASSERT_FALSE(calculado.isEmpty());
    danfe->ImprimirDANFEPDF();
    EXPECT_EQ(qrDoPdf(danfe->ArquivoPDF(), path()), QByteArray("\xEF\xBB\xBF") + calculado.toUtf8());
    // The homologation notice, once, in the fiscal message area.
    const QString texto = textoDoPdf(danfe->ArquivoPDF()).simplified();
    // simplified() has turned line breaks and runs of spaces into single spaces, so the notice is
    // found even where it wraps on the narrow paper.
    EXPECT_TRUE(texto.contains(QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"))) << texto.toStdString();
    EXPECT_EQ(texto.count(QStringLiteral("HOMOLOGAÇÃO")), 1) << texto.toStdString();
}

TEST_F(DanfeTest, ObjetosDoModeloMostradosOuEscondidos) {
    carregar(QStringLiteral("nfce-4.00-production.xml"));
    Report* r = danfe->PreparedReport();
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->findComponent(QStringLiteral("ReportTitle1"))->visible());  // no logo
    EXPECT_TRUE(r->findComponent(QStringLiteral("Memo25"))->visible());  // the protocol
    EXPECT_TRUE(r->findComponent(QStringLiteral("ValorTributos"))->visible());
    EXPECT_FALSE(r->findComponent(QStringLiteral("ChildContingenciaCabecalho"))->visible());
    EXPECT_FALSE(r->findObject(QStringLiteral("ImgQrCode"))->bitmap.isNull());
    // Two independent changes share one new preparation: contingency shows both of its bands, and
    // a zero tax total hides the taxes line.
    doc().Ide.tpEmis = teOffLine;
    doc().Total.ICMSTot.vTotTrib = Currency();
    r = danfe->PreparedReport();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->findComponent(QStringLiteral("ChildContingenciaCabecalho"))->visible());
    EXPECT_TRUE(r->findComponent(QStringLiteral("ChildContingenciaIdentificacao"))->visible());
    EXPECT_FALSE(r->findComponent(QStringLiteral("ValorTributos"))->visible());
}

TEST_F(DanfeTest, DoisDocumentosNumSoRelatorioEMargens) {
    carregar(QStringLiteral("nfce-4.00-production.xml"));
    Report* r = danfe->PreparedReport();
    ASSERT_NE(r, nullptr);
    // Measured rather than written as a number, so the doubling checked below holds however many
    // pages one receipt takes.
    const size_t paginasDeUm = r->preparedPages().size();
    const double topoDoModelo = r->preparedPages()[0].margins.top;
    EXPECT_DOUBLE_EQ(topoDoModelo, 3);  // model 65 keeps the template's margins
    carregar(QStringLiteral("nfce-3.10-homologation.xml"));
    ASSERT_EQ(nfe->NotasFiscais().Count(), 2);
    r = danfe->PreparedReport();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->preparedPages().size(), 2 * paginasDeUm);
    danfe->ImprimirDANFEPDF();
    const QString texto = textoDoPdf(danfe->ArquivoPDF());
    EXPECT_TRUE(texto.contains(QStringLiteral("000.000.007")));
    EXPECT_TRUE(texto.contains(QStringLiteral("000.000.510")));
    // One file holds both documents and bears the key of the one loaded last, number 000000510.
    EXPECT_TRUE(danfe->ArquivoPDF().endsWith(QStringLiteral("41170410422724000187650010000005101000010235-nfe.pdf")));

    // Without this, page 0 would still belong to the first receipt and its 3 mm margin.
    nfe->NotasFiscais().Clear();
    carregar(QStringLiteral("nfe-4.00-unwrapped.xml"));
    r = danfe->PreparedReport();
    ASSERT_NE(r, nullptr);
    EXPECT_DOUBLE_EQ(r->preparedPages()[0].margins.top, 8);
    EXPECT_DOUBLE_EQ(r->preparedPages()[0].margins.right, 5.1);
}

TEST_F(DanfeTest, FalhasDeModeloEDeLigacao) {
    carregar(QStringLiteral("nfce-4.00-production.xml"));
    danfe->FastFile = QStringLiteral("   ");
    EXPECT_EQ(mensagemDe([&] { danfe->ImprimirDANFE(); }), QStringLiteral("Caminho do arquivo de impressão do DANFE não assinalado."));
    danfe->FastFile = path(QStringLiteral("falta.FR3"));
    EXPECT_EQ(mensagemDe([&] { danfe->ImprimirDANFE(); }),
              QStringLiteral("Caminho do arquivo de impressão do DANFE \"%1\" inválido.").arg(danfe->FastFile));
    // FastFile is filled in at this point, yet the error says that no path was given: events and
    // voidings do not fall back on the receipt's template.
    EXPECT_EQ(mensagemDe([&] { danfe->ImprimirEVENTO(); }), QStringLiteral("Caminho do arquivo de impressão do EVENTO não assinalado."));
    EXPECT_EQ(mensagemDe([&] { danfe->ImprimirINUTILIZACAO(); }),
              QStringLiteral("Caminho do arquivo de impressão de INUTILIZAÇÃO não assinalado."));
    EXPECT_EQ(mensagemDe([&] { danfe->ImprimirDANFECancelado(); }),
              QStringLiteral("ImprimirCancelado não implementado em: TTulkNFeDANFEFR"));

    // The template's text itself, without a link: a single document prints, the list cannot.
    QFile modelo(QStringLiteral(PDV_SOURCE_DIR "/resources/report/DANFeNFCe2.fr3"));
    ASSERT_TRUE(modelo.open(QIODevice::ReadOnly));
    // FastFile takes either a path or the template's content.
    danfe->FastFile = QString::fromUtf8(modelo.readAll());
    TTulkNFeDANFEFR solto;
    solto.FastFile = danfe->FastFile;
    solto.setPathPDF(path(QStringLiteral("solto")));
    EXPECT_EQ(mensagemDe([&] { solto.ImprimirDANFEPDF(); }), QStringLiteral("Propriedade TulkNFe não assinalada."));
    // The document is still owned by the list of nfe, so this print has to come before the list is
    // cleared below.
    solto.ImprimirDANFEPDF(&doc());
    EXPECT_TRUE(QFile::exists(solto.ArquivoPDF()));
    EXPECT_TRUE(solto.ArquivoPDF().startsWith(path(QStringLiteral("solto/"))));

    nfe->NotasFiscais().Clear();
    danfe->ImprimirDANFEPDF();  // nothing to print, nothing raised
    EXPECT_EQ(danfe->ArquivoPDF(), QString());
}

// A one-band template for the event and voiding printouts.
const QString kModeloSimples = QStringLiteral(R"({"format": "pdv-report/1", "variables": {"PossuiNFe": "'N'"},
  "pages": [{"name": "P", "width": 80, "height": 100, "bands": [{"type": "data", "name": "D", "height": 20, "objects": [
    {"type": "text", "name": "T", "left": 0, "top": 0, "width": 76, "height": 4,
     "text": "NFE [<PossuiNFe>] [Emitente.XNome]"}]}]}]})");

TEST_F(DanfeTest, EventoEInutilizacaoEmPdf) {
    danfe->FastFileEvento = kModeloSimples;
    // The template is already set, so the error can only be about the empty event list.
    EXPECT_EQ(mensagemDe([&] { danfe->ImprimirEVENTOPDF(); }), QStringLiteral("Evento não foi assinalado."));
    auto& e = nfe->EventoNFe().Evento.Add();
    // Between 110110 and the final 01 stands the access key of the document loaded below, the same
    // as in chNFe.
    e.InfEvento.id = QStringLiteral("id1101104117041042272400018765001000000007100001258801");
    e.InfEvento.chNFe = QStringLiteral("41170410422724000187650010000000071000012588");
    carregar(QStringLiteral("nfce-4.00-production.xml"));
    danfe->ImprimirEVENTOPDF();
    // The file name is the identifier without its two leading letters, plus a suffix for the kind
    // of printout; the voiding below follows the same rule.
    EXPECT_EQ(danfe->ArquivoPDF(), path(QStringLiteral("pdf/1101104117041042272400018765001000000007100001258801-procEventoNFe.pdf")));
    // The template itself sets PossuiNFe to 'N', so the "S" shows that the print replaced it on
    // finding the document. "Lumer" is the start of the issuer's name.
    EXPECT_TRUE(textoDoPdf(danfe->ArquivoPDF()).contains(QStringLiteral("NFE S Lumer")));
    EXPECT_EQ(ds("Eventos").recordCount(), 1);

    // With the list cleared, the voiding printout no longer reaches the freed document.
    nfe->NotasFiscais().Clear();
    danfe->FastFileInutilizacao = kModeloSimples;
    nfe->InutNFe().RetInutNFe.Id = QStringLiteral("ID41171042272400018765001000000010000000020");
    danfe->ImprimirINUTILIZACAOPDF();
    EXPECT_EQ(danfe->ArquivoPDF(), path(QStringLiteral("pdf/41171042272400018765001000000010000000020-procInutNFe.pdf")));
    EXPECT_TRUE(QFile::exists(danfe->ArquivoPDF()));
    EXPECT_EQ(dm().NFe, nullptr);
}

// The custom percentage exists only under ptPersonalizado. Leaving that mode resets 5 to 0, and a
// 5 set under another mode is ignored, so the mode has to be set before the value.
TEST_F(DanfeTest, PercentualDeTributos) {
    danfe->setTributosPercentual(ptPersonalizado);
    danfe->setTributosPercentualPersonalizado(5);
    EXPECT_DOUBLE_EQ(danfe->TributosPercentualPersonalizado(), 5);
    danfe->setTributosPercentual(ptValorNF);
    EXPECT_DOUBLE_EQ(danfe->TributosPercentualPersonalizado(), 0);
    danfe->setTributosPercentual(ptValorProdutos);
    danfe->setTributosPercentualPersonalizado(5);
    EXPECT_DOUBLE_EQ(danfe->TributosPercentualPersonalizado(), 0);
    EXPECT_EQ(danfe->DescricaoViaEstabelec, QStringLiteral("Via do Consumidor"));
}

}  // namespace
