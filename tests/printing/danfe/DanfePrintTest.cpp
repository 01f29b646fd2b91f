#include "tests/printing/danfe/DanfeFixture.h"

#include <QApplication>
#include <QCollator>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include "printing/report/qt/ReportPreview.h"
#include "printing/report/qt/ReportProgressWindow.h"
#include "tests/printing/report/PdfReading.h"
#include "tests/printing/report/qt/ScriptedReportDialogs.h"
#include "tests/support/CupsServer.h"
#include "tests/support/PdfTools.h"

namespace {

QString saida(const QString& programa, const QStringList& argumentos) {
    QProcess p;
    p.start(programa, argumentos);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Width and height of the first page in millimetres.
QSizeF tamanhoDaPagina(const QString& pdf) {
    const QRegularExpressionMatch m =
        QRegularExpression("Page size:\\s+([0-9.]+) x ([0-9.]+)").match(saida("pdfinfo", {pdf}));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) * (25.4 / 72) : QSizeF();
}

int paginas(const QString& pdf) {
    return QRegularExpression("Pages:\\s+(\\d+)").match(saida("pdfinfo", {pdf})).captured(1).toInt();
}

// Height in millimetres of a page of a PDF.
double alturaDaFolha(const QString& pdf, int pagina) {
    const QString n = QString::number(pagina);
    const QRegularExpressionMatch m =
        QRegularExpression("Page +\\d+ size:\\s+[0-9.]+ x ([0-9.]+)").match(saida("pdfinfo", {"-f", n, "-l", n, pdf}));
    return m.captured(1).toDouble() * 25.4 / 72;
}

// Whether a sheet drawn at 203 dpi is inked where the word stands.
bool tinta(const QImage& folha, const pdfreading::Word& w) {
    const double px = 203 / 25.4;
    int escuros = 0;
    for (int y = int(w.yMin * px); y <= int(w.yMax * px) && y < folha.height(); ++y)
        for (int x = int(w.xMin * px); x <= int(w.xMax * px) && x < folha.width(); ++x)
            if (qGray(folha.pixel(x, y)) < 128) ++escuros;
    return escuros >= 5;
}

// Adds `quantos` items of one real to the document.
void acrescentarItens(TNFe& n, int quantos) {
    for (int i = 0; i < quantos; ++i) {
        TDetCollectionItem& d = n.Det.Add();
        d.Prod.cProd = QString::number(100 + i);
        d.Prod.xProd = QStringLiteral("ITEM %1").arg(i + 1);
        d.Prod.uCom = QStringLiteral("UN");
        d.Prod.qCom = Currency::fromInt(1);
        d.Prod.vUnCom = 1;
        d.Prod.vProd = Currency::fromInt(1);
    }
}

// Presses "Cancelar" on the progress window as soon as it shows; returns what it read there.
QString* cancelarAoAparecer() {
    auto* lido = new QString;
    QTimer::singleShot(0, [lido] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* janela = qobject_cast<ReportProgressWindow*>(w); janela && janela->isVisible()) {
                *lido = janela->statusText();
                janela->findChild<QPushButton*>("btCancelar")->click();
            }
    });
    return lido;
}

TEST_F(DanfeTest, MostrarStatusMostraOProgressoQuePodeSerCancelado) {
    carregarFixture(QStringLiteral("nfce-4.00-bom.xml"));
    danfe->MostrarStatus = true;
    std::unique_ptr<QString> lido(cancelarAoAparecer());
    try {
        danfe->ImprimirDANFEPDF();
        FAIL() << "exportou";
    } catch (const EReportCancelled& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("Preparação do relatório cancelada pelo usuário"));
    }
    EXPECT_EQ(*lido, QString::fromUtf8("Preparando página 1"));
    EXPECT_TRUE(danfe->ArquivoPDF().isEmpty());
    EXPECT_FALSE(QDir(path("pdf")).exists() && !QDir(path("pdf")).isEmpty());

    // Without it no window shows and the file is written.
    danfe->MostrarStatus = false;
    lido.reset(cancelarAoAparecer());
    danfe->ImprimirDANFEPDF();
    QCoreApplication::processEvents();
    EXPECT_TRUE(lido->isEmpty());
    EXPECT_TRUE(QFile::exists(danfe->ArquivoPDF()));
}

// One scheduler per test program: the CUPS client library reads CUPS_SERVER once.
class DanfeImpressao : public DanfeTest {
protected:
    static void SetUpTestSuite() {
        servidor = new testsupport::CupsServer;
        motivo = servidor->start();
        if (motivo.isEmpty()) qputenv("CUPS_SERVER", servidor->address().toLatin1());
    }
    static void TearDownTestSuite() {
        delete servidor;
        servidor = nullptr;
    }
    void SetUp() override {
        if (!motivo.isEmpty()) GTEST_SKIP() << "CUPS test server unavailable: " << motivo.toStdString();
        DanfeTest::SetUp();
        carregarFixture(QStringLiteral("nfce-4.00-bom.xml"));
        danfe->MostrarStatus = false;
        danfe->Impressora = testsupport::CupsServer::queueName();
        servidor->clearOutput();
    }
    static inline testsupport::CupsServer* servidor = nullptr;
    static inline QString motivo;
};

TEST_F(DanfeImpressao, ModoEFolhaDeImpressaoChegamAImpressora) {
    struct Caso { TfrxPrintMode modo; int folha; bool previa; double largura, altura; };
    const Caso casos[] = {
        {pmDefault, 0, false, 80, 0},   // the roll as it is
        {pmScale, 9, false, 210, 297},  // the receipt scaled onto A4
        {pmSplit, 11, false, 148, 210},
        {pmScale, 9, true, 210, 297},   // printed from the preview
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QStringLiteral("modo %1 folha %2 prévia %3").arg(int(c.modo)).arg(c.folha).arg(c.previa).toStdString());
        servidor->clearOutput();
        danfe->PrintMode = c.modo;
        danfe->PrintOnSheet = c.folha;
        danfe->MostrarPreview = c.previa;
        reporttest::ScriptedReportDialogs dialogos;
        if (c.previa) {
            dialogos.printer = PrintOptions{};
            dialogos.printer->printerName = testsupport::CupsServer::queueName();
            QTimer::singleShot(0, [] {
                auto* previa = qobject_cast<ReportPreview*>(QApplication::activeModalWidget());
                ASSERT_NE(previa, nullptr);
                previa->findChild<QPushButton*>("btImprimir")->click();
                previa->findChild<QPushButton*>("btFechar")->click();
            });
        }
        danfe->ImprimirDANFE();
        const QStringList arquivos = servidor->waitForFiles(1);
        ASSERT_EQ(arquivos.size(), 1);
        const QSizeF tamanho = tamanhoDaPagina(arquivos[0]);
        EXPECT_NEAR(tamanho.width(), c.largura, 1);
        if (c.altura > 0) {
            EXPECT_NEAR(tamanho.height(), c.altura, 1);
        }
    }
}

TEST_F(DanfeImpressao, RecibosLongosEmFolhasComAsMargensDoModelo) {
    // 80 more items make a roll of some 600 mm; every sheet keeps the template's margins
    // (3 mm above, 5 mm below), where a sheet printer cannot print.
    acrescentarItens(doc(), 80);
    danfe->Detalhado = true;
    // Split over sheets, joined (a roll longer than a sheet is split) or scaled onto one.
    const struct { TfrxPrintMode modo; int folha; double altura; int folhas; } casos[] = {
        {pmSplit, 9, 297, 2}, {pmSplit, 11, 210, 2}, {pmJoin, 11, 210, 2}, {pmScale, 9, 297, 1}, {pmScale, 11, 210, 1}};
    for (const auto& c : casos) {
        SCOPED_TRACE(QStringLiteral("modo %1 folha %2").arg(int(c.modo)).arg(c.folha).toStdString());
        servidor->clearOutput();
        danfe->PrintMode = c.modo;
        danfe->PrintOnSheet = c.folha;
        danfe->ImprimirDANFE();
        const QStringList arquivos = servidor->waitForFiles(1);
        ASSERT_EQ(arquivos.size(), 1);
        const QRegularExpressionMatch m = QRegularExpression("Pages:\\s+(\\d+)").match(saida("pdfinfo", {arquivos[0]}));
        const int folhas = m.captured(1).toInt();
        ASSERT_GE(folhas, c.folhas);
        for (int f = 1; f <= folhas; ++f) {
            const pdfreading::Box tinta = pdfreading::inked(pdfreading::page203(arquivos[0], path(QStringLiteral("folha")), f));
            EXPECT_GE(tinta.top, 3 - 0.2) << "folha " << f;
            EXPECT_LE(tinta.top, 3 + 1.5) << "folha " << f;
            EXPECT_LE(tinta.bottom, c.altura - 5 + 0.2) << "folha " << f;
        }
    }
}

TEST_F(DanfeImpressao, CadaReciboSaiInteiroNoComprimentoDoSeuPapel) {
    // Receipts of different lengths in one print, and one longer than the longest page (it goes
    // on over a second): every sheet that reaches the printer keeps its own length, so each
    // receipt has its header, its access key and its QR code on paper.
    danfe->Detalhado = true;
    const QByteArray qr = testsupport::danfeQrCodeOf([] {
        QFile f(QStringLiteral(PDV_SOURCE_DIR "/tests/fiscal/reader/documents/nfce-4.00-bom.xml"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }());
    ASSERT_FALSE(qr.isEmpty());
    const struct Caso { const char* nome; std::vector<int> itens; } casos[] = {
        {"longo e curto", {80, 0}},
        {"curto, longo e curto", {0, 80, 0}},
        {"acima do limite de uma página", {1000}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        servidor->clearOutput();
        nfe->NotasFiscais().Clear();
        for (int extra : c.itens) {
            carregarFixture(QStringLiteral("nfce-4.00-bom.xml"));
            acrescentarItens(doc(nfe->NotasFiscais().Count() - 1), extra);
        }
        Report* relatorio = danfe->PreparedReport();
        ASSERT_NE(relatorio, nullptr);
        std::vector<double> alturas;
        for (const PreparedPage& p : relatorio->preparedPages()) alturas.push_back(p.height);
        danfe->ImprimirDANFE();
        // Every sheet as it came out of the queue, beside the page that the job sent for it.
        std::vector<std::pair<QString, int>> folhas;
        int trabalhos = 0;  // one per run of pages of one length
        for (size_t i = 0; i < alturas.size(); ++i) trabalhos += i == 0 || std::abs(alturas[i] - alturas[i - 1]) > 0.01;
        QStringList arquivos = servidor->waitForFiles(trabalhos);
        QCollator ordem;  // named after their jobs, "job_9" before "job_10"
        ordem.setNumericMode(true);
        std::sort(arquivos.begin(), arquivos.end(), ordem);
        for (const QString& a : arquivos)
            for (int f = 1; f <= paginas(a); ++f) folhas.emplace_back(a, f);
        std::vector<pdfreading::Word> enviadas;
        int antes = 0;
        for (const QString& job : servidor->spooledDocuments()) {
            for (pdfreading::Word w : pdfreading::words(job)) {
                w.page += antes;
                enviadas.push_back(w);
            }
            antes += paginas(job);
        }
        ASSERT_EQ(folhas.size(), alturas.size()) << arquivos.join(' ').toStdString();
        ASSERT_EQ(antes, int(alturas.size()));
        int cabecalhos = 0, chaves = 0, codigos = 0;
        for (size_t i = 0; i < folhas.size(); ++i) {
            const auto& [arquivo, f] = folhas[i];
            EXPECT_NEAR(alturaDaFolha(arquivo, f), alturas[i], 1) << "folha " << i + 1;
            const QImage folha = pdfreading::page203(arquivo, path(QStringLiteral("folha%1").arg(i)), f);
            // The issuer's name heads a receipt, the key's last group ends it; the lowest word
            // of the page is on paper too.
            const pdfreading::Word* ultima = nullptr;
            for (const pdfreading::Word& w : enviadas) {
                if (w.page != int(i)) continue;
                if (!ultima || w.yMax > ultima->yMax) ultima = &w;
                if (!tinta(folha, w)) continue;
                if (w.text == QLatin1String("Lumer")) ++cabecalhos;
                if (w.text == QLatin1String("2599")) ++chaves;
            }
            EXPECT_TRUE(ultima && tinta(folha, *ultima)) << "folha " << i + 1 << ": " << (ultima ? ultima->text.toStdString() : "");
            if (testsupport::runTool("zbarimg", {"-q", "--raw", "-Sbinary", path(QStringLiteral("folha%1.png").arg(i))}).startsWith(qr))
                ++codigos;
        }
        const int recibos = int(c.itens.size());
        EXPECT_EQ(cabecalhos, recibos);
        EXPECT_EQ(chaves, recibos);
        EXPECT_EQ(codigos, recibos);
    }
}

}  // namespace
