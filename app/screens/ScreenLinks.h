#pragma once
#include <QString>

class QWidget;
class TDFeIssuer;

// The screens and routines that the main window calls but other units provide. Each one is
// set by its unit's single line in ScreenLinks.cpp; until then the main window leaves that
// step out. Tests put their own in.

// The sale screen, for the issuer in SelectedIssuer: created, its display showing "CAIXA
// LIVRE" centred and its TEF label "TEF " + the TEF setting, shown modally, freed on close.
using SaleScreenOpener = void (*)(QWidget* mainWindow);
extern SaleScreenOpener OpenSaleScreen;

// The customer dialog, modal: true when accepted, with the dialog's CPF/CNPJ text.
using CustomerDialogOpener = bool (*)(QWidget* mainWindow, QString& cpfCnpj);
extern CustomerDialogOpener OpenCustomerDialog;

// Prints the DANFE NFC-e of an XML file on the printer (empty: preview) with the tenant's logo.
using DanfePrinter = void (*)(const QString& xmlFile, const QString& printer, const QString& tenant);
extern DanfePrinter PrintDANFE;

// The issuer of the sale screen that is open: the one the main window's "PDV" chose; owned by
// the main window's issuer list.
extern TDFeIssuer* SelectedIssuer;
