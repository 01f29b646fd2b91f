// Loading the main window's list of NFC-e as "Consultar" does (append, set the fields, post)
// into a MemTable shown by a DBGrid, against plain Qt: a QStandardItemModel in a QTableView
// filled with the same rows. 3,000 rows are a busy day, 30,000 a busy month.
#include "app/screens/DBGrid.h"
#include "platform/DateTime.h"
#include "platform/memtable/MemTable.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QTableView>
#include <benchmark/benchmark.h>

namespace {

// The rows are filled by position, so the member order must match the initialiser in rows().
// Swapping two QString members would still compile and put values in the wrong columns.
struct Row {
    int id, number;
    QString key, operation;
    TDateTime date;
    double value;
    QString status, cashier, client, cpf, saler, protocol, motive;
};

// Rows are made once per count and shared by the benchmarks, which fetch them before their timed
// loops. The returned reference stays valid when another count is added, because std::map does not
// move its elements.
const std::vector<Row>& rows(int count) {
    static std::map<int, std::vector<Row>> made;
    auto& out = made[count];
    if (out.empty()) {
        const char* statuses[] = {"AUTORIZADO", "AUTORIZADO", "AUTORIZADO", "CANCELADO", "DENEGADO"};
        // Values follow from the index, so each run loads the same data. For i = 3: id 4, number
        // 1003, 4 January, value 10.3, CANCELADO and, as i % 5 is 3, a motive. The padding makes
        // keys of 25 + 19 = 44 characters and protocols of 7 + 8 = 15, the sizes makeTable
        // declares.
        for (int i = 0; i < count; ++i)
            out.push_back({i + 1, 1000 + i, QStringLiteral("3527011234567800019565001%1").arg(i, 19, 10, QLatin1Char('0')),
                           QStringLiteral("S"), EncodeDate(2027, 1, 1 + i % 31), 10.0 + (i % 997) / 10.0,
                           QString::fromLatin1(statuses[i % 5]), QStringLiteral("1"), QStringLiteral("MARIA DA SILVA"),
                           QStringLiteral("11144477735"), QStringLiteral("ANA"),
                           QStringLiteral("1352700%1").arg(i, 8, 10, QLatin1Char('0')),
                           i % 5 == 3 ? QStringLiteral("CLIENTE DESISTIU DA COMPRA") : QString()});
    }
    return out;
}

// The visible columns in order. The plain Qt benchmark builds its items by position, so a change
// here must be repeated there.
const QStringList kFields{"Numero", "Data", "Vendedor", "CPF", "Cliente", "Valor", "Status", "clmtoMotivo", "Chave"};

void makeTable(MemTable& t) {
    t.addField("ID", FieldType::Integer);
    t.addField("Numero", FieldType::Integer);
    t.addField("Chave", FieldType::String, 44);
    t.addField("Operacao", FieldType::String, 1);
    t.addField("Data", FieldType::Date);
    t.addField("Valor", FieldType::Float);
    t.addField("Status", FieldType::String, 255);
    t.addField("Caixa", FieldType::String, 50);
    t.addField("Cliente", FieldType::String, 100);
    t.addField("CPF", FieldType::String, 11);
    t.addField("Vendedor", FieldType::String, 100);
    t.addField("Protocolo", FieldType::String, 15);
    t.addField("clmtoMotivo", FieldType::String, 255);
    t.fieldDef(t.fieldIndex("Valor")).displayFormat = QStringLiteral("###,###,##0.00");
    // Rows arrive with ascending ids, so they are appended already in the order of this index.
    t.addIndex("Sequencia", "ID");
    t.createDataSet();
    t.setIndexName("Sequencia");
}

// Sets all 13 fields, including those the grid does not show. Each is looked up by name for every
// row, and that lookup is part of the measured time.
void post(MemTable& t, const Row& r) {
    t.append();
    t.field(QStringLiteral("ID")).setInteger(r.id);
    t.field(QStringLiteral("Numero")).setInteger(r.number);
    t.field(QStringLiteral("Chave")).setString(r.key);
    t.field(QStringLiteral("Operacao")).setString(r.operation);
    t.field(QStringLiteral("Data")).setDateTime(r.date);
    t.field(QStringLiteral("Valor")).setFloat(r.value);
    t.field(QStringLiteral("Status")).setString(r.status);
    t.field(QStringLiteral("Caixa")).setString(r.cashier);
    t.field(QStringLiteral("Cliente")).setString(r.client);
    t.field(QStringLiteral("CPF")).setString(r.cpf);
    t.field(QStringLiteral("Vendedor")).setString(r.saler);
    t.field(QStringLiteral("Protocolo")).setString(r.protocol);
    t.field(QStringLiteral("clmtoMotivo")).setString(r.motive);
    t.post();
}

// The main window's table shown by its grid.
struct ShownGrid {
    // The comma expression runs makeTable before the grid's constructor receives the table's
    // address, so the grid starts with fields already defined.
    ShownGrid() : grid((makeTable(table), &table)) {
        grid.setColumns(kFields);
        grid.resize(1000, 600);
        grid.show();
    }
    void load(const std::vector<Row>& data) {
        // Emptying first keeps repeated passes from piling up rows; the row count checked after
        // the loop relies on it.
        table.emptyDataSet();
        for (const Row& r : data) post(table, r);
        table.first();
    }
    // Must stay declared before grid: members are constructed in this order and destroyed in
    // reverse, so the table exists for the grid's whole life.
    MemTable table;
    DBGrid grid;
};

// The list as the main window loads it: the grid is told once.
void BM_MemTableDBGrid(benchmark::State& state) {
    const auto& data = rows(int(state.range(0)));
    ShownGrid shown;
    for (auto _ : state) {
        {
            // The inner block ends the update before processEvents runs, so the work it triggers
            // in the grid is counted in the same pass.
            MemTableUpdate update(shown.table);
            shown.load(data);
        }
        QApplication::processEvents();
    }
    // Reports an error instead of a time if the grid did not end up with every row.
    if (shown.grid.model()->rowCount() != int(data.size())) state.SkipWithError("rows missing");
}
BENCHMARK(BM_MemTableDBGrid)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);

// A loop that does not batch: the grid hears of one inserted row per post, and follows the
// table's cursor once the loop is over.
void BM_MemTableDBGridRowByRow(benchmark::State& state) {
    const auto& data = rows(int(state.range(0)));
    ShownGrid shown;
    for (auto _ : state) {
        // The same load as the batched benchmark but without a MemTableUpdate around it, so the
        // difference between the two is the cost of notifying per row.
        shown.load(data);
        QApplication::processEvents();
    }
    if (shown.grid.model()->rowCount() != int(data.size())) state.SkipWithError("rows missing");
}
BENCHMARK(BM_MemTableDBGridRowByRow)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);

// Plain Qt with the same rows and the same display texts.
void BM_QStandardItemModelQTableView(benchmark::State& state) {
    const auto& data = rows(int(state.range(0)));
    // Declared before the view, so the view is destroyed while its model still exists.
    QStandardItemModel model;
    QTableView view;
    view.setModel(&model);
    view.resize(1000, 600);
    view.show();
    // Carries the same format as the table's Valor field, so DisplayText has the same formatting
    // to do.
    const FieldDef valor{QStringLiteral("Valor"), FieldType::Float, 0, QStringLiteral("###,###,##0.00"), {}};
    const FieldDef data_{QStringLiteral("Data"), FieldType::Date, 0, {}, {}};
    for (auto _ : state) {
        // clear() drops the header labels along with the rows, so they are set again on every
        // pass.
        model.clear();
        model.setHorizontalHeaderLabels(kFields);
        for (const Row& r : data) {
            // One item per entry of kFields, in that order. The texts are formatted here for every
            // row, visible or not.
            QList<QStandardItem*> items{new QStandardItem(QString::number(r.number)),
                                        new QStandardItem(DisplayText(data_, r.date)),
                                        new QStandardItem(r.saler),
                                        new QStandardItem(r.cpf),
                                        new QStandardItem(r.client),
                                        new QStandardItem(DisplayText(valor, r.value)),
                                        new QStandardItem(r.status),
                                        new QStandardItem(r.motive),
                                        new QStandardItem(r.key)};
            // The model takes ownership of the items; the next clear() or the model's destruction
            // deletes them.
            model.appendRow(items);
        }
        // Counterpart of table.first() in the grid's load: the pass ends with the first row
        // current.
        view.setCurrentIndex(model.index(0, 0));
        QApplication::processEvents();
    }
    if (model.rowCount() != int(data.size())) state.SkipWithError("rows missing");
}
BENCHMARK(BM_QStandardItemModelQTableView)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace
