#pragma once
#include <QByteArray>
#include <QString>

#include "printing/report/ReportTypes.h"

// The standard PDF fonts that stand for the template's fonts, and their metrics. Layout,
// PDF and raster output all measure with these, so every output breaks lines alike.
struct StandardFont {
    const char* pdfName;    // one of the 14 standard fonts
    double hScale;          // horizontal scaling in per cent (narrow faces)
    QString screenFamily;   // the metric twin used on screens and printers
};

StandardFont standardFont(const ReportFont& font);

namespace fontmetrics {
constexpr double kMmPerPt = 25.4 / 72.0;
// Width in millimetres of a text (converted to Windows-1252 first).
double textWidth(const QString& text, const ReportFont& font);
double ascent(const ReportFont& font);      // millimetres above the baseline
double descent(const ReportFont& font);     // millimetres below the baseline
double lineHeight(const ReportFont& font);  // millimetres from one baseline to the next
}  // namespace fontmetrics
