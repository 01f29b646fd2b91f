/*
 * Binds the function variables that open screens and print to their real implementations, and
 * holds the selected issuer.
 */
#include "app/screens/ScreenLinks.h"

#include "app/print/CardVouchers.h"
#include "app/print/PrintDANFE.h"
#include "app/screens/TFormClientes.h"
#include "app/screens/TformPDV.h"
#include "platform/ui/FocusReturn.h"

#include <QLineEdit>

namespace {

bool ShowCustomerDialog(QWidget* mainWindow, QString& cpfCnpj) {
    TFormClientes dialog(mainWindow);
    if (ui::execModal(dialog) != QDialog::Accepted) return false;
    cpfCnpj = dialog.eCPFCNPJ->text();
    return true;
}

}  // namespace

// SelectedIssuer is read when the screen opens, not here; it starts null and must be set before
// the call.
SaleScreenOpener OpenSaleScreen = [](QWidget* mainWindow) { ShowSaleScreen(*SelectedIssuer, mainWindow); };
CustomerDialogOpener OpenCustomerDialog = &ShowCustomerDialog;
DanfePrinter PrintDANFE = &nfceprint::PrintDANFE;
VoucherPrinter PrintTEFVouchers = &nfceprint::PrintCardVouchers;
TDFeIssuer* SelectedIssuer = nullptr;
