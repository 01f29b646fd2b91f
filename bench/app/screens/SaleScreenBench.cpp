// Item entry on the sale screen against the sandbox over loopback: the whole entry of 200
// items by keys, and the screen's own work per item (receipt line and totals) after 0 to
// 5000 items already entered; the number reading of the amount fields.
#include "app/plugin/module/ModuleState.h"
#include "app/screens/FormSupport.h"
#include "app/screens/TformPDV.h"
#include "sandbox/TestPeer.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <benchmark/benchmark.h>

namespace {
struct Store {
    Store() : sb(dir.path().toStdString(), true, "2026-03-10T12:00:00") {
        ModuleState& m = moduleState();
        m.tenant = QStringLiteral("lojademo");
        m.hostDFe = QString::fromStdString(sb.address());
        m.port = sb.dfePort();
        m.tef = QStringLiteral("NÃO INTEGRADO");
        m.db = std::make_unique<TDB>(QString::fromStdString(sb.backendUrl()), QStringLiteral("admin"),
                                     QString::fromLatin1(sandbox::kDefaultPassword), QStringLiteral("Korvane"));
        m.resultSet = std::make_unique<TResultSet>();
        issuer.ID = 1;
        issuer.CorporateCode = QStringLiteral("12345678000195");
    }
    QTemporaryDir dir;
    sandbox::InProcessSandbox sb;
    TDFeIssuer issuer;
};

Store& store() {
    static Store s;
    return s;
}

std::unique_ptr<TformPDV> openScreen() {
    auto form = std::make_unique<TformPDV>(store().issuer);
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->show();
    QApplication::setActiveWindow(form.get());
    return form;
}

void sell(TformPDV& f, const QString& code) {
    f.eCodigo->setFocus();
    QTest::keyClicks(f.eCodigo, code);
    QTest::keyClick(f.eCodigo, Qt::Key_Return);   // look-up, to the quantity
    QTest::keyClick(f.eQuantidade, Qt::Key_Return);
    QTest::keyClick(f.ePreco, Qt::Key_Return);
    QTest::keyClick(f.eTotalItem, Qt::Key_Return);  // receipt line and totals
}

// 200 items typed, each looked up on the sandbox.
void BM_Enter200Items(benchmark::State& state) {
    const QStringList codes{"1001", "1002", "1003", "1004", "1005", "1006", "1007", "1008"};
    for (auto _ : state) {
        state.PauseTiming();
        auto form = openScreen();
        state.ResumeTiming();
        for (int i = 0; i < 200; ++i) sell(*form, codes[i % codes.size()]);
        state.PauseTiming();
        if (form->SaleProducts().size() != 200) state.SkipWithError("items missing");
        form.reset();
        state.ResumeTiming();
    }
    state.counters["per_item"] = benchmark::Counter(200.0 * state.iterations(), benchmark::Counter::kIsRate |
                                                                                    benchmark::Counter::kInvert);
}
BENCHMARK(BM_Enter200Items)->Unit(benchmark::kMillisecond)->Iterations(3);

// The screen's own work for one item, after `range(0)` items: no backend call.
void BM_AddItemAfter(benchmark::State& state) {
    auto form = openScreen();
    TDFeProduct p;
    p.Id = 1006;
    p.Name = QStringLiteral("DETERGENTE 500ML");
    p.Ammount = 2;
    p.Price = 3.29;
    for (int i = 0; i < state.range(0); ++i) form->AddItem(p);
    for (auto _ : state) form->AddItem(p);
}
BENCHMARK(BM_AddItemAfter)->Arg(0)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The amount fields' number reading, which runs at every key the operator types there:
// against Qt's own reading of the same text, the cost floor.
void BM_StrToFloat(benchmark::State& state) {
    const QString text = QStringLiteral("1234,56");
    for (auto _ : state) benchmark::DoNotOptimize(StrToFloat(text));
}
BENCHMARK(BM_StrToFloat)->Unit(benchmark::kNanosecond);

void BM_QLocaleToDouble(benchmark::State& state) {
    const QString text = QStringLiteral("1234.56");
    const QLocale c = QLocale::c();
    for (auto _ : state) benchmark::DoNotOptimize(c.toDouble(text));
}
BENCHMARK(BM_QLocaleToDouble)->Unit(benchmark::kNanosecond);
}  // namespace
