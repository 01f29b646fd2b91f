#include "app/screens/ScreenLinks.h"

#include "app/screens/TFormClientes.h"
#include "app/screens/TformPDV.h"

#include <QLineEdit>
#include <QPointer>

namespace {

void ShowSaleScreen(QWidget* mainWindow) {
    // The screen frees itself when closed; one left open by a dialog result goes here.
    QPointer<TformPDV> sale = new TformPDV(*SelectedIssuer, mainWindow);
    sale->exec();
    delete sale.data();
}

bool ShowCustomerDialog(QWidget* mainWindow, QString& cpfCnpj) {
    TFormClientes dialog(mainWindow);
    if (dialog.exec() != QDialog::Accepted) return false;
    cpfCnpj = dialog.eCPFCNPJ->text();
    return true;
}

}  // namespace

SaleScreenOpener OpenSaleScreen = &ShowSaleScreen;
CustomerDialogOpener OpenCustomerDialog = &ShowCustomerDialog;
DanfePrinter PrintDANFE = nullptr;
TDFeIssuer* SelectedIssuer = nullptr;
