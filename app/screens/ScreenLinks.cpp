#include "app/screens/ScreenLinks.h"

#include "app/screens/TFormClientes.h"
#include "app/screens/TformPDV.h"

#include <QLineEdit>

namespace {

void ShowSaleScreen(QWidget* mainWindow) {
    auto* sale = new TformPDV(*SelectedIssuer, mainWindow);  // frees itself when closed
    sale->exec();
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
