/*
 * Shows an in-memory table as a read-only grid and keeps the two cursors on the same row. A row
 * picked in the grid goes to the model, and a move of the table comes back through tableMoved and
 * followTable, with syncing_ stopping either from answering its own change. Loading rows delays
 * that following to the next turn of the event loop.
 */
#include "app/screens/DBGrid.h"

#include "app/screens/FormSupport.h"

#include <QHeaderView>
#include <QItemSelectionModel>

QString DisplayText(const FieldDef& def, const QVariant& value) {
    if (!value.isValid() || value.isNull()) return QString();
    switch (def.type) {
    case FieldType::Float:
        if (!def.displayFormat.isEmpty()) return FormatFloat(def.displayFormat, value.toDouble());
        return value.toString();
    case FieldType::Date:
        return DateToStr(value.toDouble());
    default:
        return value.toString();
    }
}

DBGrid::DBGrid(MemTable* table, QWidget* parent) : QTableView(parent), table_(table) {
    model_ = new MemTableModel(table, this);
    model_->setFormatter(&DisplayText);
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false);
    verticalHeader()->setDefaultSectionSize(20);

    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        // Setting the row moves the table, whose signal comes back to this grid; the flag makes
        // followTable ignore that echo.
        if (syncing_ || !current.isValid()) return;
        syncing_ = true;
        model_->setCurrentRow(current.row());
        syncing_ = false;
    });
    connect(table, &MemTable::currentChanged, this, &DBGrid::tableMoved);
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { rowsArrived_ = true; });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        rowsArrived_ = false;
        followTable();
    });
    // After the header's own reset, which gives every column the default width again.
    connect(model_, &QAbstractItemModel::modelReset, this, &DBGrid::fitColumnsToTitles);
}

void DBGrid::setColumns(const QStringList& fieldNames, const QStringList& titles) {
    fields_ = fieldNames;
    model_->setColumns(fieldNames, titles);
    fitColumnsToTitles();
}

void DBGrid::setColumnWidthOf(const QString& fieldName, int width) {
    const int column = int(fields_.indexOf(fieldName));
    if (column < 0) return;
    // The width asked for is kept even when the title needs more: 40 asked under a title of 65
    // gives 65, and later refits start from 40 again.
    widths_[column] = width;
    setColumnWidth(column, std::max(width, horizontalHeader()->sectionSizeHint(column)));
}

void DBGrid::fitColumnsToTitles() {
    QHeaderView* header = horizontalHeader();
    for (int column = 0; column < model_->columnCount(); ++column)
        header->resizeSection(column, std::max(widths_.value(column, header->defaultSectionSize()),
                                               header->sectionSizeHint(column)));
}

void DBGrid::tableMoved() {
    if (!rowsArrived_) {
        followTable();
        return;
    }
    // Rows posted one by one move the cursor each time, and each move would lay the whole grid
    // out again: follow the table once they are all in.
    if (followQueued_) return;
    // One queued call serves every move made before the event loop runs it, so 500 rows posted in
    // a row cost one change of selection.
    followQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            followQueued_ = rowsArrived_ = false;
            followTable();
        },
        Qt::QueuedConnection);
}

void DBGrid::followTable() {
    if (syncing_ || !table_ || !table_->active() || table_->isEmpty()) return;
    // recNo counts from 1 and model rows from 0: record 3 is row 2.
    const int row = table_->recNo() - 1;
    if (currentIndex().row() == row) return;
    syncing_ = true;
    setCurrentIndex(model_->index(row, 0));
    syncing_ = false;
}
