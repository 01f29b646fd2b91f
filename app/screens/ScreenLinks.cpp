#include "app/screens/ScreenLinks.h"

#include "app/screens/TformPDV.h"

SaleScreenOpener OpenSaleScreen = [](QWidget* mainWindow) { ShowSaleScreen(*SelectedIssuer, mainWindow); };
CustomerDialogOpener OpenCustomerDialog = nullptr;
DanfePrinter PrintDANFE = nullptr;
TDFeIssuer* SelectedIssuer = nullptr;
