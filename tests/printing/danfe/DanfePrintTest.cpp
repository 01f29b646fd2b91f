#include "tests/printing/danfe/DanfeFixture.h"

#include <QApplication>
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
    TNFe& n = doc();
    for (int i = 0; i < 80; ++i) {
        TDetCollectionItem& d = n.Det.Add();
        d.Prod.cProd = QString::number(100 + i);
        d.Prod.xProd = QStringLiteral("ITEM %1").arg(i + 1);
        d.Prod.uCom = QStringLiteral("UN");
        d.Prod.qCom = Currency::fromInt(1);
        d.Prod.vUnCom = 1;
        d.Prod.vProd = Currency::fromInt(1);
    }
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

}  // namespace
