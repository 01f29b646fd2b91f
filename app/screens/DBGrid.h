#pragma once
#include <QTableView>
#include <QHash>
#include <QPointer>

#include "platform/memtable/MemTable.h"
#include "platform/memtable/MemTableModel.h"

// A read-only grid over a MemTable with whole-row selection: the grid's current row is the
// table's current row, both ways. Numbers show in their field's display format, dates in the
// regional short date.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(MemTable* table, QWidget* parent = nullptr);

    // The columns shown, as field names with their titles (a missing title is the name). A
    // column is never narrower than its title, also after the table is loaded again.
    void setColumns(const QStringList& fieldNames, const QStringList& titles = {});
    void setColumnWidthOf(const QString& fieldName, int width);
    MemTable* table() const { return table_; }
    MemTableModel* gridModel() const { return model_; }

private:
    void tableMoved();
    void followTable();
    void fitColumnsToTitles();

    QPointer<MemTable> table_;
    MemTableModel* model_;
    QStringList fields_;
    QHash<int, int> widths_;  // the widths asked for, by column
    bool syncing_ = false;
    bool rowsArrived_ = false;   // rows inserted since the grid last followed the table
    bool followQueued_ = false;
};

// The display text of a value of a field, as the grids show it.
QString DisplayText(const FieldDef& def, const QVariant& value);
