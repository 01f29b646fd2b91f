// The DANFE NFC-e of 10, 100 and 1,000 items drawn to PDF as the module prints it (template
// loaded, datasets filled, report prepared, PDF written), beside a plain QPdfWriter page that
// draws the same lines, rules and QR image with QPainter.
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <benchmark/benchmark.h>
#include <memory>

#include "fiscal/component/TulkNFe.h"
#include "fiscal/component/TulkNFeNotasFiscais.h"
#include "fiscal/model/qznNFe.h"
#include "printing/danfe/TulkNFeDANFEFR.h"
#include "printing/report/FontMetrics.h"

namespace {

// The source directory is joined to the path at compile time, so the template must still exist
// there when the benchmark runs.
const QString kTemplate = QStringLiteral(PDV_SOURCE_DIR "/resources/report/DANFeNFCe2.fr3");

// A production NFC-e of n items, authorised, paid in cash.
void fill(TNFe& n, int items) {
    // The key repeats fields set below: 35 is cUF, 2604 the year and month of dEmi, then come the
    // CNPJ, modelo 65, serie 001 and nNF 000000123.
    n.infNFe.ID = QStringLiteral("NFe35260412345678000195650010000001231123456789");
    n.infNFe.SetVersao(4.00);
    n.Ide.cUF = 35;
    n.Ide.modelo = 65;
    n.Ide.serie = 1;
    n.Ide.nNF = 123;
    n.Ide.dEmi = EncodeDateTime(2026, 4, 10, 10, 15, 0, 0);
    n.Ide.tpAmb = taProducao;
    n.Ide.tpEmis = teNormal;
    n.Emit.CNPJCPF = QStringLiteral("12345678000195");
    n.Emit.xNome = QStringLiteral("COMERCIAL DE FERRAGENS PAULISTA LTDA");
    n.Emit.IE = QStringLiteral("111222333444");
    n.Emit.EnderEmit.xLgr = QStringLiteral("RUA DAS PALMEIRAS");
    n.Emit.EnderEmit.nro = QStringLiteral("250");
    n.Emit.EnderEmit.xBairro = QStringLiteral("VILA MARIANA");
    n.Emit.EnderEmit.xMun = QStringLiteral("São Paulo");
    n.Emit.EnderEmit.UF = QStringLiteral("SP");
    // The postal code is held as a number, so 04001-000 loses its leading zero; written with it,
    // the literal would be octal.
    n.Emit.EnderEmit.CEP = 4001000;
    n.Emit.EnderEmit.fone = QStringLiteral("1133334444");
    Currency total;
    for (int i = 0; i < items; ++i) {
        TProd& p = n.Det.Add().Prod;
        p.cProd = QString::number(1000 + i);
        p.cEAN = QStringLiteral("SEM GTIN");
        p.xProd = QStringLiteral("PRODUTO DE TESTE NUMERO %1 COM DESCRICAO LONGA").arg(i);
        p.uCom = p.uTrib = QStringLiteral("UN");
        // Quantities cycle through 1, 2 and 3, so line totals cycle through 10.50, 21.00 and
        // 31.50. Ten items hold 19 units and add up to 199.50.
        p.qCom = p.qTrib = Currency::fromInt(1 + i % 3);
        p.vUnCom = p.vUnTrib = 10.5;
        p.vProd = Currency::fromText(QString::number(10.5 * (1 + i % 3), 'f', 2)).value();
        total = total + p.vProd;
    }
    n.Total.ICMSTot.vProd = n.Total.ICMSTot.vNF = total;
    n.Total.ICMSTot.vTotTrib = Currency::fromInt(12);
    auto& pag = n.pag.Add();
    pag.tPag = fpDinheiro;
    // The single cash payment equals the note total, so nothing is left over as change.
    pag.vPag = total;
    n.infNFeSupl.qrCode = QStringLiteral(
        "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=35260412345678000195650010000001231123456789|2|1|1|"
        "0123456789ABCDEF0123456789ABCDEF01234567");
    n.infNFeSupl.urlChave = QStringLiteral("https://www.nfce.fazenda.sp.gov.br/consulta");
    n.procNFe.nProt = QStringLiteral("135260000123456");
    n.procNFe.dhRecbto = EncodeDateTime(2026, 4, 10, 10, 15, 3, 0);
    n.procNFe.cStat = 100;
}

// Keeps a filled note and the printer that reads it together. The printer is given the address of
// nfe, so nfe is declared first and destroyed last. The note is added after the two are linked, so
// its contents can only be read later, when the report is prepared.
struct Receipt {
    explicit Receipt(int items) {
        danfe.setTulkNFe(&nfe);
        danfe.FastFile = kTemplate;
        danfe.Sistema = QStringLiteral("Qarvo PDV");
        danfe.Detalhado = true;
        fill(nfe.NotasFiscais().Add().NFe(), items);
    }
    TTulkNFe nfe;
    TTulkNFeDANFEFR danfe;
};

const PdfInfo kInfo{"Qarvo PDV", "Qarvo PDV", "Qarvo PDV", "Nota Fiscal Eletrônica", "Nota Fiscal Eletrônica", "Nota Fiscal Eletrônica"};

// The note is built once outside the loop; PreparedReport is called inside it, so preparation is
// timed on every pass along with the PDF writing.
void BM_DanfePdf(benchmark::State& state) {
    Receipt r(int(state.range(0)));
    for (auto _ : state) {
        Report* report = r.danfe.PreparedReport();
        benchmark::DoNotOptimize(report->pdfBytes(kInfo));
    }
    // The item count is the N against which the linear fit requested at registration is made.
    state.SetComplexityN(state.range(0));
}

// The same prepared pages drawn by QPainter on a QPdfWriter, with nothing to lay out.
void BM_PlainQPdfWriterPage(benchmark::State& state) {
    Receipt r(int(state.range(0)));
    // Layout happens here, before timing starts. The vector is a local of this function, and every
    // pass draws the same pages from it.
    const std::vector<PreparedPage> pages = r.danfe.PreparedReport()->preparedPages();
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(600);
        // Page margins are zero because X and Y add the prepared page's own margins; otherwise
        // they would count twice.
        writer.setPageMargins(QMarginsF());
        // Device dots per millimetre: 600 / 25.4 is about 23.62. With a left margin of 2 mm, an
        // item at 48 mm lands at 50 * 23.62, about dot 1181.
        const double k = writer.resolution() / 25.4;
        QPainter painter;
        for (size_t i = 0; i < pages.size(); ++i) {
            const PreparedPage& p = pages[i];
            // The size must be set before the page starts: begin opens the first page and newPage
            // each later one, both with the size then in force.
            writer.setPageSize(QPageSize(QSizeF(p.width, p.height), QPageSize::Millimeter));
            if (i == 0) painter.begin(&writer);
            else writer.newPage();
            auto X = [&](double mm) { return (p.margins.left + mm) * k; };
            auto Y = [&](double mm) { return (p.margins.top + mm) * k; };
            for (const PreparedItem& it : p.items) {
                switch (it.kind) {
                case PreparedItem::Kind::Text: {
                    QFont f(standardFont(it.font).screenFamily);
                    f.setBold(it.font.bold);
                    // Points need no scaling by k, since the painter converts them with the
                    // writer's resolution: 9 pt at 600 dpi is 75 dots.
                    f.setPointSizeF(it.font.size);
                    painter.setFont(f);
                    // drawText at a point takes y as the baseline, so the line's baseline offset
                    // is added to the item's top.
                    for (const PreparedLine& l : it.lines) painter.drawText(QPointF(X(it.left + l.x), Y(it.top + l.baseline)), l.text);
                    break;
                }
                case PreparedItem::Kind::Picture:
                    painter.drawImage(QRectF(X(it.left), Y(it.top), it.width * k, it.height * k), it.image);
                    break;
                case PreparedItem::Kind::Line:
                case PreparedItem::Kind::Rect:
                    painter.drawLine(QPointF(X(it.left), Y(it.top)), QPointF(X(it.left + it.width), Y(it.top + it.height)));
                    break;
                }
            }
        }
        // Ending the painter finishes the document, so bytes holds the complete PDF before it is
        // handed to DoNotOptimize.
        painter.end();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_DanfePdf)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_PlainQPdfWriterPage)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

// A main of its own is needed because fonts and painting require a QGuiApplication, which must
// live until the last benchmark has run.
int main(int argc, char** argv) {
    // Set before the application is constructed, as that is when Qt picks its platform. The
    // benchmark then runs without a display, while a platform chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Initialize removes the flags it knows from argv, so whatever remains is reported as
    // unrecognised and ends the run with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
