#pragma once
#include <QDialog>
#include <memory>

#include "platform/DateTime.h"
#include "platform/memtable/MemTable.h"

class DBGrid;
class QDateEdit;
class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
class TCustomer;

// The pre-sale list of a date range. On "Adicionar" the current row of tbPrevenda is the
// choice; its items can be looked at on the second page, where a pre-sale without salesperson
// can be given one.
class TFormPrevenda : public QDialog {
    Q_OBJECT
public:
    explicit TFormPrevenda(QWidget* parent = nullptr);
    ~TFormPrevenda() override;

    // False when the pre-sales could not be read (the operator was told): the table stays as it was.
    bool GetPreSale(MemTable& FDataSet, TDateTime FDate1, TDateTime FDate2);
    // False when the items could not be read (the operator was told): the table is then empty.
    bool GetPreSaleItens(MemTable& FDataSet, int FID);
    // Fills the customer from the NFC-e customer list; a customer that only the legacy list
    // knows is created in the NFC-e list first. A read that fails raises (ReadRecords).
    void GetCustomer(TCustomer& FCustomer, const QString& FCorporateCode);

    // The pre-sale whose items the items table holds with some of them excluded by the
    // operator (0: none); the sale takes those items as they stand.
    int EditedPreSale() const { return editedPreSale_; }
    // "Excluir Item": the current item leaves the table unless it is the only one; the total
    // shown is the sum of the items left.
    void ExcluirItemClick();

    // The pre-sale customer, for the sale screen to adopt; it may outlive the dialog.
    TCustomer& Customer() { return *customer_; }
    std::shared_ptr<TCustomer> CustomerPtr() const { return customer_; }

    QDateEdit* eDate1;
    QDateEdit* eDate2;
    QPushButton* btAdicionar;
    QPushButton* btCancelar;
    QTabWidget* PageControl1;
    QWidget* tsPrevendas;
    QWidget* tsItens;
    DBGrid* DBGrid1;
    QLineEdit* ePreVenda;
    QLineEdit* eVendedor;
    QLineEdit* eValor;
    QToolButton* btVendedor;
    DBGrid* eItens;
    QMenu* mnVendaItens;
    QAction* mnExcluirItem;
    MemTable* tbPrevenda;
    MemTable* tbPrevendaItens;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DateChange(QDateEdit* changed);
    void OpenPreSale();
    void btVendedorClick();
    void ShowFirstPage();

    std::shared_ptr<TCustomer> customer_;
    int editedPreSale_ = 0;
};
