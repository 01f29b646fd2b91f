#include "printing/report/qt/ReportPrinter.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/ui/FocusReturn.h"
#include "printing/report/PagePainter.h"

namespace {

QPageLayout layoutOf(const PreparedPage& p) {
    return QPageLayout(QPageSize(QSizeF(p.width, p.height), QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       p.width > p.height ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

}  // namespace

bool printReport(const Report& report, const PrintOptions& options) {
    const QPrinterInfo info = options.printerName.isEmpty() ? QPrinterInfo::defaultPrinter()
                                                            : QPrinterInfo::printerInfo(options.printerName);
    if (info.isNull()) {
        if (options.printerName.isEmpty()) throw EReportError(QStringLiteral("Nenhuma impressora padrão definida"));
        throw EReportError(QStringLiteral("Impressora \"%1\" não encontrada").arg(options.printerName));
    }
    if (report.preparedPages().empty()) return false;
    std::vector<PreparedPage> sheets;
    if (options.printMode != pmDefault) {
        std::optional<SheetSize> sheet = sheetOfPaper(options.printOnSheet);
        if (!sheet) {
            const QSizeF paper = info.defaultPageSize().size(QPageSize::Millimeter);
            sheet = paper.isValid() && !paper.isEmpty() ? SheetSize{paper.width(), paper.height()} : SheetSize{210, 297};
        }
        sheets = arrangeOnSheets(report.preparedPages(), options.printMode, *sheet);
    }
    const std::vector<PreparedPage>& pages = options.printMode == pmDefault ? report.preparedPages() : sheets;

    QPrinter printer(info, QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setCopyCount(std::max(1, options.copies));
    printer.setCollateCopies(true);
    if (!options.documentName.isEmpty()) printer.setDocName(options.documentName);
    printer.setPageLayout(layoutOf(pages.front()));
    if (options.showDialog) {
        QPrintDialog dialog(&printer, options.parent);
        if (ui::execModal(dialog) != QDialog::Accepted) return false;
    }
    ReportProgressScope status(report.progress.get(), ReportStage::Printing);
    status.step(1, int(pages.size()));
    QPainter painter;
    if (!painter.begin(&printer))
        throw EReportError(QStringLiteral("Não foi possível imprimir em \"%1\"").arg(info.printerName()));
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            // Qt cannot take back a job once begun: a stop here ends it after the pages drawn.
            try {
                status.step(int(i) + 1, int(pages.size()));
            } catch (const EReportCancelled&) {
                painter.end();
                throw;
            }
            printer.setPageLayout(layoutOf(pages[i]));
            printer.newPage();
        }
        paintPreparedPage(painter, pages[i], printer.resolution() / 25.4);
    }
    painter.end();
    return true;
}
