#pragma once
#include <QString>

class TTulkNFeDANFEFR;

namespace nfceprint {

// Sets the receipt component up as the point of sale prints the NFC-e: its system line,
// detailed items, portrait, no progress window, on the named printer, or as a preview when no
// printer is named. Template and logo are the caller's.
void SetUpReceipt(TTulkNFeDANFEFR& danfe, const QString& printer);

// Prints the DANFE NFC-e of every document of the XML file from the template
// "report/DANFeNFCe2.fr3" beside the host executable, with the logo "report/<tenant>.bmp", on
// the named printer without a dialog, or as a preview when no printer is named. What the
// document or the receipt component raises (a file that cannot be read, a missing template,
// an unknown printer) reaches the caller.
void PrintDANFE(const QString& xmlFile, const QString& printer, const QString& tenant);

// The DANFE's system line: the maker, this year and the rights notice.
QString SistemaText();

}  // namespace nfceprint
