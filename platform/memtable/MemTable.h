#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

#include "platform/DateTime.h"
#include "platform/Exception.h"

class QIODevice;

// Failures of the in-memory tables: unknown fields, rows read outside the cursor,
// filters that do not parse, writes without an edit.
PDV_DECLARE_EXCEPTION(EDatabaseError, Exception)

enum class FieldType { String, Integer, Float, Boolean, Date, DateTime, Blob };

struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0;              // characters of a String field; longer texts are cut (0: no limit)
    QString displayFormat;     // a picture mask for grids ("###,###,##0.00"); the table never applies it
    QString editMask;
};

class MemTable;

// A field of the current row (or of the row being edited) of one table.
class MemField {
public:
    MemField(MemTable* table, int index) : table_(table), index_(index) {}
    const FieldDef& def() const;
    const QString& name() const { return def().name; }
    int index() const { return index_; }

    bool isNull() const;
    QVariant value() const;
    QString asString() const;
    int asInteger() const;
    double asFloat() const;
    bool asBoolean() const;
    TDateTime asDateTime() const;
    QByteArray asBytes() const;

    void setValue(const QVariant& v) const;
    void setString(const QString& v) const { setValue(v); }
    void setInteger(int v) const { setValue(v); }
    void setFloat(double v) const { setValue(v); }
    void setBoolean(bool v) const { setValue(v); }
    void setDateTime(TDateTime v) const { setValue(v); }
    void setBytes(const QByteArray& v) const { setValue(v); }
    void clear() const { setValue(QVariant()); }
    // Reads the whole stream into a Blob field.
    void loadFromStream(QIODevice& stream) const;

private:
    MemTable* table_;
    int index_;
};

// An in-memory table: field definitions, rows appended and posted one by one, a cursor over
// the visible rows (filtered and ordered by the index in force). Field names are matched
// without regard to case.
class MemTable : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Insert, Edit };

    explicit MemTable(QObject* parent = nullptr);
    ~MemTable() override;

    // Definitions; changing them closes the table.
    void addField(const QString& name, FieldType type, int size = 0);
    FieldDef& fieldDef(int index);
    const FieldDef& fieldDef(int index) const;
    void clearFields();
    int fieldCount() const { return int(defs_.size()); }
    int fieldIndex(const QString& name) const;  // -1 when missing
    MemField field(const QString& name);         // raises when missing
    MemField field(int index);
    MemField operator[](const QString& name) { return field(name); }

    // Opens the table empty; an open table loses its rows.
    void createDataSet();
    void close();
    bool active() const { return state_ != State::Inactive; }
    State state() const { return state_; }
    void emptyDataSet();

    // Editing: the new row goes to the end of the stored order.
    void append();
    void edit();
    void post();
    void cancel();
    void deleteRecord();

    // Cursor over the visible rows.
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool isEmpty() const { return view_.empty(); }
    int recordCount() const { return int(view_.size()); }
    int recNo() const { return view_.empty() ? 0 : cursor_ + 1; }  // 1-based
    void setRecNo(int recNo);
    // Moves to the first visible row whose field equals the value (texts exactly); true when found.
    bool locate(const QString& fieldName, const QVariant& value);

    // Filter text: comparisons (= <> < > <= >=), LIKE with % and _, IS [NOT] NULL,
    // AND, OR, NOT and parentheses; texts in single quotes with quotes doubled inside.
    // A text that does not parse raises when it is set.
    void setFilter(const QString& text);
    QString filter() const { return filterText_; }
    void setFiltered(bool on);
    bool filtered() const { return filtered_; }
    void setFilterCaseInsensitive(bool on);

    // Order of the visible rows: field names separated by ";" (ascending, stable); empty keeps
    // the order of appending. Named indexes are kept for setIndexName.
    void setIndexFieldNames(const QString& names);
    QString indexFieldNames() const { return indexFields_; }
    void addIndex(const QString& name, const QString& fieldNames);
    void setIndexName(const QString& name);
    QString indexName() const { return indexName_; }

    // Direct access to the posted values of the visible rows (no cursor move).
    QVariant valueAt(int visibleRow, int fieldIndex) const;
    void setValueAt(int visibleRow, int fieldIndex, const QVariant& value);

    // Normalises a value to the field's type (texts cut to the field's size).
    QVariant coerce(int fieldIndex, const QVariant& value) const;

    // Views are not told of changes until the last enableControls, which tells them once:
    // for loading many rows. Calls nest.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return disabled_ > 0; }

signals:
    // Rows, order or filter changed: a view must read everything again.
    void layoutChanged();
    // One posted row comes into the visible rows at this place (0-based), the others move down.
    void rowAboutToBeInserted(int visibleRow);
    void rowInserted(int visibleRow);
    // The cursor moved or the current row's values changed.
    void currentChanged();

private:
    friend class MemField;
    struct Filter;
    using Row = std::vector<QVariant>;

    void requireActive() const;
    void requireFields() const;
    QVariant read(int fieldIndex) const;
    void write(int fieldIndex, const QVariant& value);
    void rebuildView(int keepStoredRow);
    void placeAppendedRow();
    bool indexLess(int storedX, int storedY) const;
    bool matches(const Row& row) const;
    int storedRow() const;  // -1 without a current row
    void endEdit();
    void notifyLayout();
    void notifyCurrent();

    std::vector<FieldDef> defs_;
    std::vector<Row> rows_;
    std::vector<int> view_;  // stored row indexes in visible order
    int cursor_ = 0;
    bool eof_ = true;
    bool bof_ = true;
    State state_ = State::Inactive;
    Row buffer_;
    int editRow_ = -1;

    QString filterText_;
    bool filtered_ = false;
    bool filterCaseInsensitive_ = false;
    std::unique_ptr<Filter> filter_;

    QString indexFields_;
    std::vector<int> indexColumns_;
    QString indexName_;
    std::vector<std::pair<QString, QString>> indexes_;

    int disabled_ = 0;
    bool layoutPending_ = false;
    bool currentPending_ = false;
};

// Views of the table are told of its changes once, when this ends.
class MemTableUpdate {
public:
    explicit MemTableUpdate(MemTable& table) : table_(table) { table_.disableControls(); }
    ~MemTableUpdate() { table_.enableControls(); }
    MemTableUpdate(const MemTableUpdate&) = delete;
    MemTableUpdate& operator=(const MemTableUpdate&) = delete;

private:
    MemTable& table_;
};
