#pragma once
#include <QDialog>
#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class TCreditCardIssuer;

// The data of a card payment taken on a stand-alone card machine: authorisation code, number
// of installments and the acquirer ("Rede"), whose entries carry the backend's acquirers.
// The caller owns the dialog and reads it after it closes.
class TFormPOS : public QDialog {
    Q_OBJECT
public:
    explicit TFormPOS(QWidget* parent = nullptr);
    ~TFormPOS() override;

    // The acquirer of the chosen "Rede" entry; nullptr while none is chosen.
    TCreditCardIssuer* SelectedIssuer() const;
    // False when the acquirers could not be read (the operator was told).
    bool Loaded() const { return loaded_; }

    QLineEdit* eAutorizacao;
    QLineEdit* eParcelas;
    QComboBox* eRede;
    QPushButton* btCancelar;
    QPushButton* btOK;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LoadIssuers();

    std::vector<std::unique_ptr<TCreditCardIssuer>> issuers_;
    bool loaded_ = false;
};
