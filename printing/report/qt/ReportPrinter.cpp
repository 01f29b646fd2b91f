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
    // Only a standard sheet laid across (A4 landscape) is turned; a short receipt is a roll's
    // paper, wider than tall, and goes as it was drawn.
    const QSizeF across(p.height, p.width);
    const bool turned = p.width > p.height &&
                        QPageSize::id(across, QPageSize::Millimeter, QPageSize::FuzzyMatch) != QPageSize::Custom;
    const QPageSize size = turned ? QPageSize(across, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch)
                                  : QPageSize(QSizeF(p.width, p.height), QPageSize::Millimeter, QString(),
                                              QPageSize::ExactMatch);
    return QPageLayout(size, turned ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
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

    // A CUPS job is printed on one paper size, the one its last page asks for: each run of
    // pages of one size goes as a job of its own. Copies of a print of several runs are made
    // by sending the runs again, so that they come out collated.
    struct Run { size_t from, to; };
    std::vector<Run> runs;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i == 0 || !(layoutOf(pages[i]) == layoutOf(pages[i - 1]))) runs.push_back({i, i + 1});
        else runs.back().to = i + 1;
    }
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
    // The paper the operator chose in the dialog is the first run's.
    const QPageLayout chosen = printer.pageLayout();
    int sets = 1;
    if (runs.size() > 1) {
        sets = std::max(1, printer.copyCount());
        printer.setCopyCount(1);
    }
    const int total = int(pages.size()) * sets;
    ReportProgressScope status(report.progress.get(), ReportStage::Printing);
    int done = 0;
    for (int set = 0; set < sets; ++set) {
        for (const Run& run : runs) {
            // Qt cannot take back a job once begun: a stop ends it after the pages drawn.
            status.step(done + 1, total);
            printer.setPageLayout(&run == &runs.front() ? chosen : layoutOf(pages[run.from]));
            QPainter painter;
            if (!painter.begin(&printer))
                throw EReportError(QStringLiteral("Não foi possível imprimir em \"%1\"").arg(info.printerName()));
            for (size_t i = run.from; i < run.to; ++i) {
                if (i > run.from) {
                    try {
                        status.step(done + 1, total);
                    } catch (const EReportCancelled&) {
                        painter.end();
                        throw;
                    }
                    printer.newPage();
                }
                paintPreparedPage(painter, pages[i], printer.resolution() / 25.4);
                ++done;
            }
            painter.end();
        }
    }
    return true;
}
