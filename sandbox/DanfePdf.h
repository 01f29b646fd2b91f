#pragma once
#include <string>

namespace sandbox {

// Draws the DANFE NFC-e of an authorised document's XML with the module's receipt component
// and template, as the PDF the DFe service hands out; throws std::runtime_error when it cannot.
void drawDanfePdf(const std::string& xmlFile, const std::string& pdfFile);

}  // namespace sandbox
