#pragma once
#include <QString>

#include "printing/report/Report.h"
#include "printing/report/ReportSheets.h"

class QWidget;

struct PrintOptions {
    QString printerName;  // empty: the system's default printer
    int copies = 1;
    bool showDialog = false;
    QString documentName;
    QWidget* parent = nullptr;
    TfrxPrintMode printMode = pmDefault;
    int printOnSheet = 0;  // the sheet of the modes other than the default; 0: the printer's paper
};

// Prints the prepared pages: in the default mode each on a sheet of its own size, in the other
// modes on the sheets that the options name. Pages of different sizes go as separate jobs,
// one per run of pages of one size. An unknown printer raises EReportError; a print
// dialog the operator cancels prints nothing. The report's progress is told of every page; a
// stop before the first prints nothing, a later one ends the job after the pages already drawn,
// and both raise EReportCancelled. Returns whether it printed.
bool printReport(const Report& report, const PrintOptions& options);
