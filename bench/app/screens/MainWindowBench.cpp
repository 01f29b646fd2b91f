// The main window on a busy month (the sandbox's busy seed: 1,000 NFC-e a day) as an operator
// uses it: "Consultar" the month, again with the list shown, a filter by status and by
// salesperson, a click on a column title to sort, and the report (prepared only, and as the
// operator runs it, with the list sorted and a row selected).
#include "app/plugin/module/ModuleState.h"
#include "app/screens/DBGrid.h"
#include "app/screens/TFormPrincipal.h"
#include "platform/memtable/MemTable.h"
#include "printing/report/Report.h"
#include "printing/report/qt/ReportPreview.h"
#include "sandbox/TestPeer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

struct BusyStore {
    BusyStore() : sb(dir.path().toStdString(), sandbox::InProcessSandbox::Seed::Busy, "2027-01-31T20:00:00") {
        ModuleState& m = moduleState();
        m.tenant = QStringLiteral("lojademo");
        m.db = std::make_unique<TDB>(QString::fromStdString(sb.backendUrl()), QStringLiteral("admin"),
                                     QString::fromLatin1(sandbox::kDefaultPassword), QStringLiteral("Korvane"));
        m.resultSet = std::make_unique<TResultSet>();
        form.resize(1200, 800);
        form.PopulateIssuer();
        form.GetSalers();
        form.eDe->setDate(QDate(2027, 1, 1));
        form.eAte->setDate(QDate(2027, 1, 31));
        form.show();
    }
    void consult() {
        form.btConsultar->click();
        QApplication::processEvents();
    }
    QTemporaryDir dir;
    sandbox::InProcessSandbox sb;
    TFormPrincipal form;
};

BusyStore& store() {
    static BusyStore s;
    return s;
}

// The month, read and shown, with the list of the same month shown before.
void BM_ConsultarTheMonth(benchmark::State& state) {
    BusyStore& s = store();
    s.consult();
    for (auto _ : state) s.consult();
    state.counters["rows"] = s.form.tbNFCe->recordCount();
}
BENCHMARK(BM_ConsultarTheMonth)->Unit(benchmark::kMillisecond)->Iterations(3);

// One status box cleared and ticked again: two filters of the month's rows.
void BM_FilterByStatus(benchmark::State& state) {
    BusyStore& s = store();
    s.consult();
    for (auto _ : state) {
        s.form.eCanceladas->click();
        QApplication::processEvents();
        s.form.eCanceladas->click();
        QApplication::processEvents();
    }
    state.counters["rows"] = s.form.tbNFCe->recordCount();
}
BENCHMARK(BM_FilterByStatus)->Unit(benchmark::kMillisecond)->Iterations(5);

// A salesperson chosen, then "TODOS" again.
void BM_FilterBySalesperson(benchmark::State& state) {
    BusyStore& s = store();
    s.consult();
    for (auto _ : state) {
        s.form.eVendedor->setCurrentIndex(1);
        s.form.ApplyFilter();
        QApplication::processEvents();
        s.form.eVendedor->setCurrentIndex(0);
        s.form.ApplyFilter();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_FilterBySalesperson)->Unit(benchmark::kMillisecond)->Iterations(5);

// A click on a title sorts by its column; by "Cliente" (text) and "Valor" (number).
void BM_SortByTitle(benchmark::State& state) {
    BusyStore& s = store();
    s.consult();
    for (auto _ : state) {
        s.form.eGrade->horizontalHeader()->sectionClicked(4);
        QApplication::processEvents();
        s.form.eGrade->horizontalHeader()->sectionClicked(5);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_SortByTitle)->Unit(benchmark::kMillisecond)->Iterations(3);

// "Consultar" with the list sorted by a title: the rows come in another order than the one shown.
void BM_ConsultarSortedByValue(benchmark::State& state) {
    BusyStore& s = store();
    s.consult();
    s.form.eGrade->horizontalHeader()->sectionClicked(5);  // "Valor"
    for (auto _ : state) s.consult();
    s.form.tbNFCe->setIndexName(QStringLiteral("Sequencia"));
}
BENCHMARK(BM_ConsultarSortedByValue)->Unit(benchmark::kMillisecond)->Iterations(3);

// "Relatório" of 3 days and of the month, without its preview: the rows in the report's order, grouped and paged.
void BM_ReportOfTheMonth(benchmark::State& state) {
    BusyStore& s = store();
    s.form.eDe->setDate(QDate(2027, 1, 32 - int(state.range(0))));
    s.consult();
    s.form.eDe->setDate(QDate(2027, 1, 1));
    for (auto _ : state) {
        s.form.PrepareReport();
    }
    state.counters["pages"] = double(s.form.frxReport1->preparedPages().size());
}
BENCHMARK(BM_ReportOfTheMonth)->Arg(3)->Arg(31)->Unit(benchmark::kMillisecond)->Iterations(1);

// "Relatório" of the month from the list sorted by "Valor" with a row selected, its preview
// closed as soon as it shows: the time to the preview, and whether the same NFC-e is selected
// in the same order afterwards (kept = 1), so that the next "Cancelar" acts on it.
void BM_RelatorioOfTheMonth(benchmark::State& state) {
    BusyStore& s = store();
    s.consult();
    s.form.eGrade->horizontalHeader()->sectionClicked(5);  // "Valor"
    MemTable& t = *s.form.tbNFCe;
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* preview = qobject_cast<ReportPreview*>(QApplication::activeModalWidget())) preview->accept();
    });
    closer.start();
    bool kept = true;
    for (auto _ : state) {
        const int row = t.recordCount() / 3;
        s.form.eGrade->setCurrentIndex(s.form.gradeModel->index(row, 0));
        const int id = t.field(QStringLiteral("ID")).asInteger();
        s.form.Relatorio1->trigger();
        QApplication::processEvents();
        kept = kept && t.field(QStringLiteral("ID")).asInteger() == id && t.indexFieldNames() == QStringLiteral("Valor") &&
               s.form.eGrade->currentIndex().row() == row;
    }
    closer.stop();
    state.counters["kept"] = kept;
    state.counters["pages"] = double(s.form.frxReport1->preparedPages().size());
    t.setIndexName(QStringLiteral("Sequencia"));
}
BENCHMARK(BM_RelatorioOfTheMonth)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
