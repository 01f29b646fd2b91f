#include "app/screens/ScreenLinks.h"

#include "app/screens/TFormClientes.h"
#include "app/screens/TformPDV.h"

#include <QLineEdit>

namespace {

bool ShowCustomerDialog(QWidget* mainWindow, QString& cpfCnpj) {
    TFormClientes dialog(mainWindow);
    if (dialog.exec() != QDialog::Accepted) return false;
    cpfCnpj = dialog.eCPFCNPJ->text();
    return true;
}

}  // namespace

SaleScreenOpener OpenSaleScreen = [](QWidget* mainWindow) { ShowSaleScreen(*SelectedIssuer, mainWindow); };
CustomerDialogOpener OpenCustomerDialog = &ShowCustomerDialog;
DanfePrinter PrintDANFE = nullptr;
TDFeIssuer* SelectedIssuer = nullptr;
