#pragma once
#include <QDialog>

#include "platform/memtable/MemTable.h"

class DBGrid;
class QPushButton;

// The salesperson list: on OK the current row of tbVendedores (ID, Nome) is the choice.
class TFormVendedores : public QDialog {
    Q_OBJECT
public:
    explicit TFormVendedores(QWidget* parent = nullptr);

    // Fills the table with the listed salespeople of the tenant; false when they could not be
    // read (the operator was told) and the table is left as it was.
    static bool GetSalers(MemTable& FDataSet);
    // Whether the list was read when the dialog was made.
    bool Loaded() const { return loaded_; }

    MemTable* tbVendedores;
    DBGrid* DBGrid1;
    QPushButton* btCancelar;
    QPushButton* btOK;

private:
    bool loaded_ = false;
};
