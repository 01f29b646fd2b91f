#pragma once
#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "platform/memtable/MemTable.h"

// A read-only grid model over the visible rows of a MemTable, one column per chosen field.
// The current row of the table follows setCurrentRow; display texts come from the formatter
// (by default the field's plain text).
class MemTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Formatter = std::function<QString(const FieldDef&, const QVariant&)>;

    explicit MemTableModel(MemTable* table, QObject* parent = nullptr);

    // Columns as field names with their titles; by default every field under its own name.
    void setColumns(const QStringList& fieldNames, const QStringList& titles = {});
    void setFormatter(Formatter f);
    int fieldOfColumn(int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Sorting a column sets the table's index to that field.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    void setCurrentRow(int row);

private:
    void reset();

    QPointer<MemTable> table_;
    std::vector<int> fields_;
    QStringList titles_;
    bool defaultColumns_ = true;
    int rows_ = 0;
    Formatter formatter_;
};
