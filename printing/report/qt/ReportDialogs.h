#pragma once
#include <QString>

#include "printing/report/ReportTypes.h"
#include "printing/report/qt/ReportPrinter.h"

class QWidget;

// The size and margins of the prepared pages, as the page setup shows them (millimetres).
struct ReportPageSetup {
    double width = 0, height = 0;
    ReportMargins margins;
};

// The dialogs of the preview: the files it opens and writes, the printer it prints on and the
// page setup. Tests install their own to answer without windows.
class ReportDialogs {
public:
    virtual ~ReportDialogs();
    // An empty name when the operator gave none. `filters` as Qt writes them ("PDF (*.pdf)"),
    // separated by ";;"; `selectedFilter` receives the one chosen.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& filters) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& filters, QString* selectedFilter) = 0;
    // Printer and copies; false when the operator gave up.
    virtual bool printSetup(QWidget* parent, PrintOptions& options) = 0;
    virtual bool pageSetup(QWidget* parent, ReportPageSetup& setup) = 0;
};

// The dialogs of the process: Qt's own unless others were installed.
ReportDialogs& reportDialogs();
// Installs dialogs (not owned); nullptr restores Qt's.
void setReportDialogs(ReportDialogs* dialogs);
