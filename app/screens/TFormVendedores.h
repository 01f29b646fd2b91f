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

    // Fills the table with the listed salespeople of the tenant.
    static void GetSalers(MemTable& FDataSet);

    MemTable* tbVendedores;
    DBGrid* DBGrid1;
    QPushButton* btCancelar;
    QPushButton* btOK;
};
