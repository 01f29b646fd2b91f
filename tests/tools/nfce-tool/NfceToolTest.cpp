/*
 * Runs the built nfce-tool as a child process and judges it by what a caller sees: exit code,
 * standard output, standard error and the PDFs it leaves. The tool is started through executar,
 * which gathers the results in a Saida. The tests of the danfe command then read the PDFs back
 * with pdftotext, pdftoppm, zbarimg and pdfimages, so these programs must be found on the PATH.
 * The printer test also starts a CUPS server, points the tool at it, and is skipped when that
 * server cannot start.
 */
#include "tests/support/CupsServer.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

namespace {

// What one run of the tool left behind; codigo stays -1 unless the process ended normally.
struct Saida {
    int codigo = -1;
    QStringList linhas;
    QString erro;
};

// Waits up to 30 seconds for the tool. A crash gives -1, so it cannot pass for the 1 or 2 that the
// error tests expect. With an empty cupsServer the child keeps whatever CUPS_SERVER the test's own
// environment has.
Saida executar(const QStringList& args, const QString& cupsServer = QString()) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A fixed zone keeps local times in the child independent of the machine that runs the tests.
    env.insert(QStringLiteral("TZ"), QStringLiteral("America/Sao_Paulo"));
    if (!cupsServer.isEmpty()) env.insert(QStringLiteral("CUPS_SERVER"), cupsServer);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PDV_NFCE_TOOL), args);
    p.waitForFinished(30000);
    Saida s;
    s.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Dropping empty parts keeps the final newline from counting as a line: "a\nb\n" gives 2
    // entries, not 3.
    s.linhas = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    s.erro = QString::fromUtf8(p.readAllStandardError());
    return s;
}

QString documento(const char* nome) { return testsupport::testDataPath(QStringLiteral("nfe/documents/") + nome); }

// The qrCode patterns of the public NF-e 4.00 schema (versions 1 and 2).
bool segueOEsquema(const QString& qr) {
    // Compiled once, on the first call. The first pattern takes version 1, with named parameters;
    // the other two take version 2, whose fields are split by bars. Digit 35 of the access key
    // chooses between those two: 1, 3 or 4 for the short form, 9 for the form that adds day, value
    // and digest. The key 35260412345678000195650010000001231123456789 has a 1 there, so only the
    // second pattern can match it.
    static const QRegularExpression kPadroes[] = {
        QRegularExpression(QStringLiteral(
            R"(^((HTTPS?|https?)://.*\?chNFe=[0-9]{44}&nVersao=100&tpAmb=[1-2](&cDest=([A-Za-z0-9.:+-/)(]{0}|[A-Za-z0-9.:+-/)(]{5,20})?)?&dhEmi=[A-Fa-f0-9]{50}&vNF=(0|0\.[0-9]{2}|[1-9]{1}[0-9]{0,12}(\.[0-9]{2})?)&vICMS=(0|0\.[0-9]{2}|[1-9]{1}[0-9]{0,12}(\.[0-9]{2})?)&digVal=[A-Fa-f0-9]{56}&cIdToken=[0-9]{6}&cHashQRCode=[A-Fa-f0-9]{40})$)")),
        QRegularExpression(QStringLiteral(
            R"(^((HTTPS?|https?)://.*\?p=([0-9]{34}(1|3|4)[0-9]{9})\|[2]\|[1-2]\|(0|[1-9]{1}([0-9]{1,5})?)\|[A-Fa-f0-9]{40})$)")),
        QRegularExpression(QStringLiteral(
            R"(^((HTTPS?|https?)://.*\?p=([0-9]{34}9[0-9]{9})\|[2]\|[1-2]\|([0]{1}[1-9]{1}|[1-2]{1}[0-9]{1}|[3]{1}[0-1]{1})\|(0|0\.[0-9]{2}|[1-9]{1}[0-9]{0,12}(\.[0-9]{2})?)\|[A-Fa-f0-9]{56}\|(0|[1-9]{1}([0-9]{1,5})?)\|[A-Fa-f0-9]{40})$)")),
    };
    for (const QRegularExpression& p : kPadroes)
        if (p.match(qr).hasMatch()) return true;
    return false;
}

// The patterns check the form of the hash, 40 hexadecimal digits, and not its value. Output is
// expected in a fixed order: the QR code text first, the consult URL second.
TEST(NfceToolTest, QrcodeGivesSchemaValidTextsAndConsultUrls) {
    for (const char* nome : {"nfce-3.10-homologation.xml", "nfce-4.00-production.xml", "nfe-4.00-unwrapped.xml"}) {
        SCOPED_TRACE(nome);
        const Saida s = executar({QStringLiteral("qrcode"), documento(nome), QStringLiteral("--csc"),
                                  QStringLiteral("SEU-CODIGO-CSC-CONTRIBUINTE-36-CARACTERES"), QStringLiteral("--idcsc"),
                                  QStringLiteral("1")});
        ASSERT_EQ(s.codigo, 0) << s.erro.toStdString();
        // Must be an ASSERT: it leaves the test before linhas[0] and linhas[1] are read from a
        // shorter list.
        ASSERT_EQ(s.linhas.size(), 2);
        EXPECT_TRUE(segueOEsquema(s.linhas[0])) << s.linhas[0].toStdString();
        EXPECT_TRUE(s.linhas[1].startsWith(QLatin1String("http"))) << s.linhas[1].toStdString();
    }
}

TEST(NfceToolTest, QrcodeOfTheVersion310DocumentRepeatsItsOwnParameters) {
    const Saida s = executar({QStringLiteral("qrcode"), documento("nfce-3.10-homologation.xml")});
    ASSERT_EQ(s.codigo, 0) << s.erro.toStdString();
    const QByteArray xml = testsupport::testDataFile(QStringLiteral("nfe/documents/nfce-3.10-homologation.xml"));
    // Cuts the document's own parameters from chNFe= up to, but without, cIdToken=. The identifier
    // and the hash behind it depend on the configured CSC, so they cannot be expected to repeat.
    const QString proprio = QString::fromUtf8(xml.mid(xml.indexOf("chNFe="), xml.indexOf("cIdToken=") - xml.indexOf("chNFe=")));
    // Were both markers absent, indexOf would give -1 twice and the slice would be empty; the
    // comparison below would then hold for an output without chNFe= too.
    ASSERT_FALSE(proprio.isEmpty());
    // value(0) gives an empty string when nothing was printed, so the checks fail instead of
    // reading past the list.
    const QString nosso = s.linhas.value(0);
    EXPECT_EQ(nosso.mid(nosso.indexOf(QLatin1String("chNFe="))).left(proprio.size()), proprio);
    // No identifier configured: six zeros.
    EXPECT_TRUE(nosso.contains(QLatin1String("&cIdToken=000000&cHashQRCode=")));
}

// Exit code 2 stands for a wrong command line, 1 for a well-formed call whose file cannot be
// processed.
TEST(NfceToolTest, ContingencyAndErrors) {
    const Saida s = executar({QStringLiteral("contingency"), documento("nfce-4.00-production.xml")});
    ASSERT_EQ(s.codigo, 0) << s.erro.toStdString();
    ASSERT_EQ(s.linhas.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{36}$")).match(s.linhas[0]).hasMatch());

    EXPECT_EQ(executar({QStringLiteral("contingency")}).codigo, 2);
    EXPECT_EQ(executar({QStringLiteral("qrcode"), QStringLiteral("--bogus")}).codigo, 2);
    const Saida falta = executar({QStringLiteral("qrcode"), QStringLiteral("/nonexistent/x.xml")});
    EXPECT_EQ(falta.codigo, 1);
    EXPECT_TRUE(falta.erro.contains(QLatin1String("Cannot open file")));
}

// The receipt tool, run on small fixtures of the repository.
const QString kTroco = QStringLiteral(PDV_SOURCE_DIR "/tests/printing/danfe/documents/nfce-troco.xml");
const QString kOffline = QStringLiteral(PDV_SOURCE_DIR "/tests/fiscal/reader/documents/nfce-4.00-offline.xml");

// The final "-" sends the text to standard output. If pdftotext cannot run, the result is empty
// and the callers' checks for expected words fail.
QString textoDoPdf(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Renders the page at 203 dpi into base.png, then decodes the QR code in that image. The PNG stays
// on disk, which a test that lists the folder must allow for.
QByteArray qrDoPdf(const QString& pdf, const QString& base) {
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("203"), QStringLiteral("-png"),
                                                   QStringLiteral("-singlefile"), pdf, base});
    QProcess z;
    // -Sbinary asks for the symbol's bytes unconverted, so that a leading byte order mark reaches
    // the comparison.
    z.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), QStringLiteral("-Sbinary"), base + QStringLiteral(".png")});
    z.waitForFinished(30000);
    QByteArray out = z.readAllStandardOutput();
    if (out.endsWith('\n')) out.chop(1);
    return out;
}

// pdfimages -list prints two heading lines before one line per image: 3 lines mean 1 image. No
// output at all gives -2, which matches no expected count.
int imagensDoPdf(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    p.waitForFinished(30000);
    return int(QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size()) - 2;
}

class NfceToolDanfe : public testsupport::TempDirTest {};

// The output path is not a folder, so the single file is written under exactly that name. The
// expected QR code bytes begin with the UTF-8 byte order mark EF BB BF, in front of the URL.
TEST_F(NfceToolDanfe, OneFileOnePdfAsTheModulePrintsIt) {
    const Saida s = executar({QStringLiteral("danfe"), kTroco, QStringLiteral("-o"), path(QStringLiteral("recibo.pdf"))});
    ASSERT_EQ(s.codigo, 0) << s.erro.toStdString();
    const QString texto = textoDoPdf(path(QStringLiteral("recibo.pdf")));
    for (const char* t : {"Paulista SA", "Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica", "Troco R$", "Via Consumidor",
                          "Todos os direitos reservados"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
    EXPECT_EQ(qrDoPdf(path(QStringLiteral("recibo.pdf")), path(QStringLiteral("pagina"))),
              QByteArray("\xEF\xBB\xBF") +
                  "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=35260412345678000195650010000001231123456789|2|1|1|"
                  "0123456789ABCDEF0123456789ABCDEF01234567");
    EXPECT_EQ(imagensDoPdf(path(QStringLiteral("recibo.pdf"))), 1);  // the QR code: no logo given
    // Drawing it again replaces it, and leaves nothing else beside it.
    ASSERT_EQ(executar({QStringLiteral("danfe"), kTroco, QStringLiteral("-o"), path(QStringLiteral("recibo.pdf"))}).codigo, 0);
    // QDir::Hidden matters here: the tool draws in a folder whose name starts with a dot, and one
    // left behind would be missed without it. pagina.png comes from qrDoPdf above, not from the
    // tool. The exact list also relies on the test's folder being empty at the start.
    EXPECT_EQ(QDir(path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("pagina.png"), QStringLiteral("recibo.pdf")}));
}

TEST_F(NfceToolDanfe, SeveralFilesOnePdfEachInTheFolderWithTheLogo) {
    QImage logo(120, 40, QImage::Format_RGB32);
    logo.fill(Qt::black);
    ASSERT_TRUE(logo.save(path(QStringLiteral("loja.bmp")), "BMP"));
    // Neither level of this path exists yet, so the tool has to create both.
    const QString pasta = path(QStringLiteral("pdfs/novos"));
    const Saida s = executar({QStringLiteral("danfe"), kTroco, kOffline, QStringLiteral("-o"), pasta, QStringLiteral("--logo"),
                              path(QStringLiteral("loja.bmp"))});
    ASSERT_EQ(s.codigo, 0) << s.erro.toStdString();
    // Only the last suffix is replaced: nfce-4.00-offline.xml keeps its inner dot and becomes
    // nfce-4.00-offline.pdf.
    EXPECT_EQ(QDir(pasta).entryList(QDir::Files), (QStringList{QStringLiteral("nfce-4.00-offline.pdf"), QStringLiteral("nfce-troco.pdf")}));
    EXPECT_TRUE(textoDoPdf(pasta + QStringLiteral("/nfce-troco.pdf")).contains(QStringLiteral("Paulista SA")));
    EXPECT_TRUE(textoDoPdf(pasta + QStringLiteral("/nfce-4.00-offline.pdf")).contains(QStringLiteral("EMITIDA EM CONTINGÊNCIA")));
    EXPECT_EQ(imagensDoPdf(pasta + QStringLiteral("/nfce-troco.pdf")), 2);  // logo and QR code
}

// The cases share one folder, but those that give -o each use an output name of their own, so the
// existence checks at the end can tell which case wrote what.
TEST_F(NfceToolDanfe, ErrorsNameTheFileAndWhy) {
    const QString falta = path(QStringLiteral("falta.xml"));
    writeFile(QStringLiteral("vazio.xml"), "<nada/>");
    writeFile(QStringLiteral("texto.bmp"), "no picture here");
    const QString texto = path(QStringLiteral("texto.bmp"));
    QImage imagem(120, 40, QImage::Format_RGB32);
    imagem.fill(Qt::black);
    ASSERT_TRUE(imagem.save(path(QStringLiteral("inteiro.bmp")), "BMP"));
    // A 120 x 40 picture saved as 24-bit BMP takes 54 bytes of headers plus 40 rows of 360 bytes,
    // 14454 in all. Without its last 100 bytes 14354 remain, the two numbers expected in the
    // message below. The headers stay whole, so only the missing pixel data gives the cut away.
    writeFile(QStringLiteral("cortado.bmp"), readFile(QStringLiteral("inteiro.bmp")).chopped(100));
    const QString cortado = path(QStringLiteral("cortado.bmp"));
    // One row per call: a label for the trace, the arguments after "danfe", the exit code and a
    // part of the message on standard error.
    const struct {
        const char* caso;
        QStringList args;
        int codigo;
        QString erro;
    } casos[] = {
        {"a missing file, the others still drawn", {kTroco, falta, QStringLiteral("-o"), path(QStringLiteral("saida"))}, 1,
         falta + QStringLiteral(": Cannot open file")},
        {"a file without documents", {path(QStringLiteral("vazio.xml")), QStringLiteral("-o"), path(QStringLiteral("v.pdf"))}, 1,
         path(QStringLiteral("vazio.xml")) + QStringLiteral(": no NF-e document in the file")},
        {"an unknown printer", {kTroco, QStringLiteral("--printer"), QStringLiteral("NAO_EXISTE")}, 1,
         kTroco + QStringLiteral(": Impressora \"NAO_EXISTE\" não encontrada")},
        {"a missing logo", {kTroco, QStringLiteral("-o"), path(QStringLiteral("l.pdf")), QStringLiteral("--logo"), falta}, 1,
         falta + QStringLiteral(": no such logo file")},
        {"a logo that is no picture", {kTroco, QStringLiteral("-o"), path(QStringLiteral("t.pdf")), QStringLiteral("--logo"), texto},
         1, texto + QStringLiteral(": the logo is no picture that can be read (")},
        {"a logo cut short", {kTroco, QStringLiteral("-o"), path(QStringLiteral("c.pdf")), QStringLiteral("--logo"), cortado}, 1,
         cortado + QStringLiteral(": the logo is no picture that can be read (the file ends after 14354 of its 14454 bytes)")},
        {"neither output nor printer", {kTroco}, 2, QStringLiteral("give either -o or --printer")},
        {"two files of the same name", {kTroco, kTroco, QStringLiteral("-o"), path(QStringLiteral("d"))}, 1,
         QStringLiteral("another file of the same name")},
        {"no file", {QStringLiteral("-o"), path(QStringLiteral("x.pdf"))}, 2, QStringLiteral("no file given")},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.caso);
        const Saida s = executar(QStringList{QStringLiteral("danfe")} + k.args);
        EXPECT_EQ(s.codigo, k.codigo);
        // A part is enough, because the tool puts its own name in front of the message; for the
        // text posing as a logo, the reason in brackets is left open.
        EXPECT_TRUE(s.erro.contains(k.erro)) << s.erro.toStdString();
    }
    // The failure of one file must not stop the others: this PDF comes from the first case, which
    // exits with 1 for its missing second file.
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("saida/nfce-troco.pdf"))));
    // No PDF may appear for a failed call. An input without documents raises before the target is
    // touched, and a bad logo stops the command before any drawing.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("v.pdf"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("t.pdf"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("c.pdf"))));
}

// Needs a working CUPS server. start() gives the reason it could not run, and an empty string
// means it is up.
TEST_F(NfceToolDanfe, PrinterPrintsThroughCups) {
    testsupport::CupsServer server;
    const QString why = server.start();
    if (!why.isEmpty()) GTEST_SKIP() << "CUPS test server unavailable: " << why.toStdString();
    const Saida s = executar({QStringLiteral("danfe"), kTroco, QStringLiteral("--printer"), testsupport::CupsServer::queueName()},
                             server.address());
    ASSERT_EQ(s.codigo, 0) << s.erro.toStdString();
    // The job passes through the server's queue, so the printed file may arrive after the tool has
    // exited and has to be waited for.
    const QStringList impressos = server.waitForFiles(1);
    ASSERT_EQ(impressos.size(), 1);
    // The printed sheet carries the document's QR code, readable at a receipt printer's 203 dpi.
    EXPECT_TRUE(qrDoPdf(impressos[0], path(QStringLiteral("folha")))
                    .endsWith("|2|1|1|0123456789ABCDEF0123456789ABCDEF01234567"));
}

}  // namespace
