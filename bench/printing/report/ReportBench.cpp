// Exporting an 80 mm receipt-like report with 10, 100 and 1,000 item rows (prepare + PDF).
#include <benchmark/benchmark.h>

#include "platform/memtable/MemTable.h"
#include "printing/report/Report.h"

namespace {

// The page is 80 mm wide with 2 mm margins, which leaves 76 mm; the item columns fill it exactly
// as 48 + 12 + 16. The names before the dots in the bracketed expressions must match the names
// given to addDataset, and those after them the table fields.
const char* kTemplate = R"({"format": "pdv-report/1", "pages": [{"width": 80, "height": 297, "endless": true,
  "margins": {"left": 2, "top": 2, "right": 2, "bottom": 2}, "bands": [
  {"type": "reportTitle", "name": "Titulo", "height": 12, "stretch": true, "objects": [
    {"type": "text", "name": "Nome", "left": 0, "top": 0, "width": 76, "height": 4, "text": "[Emitente.XNome]", "align": "center", "font": {"size": 9, "bold": true}},
    {"type": "text", "name": "End", "left": 0, "top": 4, "width": 76, "height": 4, "stretch": true, "text": "[Emitente.DADOS_ENDERECO]", "align": "center", "font": {"size": 7}}]},
  {"type": "data", "name": "Itens", "dataset": "DadosProdutos", "height": 3.5, "stretch": true, "objects": [
    {"type": "text", "name": "Desc", "left": 0, "top": 0, "width": 48, "height": 3.5, "stretch": true, "text": "[Line#] [DadosProdutos.CProd] [DadosProdutos.XProd]", "font": {"size": 7}},
    {"type": "text", "name": "Qtd", "left": 48, "top": 0, "width": 12, "height": 3.5, "text": "[FormatFloat('0.000', DadosProdutos.QCom)]", "align": "right", "font": {"size": 7}},
    {"type": "text", "name": "Valor", "left": 60, "top": 0, "width": 16, "height": 3.5, "text": "[FormatFloat('###,###,##0.00', DadosProdutos.VProd)]", "align": "right", "font": {"size": 7}}]},
  {"type": "summary", "name": "Total", "height": 5, "objects": [
    {"type": "text", "name": "TotalTxt", "left": 0, "top": 0, "width": 76, "height": 5, "text": "TOTAL [FormatFloat('R$ ###,##0.00', CalculoImposto.VNF)]", "align": "right", "font": {"size": 9, "bold": true}}]}
]}]})";

// Tables, template and dataset links are set up once, so the loop times only preparing and
// exporting.
void BM_ExportReceipt(benchmark::State& state) {
    const int rows = int(state.range(0));
    MemTable issuer, items, calc;
    issuer.addField("XNome", FieldType::String, 60);
    issuer.addField("DADOS_ENDERECO", FieldType::String, 1000);
    // Fields are declared before createDataSet; each row is then written as append, field values,
    // post.
    issuer.createDataSet();
    issuer.append();
    issuer["XNome"].setString("LOJA EXEMPLO LTDA");
    issuer["DADOS_ENDERECO"].setString("RUA DAS FLORES, 100 - CENTRO - SAO PAULO - SP\rCEP: 01000-000 Fone: (11) 3333-4444");
    issuer.post();
    items.addField("CProd", FieldType::String, 60);
    items.addField("XProd", FieldType::String, 120);
    items.addField("QCom", FieldType::Float);
    items.addField("VProd", FieldType::Float);
    items.createDataSet();
    for (int i = 0; i < rows; ++i) {
        items.append();
        // The codes have 13 digits, beyond a 32-bit int, so the sum is done in long long.
        items["CProd"].setString(QString::number(7891000000000LL + i));
        items["XProd"].setString(QStringLiteral("PRODUTO DE TESTE NUMERO %1 COM DESCRICAO LONGA").arg(i));
        items["QCom"].setFloat(1 + i % 3);
        // Amounts rise by 1 per row, from 10.5 up to 1009.5 at 1,000 rows, so the largest run also
        // formats amounts of four digits.
        items["VProd"].setFloat(10.5 + i);
        items.post();
    }
    calc.addField("VNF", FieldType::Float);
    calc.createDataSet();
    calc.append();
    // A fixed amount, independent of the rows, so the summary band costs the same at each size.
    calc["VNF"].setFloat(1234.5);
    calc.post();

    // Declared after the tables, whose addresses it receives, so it is destroyed before them.
    Report report;
    report.loadFromText(QString::fromUtf8(kTemplate));
    report.addDataset("Emitente", &issuer);
    report.addDataset("DadosProdutos", &items);
    report.addDataset("CalculoImposto", &calc);
    const PdfInfo info{"a", "b", "c", "d", "e", "f"};
    for (auto _ : state) {
        // pdfBytes exports what prepare laid out, so prepare comes first, and repeating it keeps
        // layout within the measured time.
        report.prepare();
        benchmark::DoNotOptimize(report.pdfBytes(info));
    }
    state.SetComplexityN(rows);
}
BENCHMARK(BM_ExportReceipt)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
