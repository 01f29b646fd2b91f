#pragma once
#include "app/backend/DFeClasses.h"

#include <QWidget>
#include <memory>
#include <vector>

class QComboBox;
class QDateEdit;

// The module's main window, the list of issued NFC-e. CallProc creates it inside a host
// window; it fills that window and follows its size. Only the host closes it.
class TFormPrincipal : public QWidget {
    Q_OBJECT
public:
    explicit TFormPrincipal(QWidget* parent = nullptr);

    void GetConfig();
    void PopulateIssuer();
    void GetSalers();
    void GetNFCe();
    void Configuraes1Click();

    QComboBox* eEmitente;
    QComboBox* eVendedor;
    QDateEdit* eDe;
    QDateEdit* eAte;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormClose();

    // The objects the drop-down items carry.
    std::vector<std::unique_ptr<TDFeIssuer>> issuers_;
    std::vector<std::unique_ptr<TSaler>> salers_;
};
