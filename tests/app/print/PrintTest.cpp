// Printing an authorised NFC-e and its card vouchers: sales on the sale screen against the
// sandbox, printed on a PDF queue of the test's own.
#include "app/plugin/module/ModuleState.h"
#include "app/print/CardVouchers.h"
#include "app/print/PrintDANFE.h"
#include "platform/memtable/MemTable.h"
#include "printing/report/qt/ReportPreview.h"
#include "tests/app/screens/SaleFixture.h"
#include "tests/support/CupsServer.h"
#include "tests/support/PdfTools.h"

#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Positions in the ePagamento combo box, so they hold only while its items keep this order.
const int kCash = 0, kCredit = 1, kDebit = 2;

using testsupport::pdfQrCode;
using testsupport::pdfText;
using testsupport::runTool;

class PrintTest : public SaleFixture {
protected:
    // Puts danfePrinter and voucherPrinter behind the two print hooks and gives the test's own
    // bin/report the receipt layout. QFile::copy does not overwrite, so a layout already there
    // would fail the assertion.
    void SetUp() override {
        SaleFixture::SetUp();
        PrintDANFE = danfePrinter;
        PrintTEFVouchers = voucherPrinter;
        QDir().mkpath(path("bin/report"));
        ASSERT_TRUE(QFile::copy(PDV_SOURCE_DIR "/resources/report/DANFeNFCe2.fr3", path("bin/report/DANFeNFCe2.fr3")));
    }
    // The PDF queue, named as the NFC-e printer and the default printer; false when CUPS is missing.
    bool startCups() {
        cups = testsupport::programCupsServer(why);
        if (!cups) return false;
        // Output left by an earlier test would otherwise be counted by waitForFiles().
        cups->clearOutput();
        moduleState().nfcePrinter = testsupport::CupsServer::queueName();
        return true;
    }
    // A sale of 50,00 (two of the product at 25,00) closed and paid: first the card row of the
    // TEF (none when the amount is 0), then the rest in cash, through the keys.
    void sellAndPay(double cardAmount, int means = kCredit, const QString& product = "1001") {
        // Keeps a screen that is already open; a test that wants a fresh one for each sale deletes
        // the form first.
        if (!form) open();
        sell(product, "2", "25,00");
        closeWithoutIdentifying();
        if (cardAmount > 0) {
            form->ePagamento->setCurrentIndex(means);
            form->eBandeira->setCurrentIndex(1);
            // Enters the card row directly, without the keys: NSU 998877, acquirer REDECARD, 3
            // instalments. The vouchers are later searched for these same values.
            form->AddPayment("998877", "REDECARD", 3, cardAmount);
        }
        form->ePagamento->setFocus();
        form->ePagamento->setCurrentIndex(kCash);
        key(Qt::Key_Return);
        // Return must have moved the focus to the amount; otherwise the digits typed next would
        // land in another field.
        ASSERT_EQ(QApplication::focusWidget(), form->eValor);
        form->eValor->selectAll();
        // The cash row covers what the card left: 20 after a card payment of 30, the whole 50 when
        // there was none.
        type(QString::number(50 - cardAmount));
        key(Qt::Key_Return);
        prompter.verify();
        // A failed ASSERT returns from this helper only, and the calling test goes on to its own
        // checks.
        ASSERT_TRUE(form->NFCeIssued());
    }
    // Finds the stored XML of a note by its number: the table gives the access key, and the key
    // names the file, at whatever depth below data/dfe/xml it lies. Gives an empty string when no
    // such file exists.
    QString demoXml(int number) {
        const std::string key = query("SELECT key FROM nfce WHERE number = ?", {number}).at(0)["key"].get<std::string>();
        QDirIterator it(path("data/dfe/xml"), {QString::fromStdString(key) + "-nfe.xml"}, QDir::Files, QDirIterator::Subdirectories);
        return it.hasNext() ? it.next() : QString();
    }

    // Null until startCups() succeeds; when it fails, why holds the reason that the skip messages
    // print.
    testsupport::CupsServer* cups = nullptr;
    QString why;
};

// Follows one sale of 50,00, with 30,00 on the card and 20,00 in cash, from payment to paper:
// three jobs, their order, their text, the waits between them and the state of the payment table
// afterwards.
TEST_F(PrintTest, ACardSaleWithIntegratedTEFPrintsTheReceiptAndBothVouchers) {
    if (!startCups()) GTEST_SKIP() << "CUPS test server unavailable: " << why.toStdString();
    moduleState().tef = "INTEGRADO";
    // Static so that the hook's lambda can use them without capturing anything. They outlive a
    // single run of the test, hence the clear() before use.
    static QStringList shown;
    static QPointer<TformPDV> screen;
    shown.clear();
    // Wraps the real voucher printer to read the display right after each message is shown, which
    // proves that the text reached the screen and not just the callback.
    PrintTEFVouchers = [](MemTable& payments, const std::function<void(const QString&)>& show) {
        nfceprint::PrintCardVouchers(payments, [&](const QString& text) {
            show(text);
            shown << screen->eDisplay->text();
        });
    };
    screen = &open();
    const QString flag = form->eBandeira->itemText(1);
    sellAndPay(30);

    // One receipt and two vouchers make three files.
    const QStringList files = cups->waitForFiles(3);
    ASSERT_EQ(files.size(), 3);
    // The receipt goes first, its QR code readable on the printed sheet; the two vouchers follow.
    QList<QByteArray> codes;
    for (const QString& f : files)
        if (const QByteArray code = pdfQrCode(f); !code.isEmpty()) codes << code;
    // The vouchers carry no QR code, so exactly one code is expected over all three files, equal
    // to the one in the XML of the note just issued.
    EXPECT_EQ(codes, QList<QByteArray>{testsupport::danfeQrCodeOf(readFile("bin/TempData/nfce.xml"))});
    const QStringList jobs = cups->spooledDocuments();
    ASSERT_EQ(jobs.size(), 3);
    EXPECT_TRUE(pdfText(jobs[0]).contains("ARROZ TIPO 1 5KG"));
    const QMap<QString, QString> vouchers{{"VIA DO CLIENTE", pdfText(jobs[1])}, {"VIA DO ESTABELECIMENTO", pdfText(jobs[2])}};

    // The store's copy waits 3 s more than the customer's, which waits 5 s after the receipt.
    const QMap<QString, QString> printedAt{{"VIA DO CLIENTE", "10/03/2026 12:00:05"},
                                           {"VIA DO ESTABELECIMENTO", "10/03/2026 12:00:08"}};
    for (auto it = vouchers.cbegin(); it != vouchers.cend(); ++it) {
        const QString& text = it.value();
        for (const QString& line : {QString("COMPROVANTE NÃO FISCAL VINCULADO"), QString("TEF CRÉDITO/DÉBITO"), it.key(),
                                    printedAt[it.key()], QString("Número da NFC-e: 121"), QString("Parcela(s): 3"),
                                    "REDECARD : " + flag, QString("NSU: 998877"), QString("Valor: R$ 30,00")})
            EXPECT_TRUE(text.contains(line)) << it.key().toStdString() << ": " << line.toStdString() << "\n" << text.toStdString();
        // Only the card row may appear on a voucher: one NSU, and no trace of the 20,00 paid in
        // cash.
        EXPECT_EQ(text.count("NSU:"), 1) << "the cash row has no block";
        EXPECT_FALSE(text.contains("20,00"));
    }
    // 5000 ms before the customer's copy plus 3000 ms before the store's, counted by the test's
    // clock.
    EXPECT_EQ(clock.sleptMsec(), 8000);
    EXPECT_EQ(shown, QStringList({"IMPRIMINDO COMPROVANTE DO TEF - VIA CLIENTE",
                                  "IMPRIMINDO COMPROVANTE DO TEF - VIA ESTABELECIMENTO"}));
    // Printing narrows the table to the card rows, so the filter must be gone and both rows, card
    // and cash, visible again.
    EXPECT_FALSE(form->tbPagamentos->filtered());
    EXPECT_EQ(form->tbPagamentos->recordCount(), 2);
}

TEST_F(PrintTest, CardSalesPrintNoVoucherUnlessTheTEFIsExactlyIntegrated) {
    if (!startCups()) GTEST_SKIP() << "CUPS test server unavailable: " << why.toStdString();
    // The second value differs from the accepted one only in case, so it shows that the comparison
    // is case-sensitive.
    const struct { const char* tef; const char* product; } sales[] = {{"NÃO INTEGRADO", "1001"}, {"integrado", "1002"}};
    for (const auto& [tef, product] : sales) {
        moduleState().tef = QString::fromUtf8(tef);
        cups->clearOutput();
        // Deleting the form empties the pointer, which makes sellAndPay() open a new screen.
        delete form.data();  // a sale of its own screen each
        sellAndPay(30, kDebit, product);
        ASSERT_EQ(cups->waitForFiles(1).size(), 1) << tef;
        const QStringList jobs = cups->spooledDocuments();
        ASSERT_EQ(jobs.size(), 1) << tef;
        EXPECT_FALSE(pdfText(jobs[0]).contains("COMPROVANTE NÃO FISCAL VINCULADO")) << tef;
    }
    // No waiting at all: the pauses belong to the vouchers, not to the receipt.
    EXPECT_EQ(clock.sleptMsec(), 0);
}

TEST_F(PrintTest, WithoutAPrinterTheReceiptIsPreviewed) {
    moduleState().nfcePrinter.clear();
    int pages = 0;
    // Has to be registered before the sale, because the preview is modal and holds up sellAndPay()
    // until its close button is clicked.
    onNextModal<ReportPreview>([&](ReportPreview& preview) {
        pages = preview.pageCount();
        preview.findChild<QPushButton*>("btFechar")->click();
    });
    sellAndPay(0);
    // The count starts at 0, so a preview that never opened fails here too.
    EXPECT_EQ(pages, 1);
}

TEST_F(PrintTest, TheReceiptCarriesTheTenantsLogo) {
    if (!startCups()) GTEST_SKIP() << "CUPS test server unavailable: " << why.toStdString();
    QImage logo(120, 48, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    // The logo is found by the tenant's name: lojademo gets a bitmap, outraloja has none.
    ASSERT_TRUE(logo.save(path("bin/report/lojademo.bmp"), "BMP"));
    const QString xml = demoXml(118);
    ASSERT_FALSE(xml.isEmpty());
    for (const char* tenant : {"lojademo", "outraloja"}) {
        cups->clearOutput();
        nfceprint::PrintDANFE(xml, testsupport::CupsServer::queueName(), tenant);
        const QStringList files = cups->waitForFiles(1);
        ASSERT_EQ(files.size(), 1);
        // The QR code, and the logo when the tenant has one.
        const int images = QString::fromUtf8(runTool("pdfimages", {"-list", files[0]})).split('\n').filter(QRegularExpression("^\\s+\\d+\\s+\\d+\\s")).size();
        // The pattern keeps the rows that begin with two numbers, leaving out the headings of
        // pdfimages. That gives 2 for lojademo and 1 for outraloja.
        EXPECT_EQ(images, QString(tenant) == "lojademo" ? 2 : 1) << tenant;
        QFile source(xml);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        EXPECT_EQ(pdfQrCode(files[0]), testsupport::danfeQrCodeOf(source.readAll()));
    }
}

// Stops the printing between the two copies with an exception and checks that the caller's table
// comes back unfiltered, with all its rows.
TEST_F(PrintTest, AFailingVoucherLeavesThePaymentTableWhole) {
    if (!startCups()) GTEST_SKIP() << "CUPS test server unavailable: " << why.toStdString();
    MemTable t;
    t.addField("Nome", FieldType::String, 30);
    t.addField("Bandeira", FieldType::String, 30);
    t.addField("Valor", FieldType::Float);
    t.addField("Autorizacao", FieldType::String, 20);
    t.addField("Parcelas", FieldType::Integer);
    t.addField("Rede", FieldType::String, 20);
    t.addField("NumeroNFCE", FieldType::Integer);
    t.createDataSet();
    // One cash row, which must stay off the voucher, and two card rows with different
    // authorisations, so that each block can be told apart.
    const struct { const char* nome; const char* aut; double valor; } rows[] = {
        {"DINHEIRO", "", 5}, {"CARTÃO DE CRÉDITO", "111", 20}, {"CARTÃO DE DÉBITO", "222", 25.5}};
    for (const auto& r : rows) {
        t.append();
        t["Nome"].setString(QString::fromUtf8(r.nome));
        t["Autorizacao"].setString(r.aut);
        t["Valor"].setFloat(r.valor);
        t["NumeroNFCE"].setInteger(7);
        t.post();
    }
    int calls = 0;
    EXPECT_THROW(nfceprint::PrintCardVouchers(t,
                                              [&](const QString&) {
                                                  // The callback runs before each copy, so throwing on
                                                  // the second call lets the customer's copy out and
                                                  // stops the store's.
                                                  if (++calls == 2) throw Exception("papel acabou");
                                              }),
                 Exception);
    // The filter has to be lifted on the way out of the exception as well, or the cash row would
    // stay hidden.
    EXPECT_FALSE(t.filtered());
    EXPECT_EQ(t.recordCount(), 3);
    // The customer's copy went out with one block per card row.
    const QStringList files = cups->waitForFiles(1);
    ASSERT_EQ(files.size(), 1);
    const QString text = pdfText(cups->spooledDocuments().value(0));
    // Two card rows give two blocks on the same copy; the amount 25.5 is printed as 25,50.
    EXPECT_EQ(text.count("NSU:"), 2) << text.toStdString();
    for (const char* line : {"NSU: 111", "Valor: R$ 20,00", "NSU: 222", "Valor: R$ 25,50"})
        EXPECT_TRUE(text.contains(line)) << line;
}

}  // namespace
