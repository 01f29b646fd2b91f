#pragma once
#include <QString>
#include <functional>

class MemTable;

namespace nfceprint {

// The sale screen's voucher layouts: the customer's copy and the store's.
inline const QString kCompTEF1 = QStringLiteral(":/print/formPDV.CompTEF1.fr3");
inline const QString kCompTEF2 = QStringLiteral(":/print/formPDV.CompTEF2.fr3");

// Whether a row of the payment table is a card payment ("CARTÃO DE CRÉDITO", "CARTÃO DE
// DÉBITO"): its Nome begins with "CA".
bool HasCardRows(const MemTable& payments);

// Prepares the layout afresh, one block per visible row of the payment table (bound as
// "frxDBDataset1"), and prints it on the system's default printer without a dialog.
void PrintCardVoucher(const QString& layout, MemTable& payments);

// After a sale with card rows: waits 5 s, shows the customer's copy on showStatus and prints
// it, shows the store's, waits 3 s and prints it; both hold the card rows only. The table is
// restricted while they print and whole again afterwards, also when a print fails. Nothing
// without card rows.
void PrintCardVouchers(MemTable& payments, const std::function<void(const QString&)>& showStatus);

}  // namespace nfceprint
