#pragma once
#include <QDialog>
#include <memory>

#include "platform/memtable/MemTable.h"

class DBGrid;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TCustomer;

// True while the customer of the latest customer dialog is to be created rather than updated:
// set when a dialog is created, changed by its search, read by the sale screen.
extern bool NewCustomer;

// The customer dialog: a CPF or CNPJ typed and confirmed with Enter is searched in the NFC-e
// customer list, then in the legacy list; a customer found nowhere is typed in for creation,
// one found can be edited ("Editar", then "Salvar").
class TFormClientes : public QDialog {
    Q_OBJECT
public:
    explicit TFormClientes(QWidget* parent = nullptr);
    ~TFormClientes() override;

    // The search: fills the table and sets NewCustomer. False when a reply could not be read
    // (the operator was told): the table is then empty and NewCustomer unchanged.
    bool GetCustomer(MemTable& FDataSet, const QString& FCorporateCode);
    // Fills the customer from the NFC-e customer list; a read that fails raises (ReadRecords).
    void GetCustomer(TCustomer& FCustomer, const QString& FCorporateCode);
    // Fills the table and the list of eCidade with the cities of the state.
    void GetCity(MemTable& FDataSet, const QString& FState);
    void ReadFields(TCustomer& FCustomer);
    bool PostCustomer(TCustomer& FCustomer);
    bool PatchCustomer(TCustomer& FCustomer);
    void LimparCampos();
    void OpenFields(bool Flag);

    // The dialog's customer record; the sale screen may keep it after the dialog is gone.
    TCustomer& Customer() { return *customer_; }
    std::shared_ptr<TCustomer> CustomerPtr() const { return customer_; }

    QTabWidget* PageControl1;
    QWidget* tsCadastro;
    QLineEdit* eID;
    QLineEdit* eCPFCNPJ;
    QLineEdit* eTelefone;
    QLineEdit* eNome;
    QLineEdit* eEmail;
    QLineEdit* eEndereco;
    QLineEdit* eNumero;
    QLineEdit* eComplemento;
    QLineEdit* eBairro;
    QLineEdit* eCEP;
    QComboBox* eUF;
    QComboBox* eCidade;
    QPushButton* btEditar;
    // The second page, "Default": a search by ID, CPF or name that is never shown and does
    // nothing.
    QWidget* tsDefault;
    QLineEdit* eLocalizar;
    QRadioButton* rbID;
    QRadioButton* rbCPF;
    QRadioButton* rbNome;
    QPushButton* btLocalizar;
    DBGrid* gdClientes;
    QPushButton* btOK;
    QPushButton* btCancelar;
    MemTable* tbCliente;
    MemTable* tbCidades;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SearchCPFCNPJ();
    void eUFExit();
    void btEditarClick();

    std::shared_ptr<TCustomer> customer_;
};
