#pragma once
#include <QString>

#include "printing/report/Report.h"

class QWidget;

struct PrintOptions {
    QString printerName;  // empty: the system's default printer
    int copies = 1;
    bool showDialog = false;
    QString documentName;
    QWidget* parent = nullptr;
};

// Prints the prepared pages, each on a sheet of its own size. An unknown printer raises
// EReportError; a print dialog the operator cancels prints nothing. Returns whether it printed.
bool printReport(const Report& report, const PrintOptions& options);
