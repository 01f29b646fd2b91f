/*
 * Presents a table's visible rows to Qt views by turning the table's signals into model resets and
 * row insertions. Columns are a list of field indexes kept in step with their titles. Cell values
 * are not stored here: each request reads them from the table, while the row count is the one last
 * announced.
 */
#include "platform/memtable/MemTableModel.h"

MemTableModel::MemTableModel(MemTable* table, QObject* parent) : QAbstractTableModel(parent), table_(table) {
    connect(table, &MemTable::layoutChanged, this, &MemTableModel::reset);
    connect(table, &MemTable::rowAboutToBeInserted, this,
            [this](int row) { beginInsertRows(QModelIndex(), row, row); });
    connect(table, &MemTable::rowInserted, this, [this] {
        // Counted between the begin and end calls, so that views asking afterwards see the new
        // total: with 5 rows, an insertion at 5 makes it 6.
        ++rows_;
        endInsertRows();
    });
    reset();
}

void MemTableModel::setColumns(const QStringList& fieldNames, const QStringList& titles) {
    beginResetModel();
    // From now on a reset keeps these columns instead of listing every field again.
    defaultColumns_ = false;
    fields_.clear();
    titles_.clear();
    for (int i = 0; i < fieldNames.size(); ++i) {
        fields_.push_back(table_->field(fieldNames[i]).index());
        // A short title list is filled up with field names: fields A and B with the one title
        // "Code" show "Code" and "B".
        titles_ << (i < titles.size() ? titles[i] : fieldNames[i]);
    }
    endResetModel();
}

void MemTableModel::setFormatter(Formatter f) {
    beginResetModel();
    formatter_ = std::move(f);
    endResetModel();
}

int MemTableModel::fieldOfColumn(int column) const {
    return column >= 0 && column < int(fields_.size()) ? fields_[size_t(column)] : -1;
}

void MemTableModel::reset() {
    beginResetModel();
    // Default columns are read again each time, since the table's definitions may have changed.
    if (defaultColumns_ && table_) {
        fields_.clear();
        titles_.clear();
        for (int i = 0; i < table_->fieldCount(); ++i) {
            fields_.push_back(i);
            titles_ << table_->fieldDef(i).name;
        }
    }
    // A closed table shows no rows but keeps its columns.
    rows_ = table_ && table_->active() ? table_->recordCount() : 0;
    endResetModel();
}

int MemTableModel::rowCount(const QModelIndex& parent) const {
    // The rows the views were told of: the table may be half-way through a batch of changes.
    return parent.isValid() || !table_ ? 0 : rows_;
}

int MemTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(fields_.size()); }

QVariant MemTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !table_ || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const int field = fieldOfColumn(index.column());
    const QVariant v = table_->valueAt(index.row(), field);
    // Editors get the raw value; only display text passes through the formatter, which also
    // receives nulls.
    if (role == Qt::EditRole) return v;
    const FieldDef& def = table_->fieldDef(field);
    if (formatter_) return formatter_(def, v);
    if (!v.isValid()) return QString();
    return v.toString();
}

QVariant MemTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= titles_.size()) return {};
    return titles_[section];
}

void MemTableModel::sort(int column, Qt::SortOrder) {
    const int field = fieldOfColumn(column);
    if (field >= 0 && table_) table_->setIndexFieldNames(table_->fieldDef(field).name);
}

void MemTableModel::setCurrentRow(int row) {
    // View rows count from 0 and record numbers from 1, so row 0 becomes record 1. Rows outside
    // the table, such as -1 from an invalid index, are ignored.
    if (table_ && row >= 0 && row < table_->recordCount()) table_->setRecNo(row + 1);
}
