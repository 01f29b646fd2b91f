/*
 * Answers requests for file names, a printer and a page layout with Qt's modal dialogs, and holds
 * the pointer through which another implementation can take their place. The two set-up dialogs
 * work on a temporary QPrinter: the caller's values go in, the operator edits them, and the
 * results are copied back on acceptance. A cancelled set-up therefore returns false and leaves the
 * caller's struct as it was.
 */
#include "printing/report/qt/ReportDialogs.h"

#include "platform/ui/FocusReturn.h"

#include <QFileDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

ReportDialogs::~ReportDialogs() = default;

namespace {

class QtReportDialogs : public ReportDialogs {
public:
    QString openFileName(QWidget* parent, const QString& caption, const QString& filters) override {
        // The static Qt call returns once its dialog has closed, so this object lives for as long
        // as the dialog is open.
        ui::FocusReturn back;
        return QFileDialog::getOpenFileName(parent, caption, QString(), filters);
    }
    QString saveFileName(QWidget* parent, const QString& caption, const QString& filters, QString* selectedFilter) override {
        ui::FocusReturn back;
        return QFileDialog::getSaveFileName(parent, caption, QString(), filters, selectedFilter);
    }
    bool printSetup(QWidget* parent, PrintOptions& options) override {
        // An empty printer name selects the system's default printer.
        const QPrinterInfo info = options.printerName.isEmpty() ? QPrinterInfo::defaultPrinter()
                                                                : QPrinterInfo::printerInfo(options.printerName);
        QPrinter printer(info);
        // Counts below one are raised, so 0 copies opens the dialog with 1.
        printer.setCopyCount(std::max(1, options.copies));
        QPrintDialog dialog(&printer, parent);
        if (ui::execModal(dialog) != QDialog::Accepted) return false;
        options.printerName = printer.printerName();
        options.copies = printer.copyCount();
        return true;
    }
    bool pageSetup(QWidget* parent, ReportPageSetup& setup) override {
        QPrinter printer;
        printer.setPageLayout(QPageLayout(QPageSize(QSizeF(setup.width, setup.height), QPageSize::Millimeter),
                                          setup.width > setup.height ? QPageLayout::Landscape : QPageLayout::Portrait,
                                          QMarginsF(setup.margins.left, setup.margins.top, setup.margins.right, setup.margins.bottom),
                                          QPageLayout::Millimeter));
        QPageSetupDialog dialog(&printer, parent);
        if (ui::execModal(dialog) != QDialog::Accepted) return false;
        const QPageLayout layout = printer.pageLayout();
        // The full rectangle covers the whole sheet with its margins, the same measure that
        // PreparedPage keeps.
        const QSizeF size = layout.fullRect(QPageLayout::Millimeter).size();
        const QMarginsF m = layout.margins(QPageLayout::Millimeter);
        setup.width = size.width();
        setup.height = size.height();
        setup.margins = {m.left(), m.top(), m.right(), m.bottom()};
        return true;
    }
};

QtReportDialogs qtDialogs;
ReportDialogs* installed = nullptr;

}  // namespace

// The pointer is read at each call, so a change of dialogs takes effect from the next request on.
ReportDialogs& reportDialogs() { return installed ? *installed : qtDialogs; }
void setReportDialogs(ReportDialogs* dialogs) { installed = dialogs; }
