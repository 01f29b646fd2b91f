#pragma once
#include <QProcess>
#include <QString>
#include <memory>

#include "platform/DateTime.h"
#include "platform/memtable/MemTable.h"
#include "printing/report/Report.h"
#include "tests/support/TempDir.h"

namespace reporttest {

// Output of a command-line tool (poppler, zbar) run on a file.
inline QString run(const QString& program, const QStringList& args, int* exitCode = nullptr) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    if (exitCode) *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The datasets of a small receipt.
struct ReceiptData {
    MemTable emitente, produtos, calculo;
    explicit ReceiptData(int items = 2) {
        emitente.addField("XNome", FieldType::String, 60);
        emitente.addField("DADOS_ENDERECO", FieldType::String, 1000);
        emitente.createDataSet();
        emitente.append();
        emitente["XNome"].setString("LOJA EXEMPLO LTDA");
        emitente["DADOS_ENDERECO"].setString("RUA A, 10\rCENTRO\nSÃO PAULO\r\nSP\n\rCEP 01000-000");
        emitente.post();
        produtos.addField("XProd", FieldType::String, 120);
        produtos.addField("vProd", FieldType::Float);
        produtos.createDataSet();
        for (int i = 0; i < items; ++i) {
            produtos.append();
            produtos["XProd"].setString(QStringLiteral("PRODUTO %1").arg(i + 1));
            produtos["vProd"].setFloat(1234.5 / items);
            produtos.post();
        }
        calculo.addField("VNF", FieldType::Float);
        calculo.createDataSet();
        calculo.append();
        calculo["VNF"].setFloat(1234.5);
        calculo.post();
    }
    void bind(Report& r) {
        r.addDataset("Emitente", &emitente);
        r.addDataset("DadosProdutos", &produtos);
        r.addDataset("CalculoImposto", &calculo);
    }
};

// The exact bytes of the QR code found in a picture file.
inline QByteArray decodeQr(const QString& file) {
    QProcess p;
    p.start("zbarimg", {"-q", "--raw", "-Sbinary", file});
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

QImage qrImage(const QByteArray& text);  // one pixel per module, quiet zone 1, 1-bit

// Receipts of the test template prepared one after the other, each with its own QR code, on a
// fixed clock (the PDF's creation date) and in a folder of the test's own.
class PreparedReceipts : public testsupport::TempDirTest {
protected:
    void prepareReceipts(const std::vector<QByteArray>& qrTexts) {
        TempDirTest::SetUp();
        setCurrentClock(&clock);
        report.loadFromFile(QStringLiteral(PDV_SOURCE_DIR "/tests/printing/report/receipt.fr3"));
        data.bind(report);
        for (size_t i = 0; i < qrTexts.size(); ++i) {
            report.findObject("ImgQrCode")->setBitmap(qrImage(qrTexts[i]));
            ASSERT_TRUE(report.prepare(i > 0));
        }
    }
    void TearDown() override { setCurrentClock(nullptr); }
    FakeClock clock{EncodeDateTime(2026, 4, 5, 14, 3, 9, 45)};
    const PdfInfo info{"Loja", "PDV", "PDV", "Cupom", "Cupom", "Cupom"};
    Report report;
    ReceiptData data;
};

}  // namespace reporttest
