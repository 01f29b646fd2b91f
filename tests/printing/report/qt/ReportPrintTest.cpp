#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "printing/report/qt/ReportPreview.h"
#include "printing/report/qt/ReportPrinter.h"
#include "printing/report/qt/ReportProgressWindow.h"
#include "tests/printing/report/qt/ScriptedReportDialogs.h"
#include "tests/printing/report/PdfReading.h"
#include "tests/printing/report/ReportFixture.h"
#include "tests/support/CupsServer.h"
#include "tests/support/OpenerScreen.h"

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

// Width and height of the first page in millimetres.
QSizeF pageSizeOf(const QString& info) {
    const QRegularExpressionMatch m = QRegularExpression("Page size:\\s+([0-9.]+) x ([0-9.]+)").match(info);
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) * (25.4 / 72) : QSizeF();
}

int pagesOf(const QString& info) {
    const QRegularExpressionMatch m = QRegularExpression("Pages:\\s+(\\d+)").match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Nothing of a split roll is printed within its 2 mm margins on any sheet, where a sheet
// printer cannot print: every continuation sheet starts at the top margin, as the first does.
// The sheets are read as drawn: the printed PDF's fonts give pdftotext no glyph boxes.
void expectEverySheetWithinTheMargins(const QString& pdf, int sheets, double height, const QString& base) {
    for (int s = 1; s <= sheets; ++s) {
        const pdfreading::Box ink = pdfreading::inked(pdfreading::page203(pdf, base, s));
        EXPECT_GE(ink.top, 2 - 0.2) << "sheet " << s;
        EXPECT_LE(ink.top, 2 + 1.5) << "sheet " << s;  // a line's own leading at most
        EXPECT_LE(ink.bottom, height - 2 + 0.2) << "sheet " << s;
    }
}

TEST_F(CupsPrinting, PrintModesLayThePagesOnTheSheetsNamed) {
    // A receipt of 150 items is a roll of about 600 mm; `report` holds three short receipts.
    ReceiptData longData(150);
    Report roll;
    roll.loadFromFile(kReceipt);
    longData.bind(roll);
    ASSERT_TRUE(roll.prepare());
    ASSERT_GT(roll.preparedPages()[0].height, 2 * 297);
    ASSERT_LT(roll.preparedPages()[0].height, 3 * 210);
    ASSERT_TRUE(report.prepare(true));
    ASSERT_TRUE(report.prepare(true));
    ASSERT_LT(report.preparedPages()[0].height, 297 / 2.0);
    struct Case { TfrxPrintMode mode; int sheet; const Report* report; int pages; double width, height; };
    const double rollHeight = roll.preparedPages()[0].height;
    const Case cases[] = {
        {pmDefault, 9, &roll, 1, 80, rollHeight},  // as it is: the sheet unused
        {pmSplit, 9, &roll, 3, 210, 297},
        {pmSplit, 11, &roll, 3, 148, 210},
        {pmScale, 9, &report, 3, 210, 297},
        {pmJoin, 9, &report, 1, 210, 297},  // two across, two rows down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("modo %1 folha %2").arg(int(c.mode)).arg(c.sheet).toStdString());
        server->clearOutput();
        PrintOptions o;
        o.printerName = testsupport::CupsServer::queueName();
        o.printMode = c.mode;
        o.printOnSheet = c.sheet;
        ASSERT_TRUE(printReport(*c.report, o));
        const QStringList files = server->waitForFiles(1);
        ASSERT_EQ(files.size(), 1);
        const QString info = run("pdfinfo", {files[0]});
        EXPECT_EQ(pagesOf(info), c.pages) << info.toStdString();
        EXPECT_NEAR(pageSizeOf(info).width(), c.width, 1);
        EXPECT_NEAR(pageSizeOf(info).height(), c.height, 1);
        if (c.mode == pmSplit) expectEverySheetWithinTheMargins(files[0], c.pages, c.height, server->outputDir() + "/corte");
    }
    // The scaled receipts still carry their QR codes, readable at 203 dpi.
    const QString prefix = server->outputDir() + "/folha";
    server->clearOutput();
    PrintOptions o;
    o.printerName = testsupport::CupsServer::queueName();
    o.printMode = pmScale;
    o.printOnSheet = 9;
    ASSERT_TRUE(printReport(report, o));
    const QStringList files = server->waitForFiles(1);
    ASSERT_EQ(files.size(), 1);
    run("pdftoppm", {"-r", "203", "-png", "-f", "1", "-l", "1", files[0], prefix});
    EXPECT_EQ(decodeQr(prefix + "-1.png"), "NA FILA");

    o.printMode = pmSplit;
    o.printOnSheet = 77;
    EXPECT_THROW(printReport(roll, o), EReportError);
}

TEST_F(CupsPrinting, PagesOfTwoLengthsPrintAtTheirOwnLengthInCollatedCopies) {
    // A receipt of 20 items, then one of 150: a job is printed on the paper of its last page,
    // so each length goes as a job of its own, and two copies come out short, long, short, long.
    ReceiptData shortData(20), longData(150);
    shortData.bind(report);
    ASSERT_TRUE(report.prepare());
    longData.bind(report);
    ASSERT_TRUE(report.prepare(true));
    ASSERT_EQ(report.preparedPages().size(), 2u);
    const double shortHeight = report.preparedPages()[0].height, longHeight = report.preparedPages()[1].height;
    ASSERT_GT(longHeight, 3 * shortHeight);
    PrintOptions o;
    o.printerName = testsupport::CupsServer::queueName();
    o.copies = 2;
    ASSERT_TRUE(printReport(report, o));
    const QStringList files = server->waitForFiles(4);
    ASSERT_EQ(files.size(), 4);
    std::vector<double> sent, printed;
    for (const QString& job : server->spooledDocuments()) sent.push_back(pageSizeOf(run("pdfinfo", {job})).height());
    ASSERT_EQ(sent.size(), 4u);
    for (size_t i = 0; i < sent.size(); ++i) EXPECT_NEAR(sent[i], i % 2 ? longHeight : shortHeight, 0.5) << "job " << i + 1;
    for (const QString& f : files) {
        const QString info = run("pdfinfo", {f});
        EXPECT_EQ(pagesOf(info), 1);
        printed.push_back(pageSizeOf(info).height());
    }
    std::sort(printed.begin(), printed.end());
    for (size_t i = 0; i < printed.size(); ++i) EXPECT_NEAR(printed[i], i < 2 ? shortHeight : longHeight, 1) << "sheet " << i + 1;
}

// A receipt of one item is shorter than the roll is wide: it is no sheet turned across, and
// goes to the printer as it was drawn, the roll's width across (sent turned, a printer puts
// the roll's width along the page and prints the receipt sideways).
TEST_F(CupsPrinting, AReceiptShorterThanItsRollIsWideIsNotTurned) {
    ReceiptData one(1);
    one.bind(report);
    ASSERT_TRUE(report.prepare());
    const PreparedPage& page = report.preparedPages()[0];
    ASSERT_LT(page.height, page.width);
    PrintOptions o;
    o.printerName = testsupport::CupsServer::queueName();
    ASSERT_TRUE(printReport(report, o));
    const QStringList files = server->waitForFiles(1);
    ASSERT_EQ(files.size(), 1);
    const QStringList sent = server->spooledDocuments();
    ASSERT_EQ(sent.size(), 1);
    const QString info = run("pdfinfo", {sent[0]});
    EXPECT_NEAR(pageSizeOf(info).width(), page.width, 1) << info.toStdString();
    EXPECT_NEAR(pageSizeOf(info).height(), page.height, 1) << info.toStdString();
    const QString printed = run("pdfinfo", {files[0]});
    EXPECT_NEAR(pageSizeOf(printed).width(), page.width, 1) << printed.toStdString();
}

TEST_F(CupsPrinting, StoppedPrintIsReportedAndPrintsNoFurtherPage) {
    ASSERT_TRUE(report.prepare(true));
    ASSERT_TRUE(report.prepare(true));
    auto window = std::make_shared<ReportProgressWindow>();
    // The operator presses "Cancelar" as the page given comes up.
    struct Pressing : ReportProgress {
        ReportProgressWindow* w;
        int at;
        bool step(ReportStage s, int page, int total) override {
            if (page == at) w->findChild<QPushButton*>("btCancelar")->click();
            return w->step(s, page, total);
        }
        void finish() override { w->finish(); }
    };
    auto pressing = std::make_shared<Pressing>();
    pressing->w = window.get();
    report.progress = pressing;
    PrintOptions o;
    o.printerName = testsupport::CupsServer::queueName();
    for (int at : {1, 2}) {
        SCOPED_TRACE(at);
        server->clearOutput();
        pressing->at = at;
        try {
            printReport(report, o);
            ADD_FAILURE() << "printed";
        } catch (const EReportCancelled& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8("Impressão cancelada pelo usuário"));
        }
        EXPECT_EQ(window->statusText(), QStringLiteral("Imprimindo página %1 de 3").arg(at));
        EXPECT_FALSE(window->isVisible());
        if (at == 1) {
            EXPECT_TRUE(server->spooledDocuments().isEmpty());  // stopped before the job began
            continue;
        }
        const QStringList files = server->waitForFiles(1);
        ASSERT_EQ(files.size(), 1);
        EXPECT_EQ(pagesOf(run("pdfinfo", {files[0]})), at - 1);
    }
    // The window lets the next job print whole.
    server->clearOutput();
    report.progress = window;
    ASSERT_TRUE(printReport(report, o));
    const QStringList files = server->waitForFiles(1);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(pagesOf(run("pdfinfo", {files[0]})), 3);
}

TEST_F(CupsPrinting, PreviewPrintsOnThePrinterChosenWithTheReportsOptions) {
    ScriptedReportDialogs dialogs;
    PrintOptions options;
    options.printMode = pmScale;
    options.printOnSheet = 9;
    ReportPreview preview(report, nullptr, {}, options);
    dialogs.printer = PrintOptions{};
    dialogs.printer->printerName = testsupport::CupsServer::queueName();
    dialogs.printer->copies = 2;
    preview.findChild<QPushButton*>("btImprimir")->click();
    const QStringList files = server->waitForFiles(1);
    ASSERT_EQ(files.size(), 1);
    const QString info = run("pdfinfo", {files[0]});
    EXPECT_EQ(pagesOf(info), 2);
    EXPECT_NEAR(pageSizeOf(info).width(), 210, 0.5);
    EXPECT_NEAR(pageSizeOf(info).height(), 297, 0.5);
    // A print dialog given up on prints nothing.
    server->clearOutput();
    dialogs.printer.reset();
    preview.findChild<QPushButton*>("btImprimir")->click();
    EXPECT_TRUE(server->spooledDocuments().isEmpty());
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

// Without a window manager nothing activates the window below once the preview closes: the
// field that opened it has the keyboard again all the same.
TEST(ReportPreviewWindow, TheFieldThatOpenedItHasTheKeyboardAgain) {
    Report report;
    report.loadFromFile(kReceipt);
    ReceiptData data;
    data.bind(report);
    ASSERT_TRUE(report.prepare());
    testsupport::OpenerScreen screen;
    ASSERT_EQ(QApplication::focusWidget(), screen.opener);
    QTimer::singleShot(0, [] {
        if (auto* preview = qobject_cast<ReportPreview*>(QApplication::activeModalWidget()))
            preview->findChild<QPushButton*>("btFechar")->click();
    });
    showReportPreview(report, nullptr);
    EXPECT_TRUE(screen.hasTheKeyboardAgain());
}

}  // namespace
