#pragma once
#include <QString>
#include <functional>

class MemTable;
class QWidget;
class TDFeIssuer;

// The screens and routines that the main window and the sale screen call but other units provide, set in
// ScreenLinks.cpp; one left empty is a step the main window leaves out. Tests put their own in.

// The sale screen, for the issuer in SelectedIssuer: created, its display showing "CAIXA
// LIVRE" centred and its TEF label "TEF " + the TEF setting, shown modally, freed on close.
using SaleScreenOpener = void (*)(QWidget* mainWindow);
extern SaleScreenOpener OpenSaleScreen;

// The customer dialog, modal: true when accepted, with the dialog's CPF/CNPJ text.
using CustomerDialogOpener = bool (*)(QWidget* mainWindow, QString& cpfCnpj);
extern CustomerDialogOpener OpenCustomerDialog;

// Prints the DANFE NFC-e of an XML file on the printer (empty: preview) with the tenant's logo;
// the print unit's routine goes here.
using DanfePrinter = void (*)(const QString& xmlFile, const QString& printer, const QString& tenant);
extern DanfePrinter PrintDANFE;

// Prints the card vouchers of a sale from its payment table, showing its progress texts; the
// print unit's routine goes here.
using VoucherPrinter = void (*)(MemTable& payments, const std::function<void(const QString&)>& showStatus);
extern VoucherPrinter PrintTEFVouchers;

// The issuer of the sale screen that is open: the one the main window's "PDV" chose; owned by
// the main window's issuer list.
extern TDFeIssuer* SelectedIssuer;
