#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

#include "printing/report/qt/ReportPreview.h"
#include "printing/report/qt/ReportPrinter.h"
#include "tests/printing/report/ReportFixture.h"
#include "tests/support/CupsServer.h"

using namespace reporttest;

namespace {

const QString kReceipt = QStringLiteral(PDV_TEST_DIR "/../receipt.fr3");

class CupsPrinting : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = testsupport::programCupsServer(why); }
    void SetUp() override {
        if (!why.isEmpty()) GTEST_SKIP() << "CUPS test server unavailable: " << why.toStdString();
        report.loadFromFile(kReceipt);
        data.bind(report);
        report.findObject("ImgQrCode")->setBitmap(qrImage("NA FILA"));
        ASSERT_TRUE(report.prepare());
        server->clearOutput();
    }
    static inline testsupport::CupsServer* server = nullptr;
    static inline QString why;
    Report report;
    ReceiptData data;
};

TEST_F(CupsPrinting, TwoCopiesSpoolTwoPagesOnTheNamedQueue) {
    PrintOptions o;
    o.printerName = testsupport::CupsServer::queueName();
    o.copies = 2;
    o.documentName = "cupom";
    ASSERT_TRUE(printReport(report, o));
    const QStringList files = server->waitForFiles(1);
    ASSERT_EQ(files.size(), 1);
    const QString info = run("pdfinfo", {files[0]});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2\\b"))) << info.toStdString();
    // Each spooled page carries the receipt's QR code, still readable at a receipt printer's 203 dpi.
    const QString prefix = server->outputDir() + "/sheet";
    run("pdftoppm", {"-r", "203", "-png", files[0], prefix});
    for (const char* page : {"-1.png", "-2.png"}) EXPECT_EQ(decodeQr(prefix + page), "NA FILA") << page;
    // The sheet keeps the report's 80 mm width.
    const QRegularExpressionMatch m = QRegularExpression("Page size:\\s+([0-9.]+) x").match(info);
    ASSERT_TRUE(m.hasMatch());
    EXPECT_NEAR(m.captured(1).toDouble(), 80 * 72 / 25.4, 2);
}

TEST_F(CupsPrinting, NoNameMeansTheDefaultPrinter) {
    ASSERT_TRUE(printReport(report, PrintOptions{}));
    const QStringList files = server->waitForFiles(1);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(run("pdfinfo", {files[0]}).contains(QRegularExpression("Pages:\\s+1\\b")));
}

TEST_F(CupsPrinting, UnknownPrinterRaises) {
    PrintOptions o;
    o.printerName = "IMPRESSORA_INEXISTENTE";
    try {
        printReport(report, o);
        FAIL() << "printed";
    } catch (const EReportError& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("Impressora \"IMPRESSORA_INEXISTENTE\" não encontrada"));
    }
}

TEST(ReportPreviewWindow, ShowsEveryPreparedPageWithoutEditing) {
    Report report;
    report.loadFromFile(kReceipt);
    ReceiptData data;
    data.bind(report);
    ASSERT_TRUE(report.prepare());
    ASSERT_TRUE(report.prepare(true));
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<ReportPreview*>(QApplication::activeModalWidget());
        ASSERT_NE(preview, nullptr);
        shown = true;
        EXPECT_EQ(preview->pageCount(), 2);
        preview->findChild<QPushButton*>("btZoomMais")->click();
        EXPECT_GT(preview->zoom(), 1.0);
        preview->findChild<QPushButton*>("btFechar")->click();
    });
    showReportPreview(report);
    EXPECT_TRUE(shown);
}

}  // namespace
