#include "app/screens/ScreenLinks.h"

SaleScreenOpener OpenSaleScreen = nullptr;
CustomerDialogOpener OpenCustomerDialog = nullptr;
DanfePrinter PrintDANFE = nullptr;
TDFeIssuer* SelectedIssuer = nullptr;
