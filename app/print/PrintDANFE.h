#pragma once
#include <QString>

namespace nfceprint {

// Prints the DANFE NFC-e of every document of the XML file from the template
// "report/DANFeNFCe2.fr3" beside the host executable, with the logo "report/<tenant>.bmp", on
// the named printer without a dialog, or as a preview when no printer is named. What the
// document or the receipt component raises (a file that cannot be read, a missing template,
// an unknown printer) reaches the caller.
void PrintDANFE(const QString& xmlFile, const QString& printer, const QString& tenant);

// The DANFE's system line: the maker, this year and the rights notice.
QString SistemaText();

}  // namespace nfceprint
