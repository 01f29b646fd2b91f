/*
 * Shows a report's prepared pages one at a time, with paging, zoom, text search, printing, saving
 * and export. The page index, the zoom and the occurrence found decide what is seen, and render()
 * turns them into the image on the sheet. setCurrentPage() also brings the page number box and the
 * page tree into step, with their signals blocked so that they do not call back. The page index
 * and the occurrence refer to positions in the report's page list, so pagesChanged() has to run
 * after that list is replaced. Work on files, printers and page set-up runs inside ui::guarded.
 */
#include "printing/report/qt/ReportPreview.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/ui/FocusReturn.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/ScreenFit.h"
#include "printing/report/FontMetrics.h"
#include "printing/report/PagePainter.h"
#include "printing/report/PreparedReportFile.h"
#include "printing/report/qt/ReportDialogs.h"

namespace {

const QString kPreparedFilter = QStringLiteral("Relatório preparado (*.fp3)");
const QString kPdfFilter = QStringLiteral("Arquivo PDF (*.pdf)");
const QString kPngFilter = QStringLiteral("Imagens PNG (*.png)");

constexpr double kScreenDpi = 96;

// Takes the suffix without its dot and ignores case: "nota" becomes "nota.pdf", "nota.PDF" stays,
// and "nota.txt" becomes "nota.txt.pdf", so no typed part is lost.
QString withSuffix(const QString& file, const QString& suffix) {
    return QFileInfo(file).suffix().compare(suffix, Qt::CaseInsensitive) == 0 ? file : file + '.' + suffix;
}

}  // namespace

ReportPreview::ReportPreview(Report& report, QWidget* parent, const PdfInfo& pdfInfo, const PrintOptions& printOptions)
    : QDialog(parent), report_(report), pdfInfo_(pdfInfo), printOptions_(printOptions) {
    setWindowTitle(QStringLiteral("Visualização"));
    auto* layout = new QVBoxLayout(this);
    // Two rows, so that the window fits a screen of 1024 pixels: the report's files and page
    // set-up; then its view, the pages and "Fechar".
    auto* tools = new QHBoxLayout;
    auto* pages = new QHBoxLayout;
    // The button helper adds to the row this pointer names at the time of the call. Redirecting it
    // to the second row further down moves the later buttons there, and the order of the calls is
    // the order on screen.
    QHBoxLayout* row = tools;
    auto button = [&](const QString& text, const char* name, auto slot) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter typed in the
        // page number box could then press one.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        row->addWidget(b);
        return b;
    };
    // The arrows need no more room than their signs.
    auto arrow = [&](const QString& text, const char* name, auto slot) {
        QPushButton* b = button(text, name, slot);
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(text) + 24);
    };
    button(QStringLiteral("Imprimir"), "btImprimir", [this] { print(); });
    button(QStringLiteral("Abrir"), "btAbrir", [this] { open(); });
    button(QStringLiteral("Salvar"), "btSalvar", [this] { save(); });
    button(QStringLiteral("Exportar"), "btExportar", [this] { exportAs(); });
    button(QStringLiteral("PDF"), "btExportarPDF", [this] { quickExportPdf(); });
    QPushButton* outlineButton = button(QStringLiteral("Estrutura"), "btEstrutura", [this](bool on) { outline_->setVisible(on); });
    // The slot above shows or hides the tree by the checked state; a button that is not checkable
    // would keep passing false.
    outlineButton->setCheckable(true);
    button(QStringLiteral("Configurar página"), "btConfigurarPagina", [this] { pageSetup(); });
    // The slot is empty because the menu attached below does the work.
    QPushButton* toolsButton = button(QStringLiteral("Ferramentas"), "btFerramentas", [] {});
    auto* menu = new QMenu(toolsButton);
    auto action = [&](const QString& text, const char* name, auto slot) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
    };
    action(QStringLiteral("Página inteira"), "acPaginaInteira", [this] { fitPage(true); });
    action(QStringLiteral("Largura da página"), "acLarguraPagina", [this] { fitPage(false); });
    action(QStringLiteral("Tela cheia"), "acTelaCheia", [this] { toggleFullScreen(); });
    toolsButton->setMenu(menu);
    tools->addStretch();
    row = pages;
    button(QStringLiteral("Zoom +"), "btZoomMais", [this] { setZoom(zoom_ * 1.25); });
    button(QStringLiteral("Zoom -"), "btZoomMenos", [this] { setZoom(zoom_ / 1.25); });
    button(QStringLiteral("Localizar"), "btLocalizar", [this] { find(); });
    button(QStringLiteral("Localizar próxima"), "btLocalizarProxima", [this] { findNext(); })->setShortcut(Qt::Key_F3);
    pages->addStretch();
    arrow(QStringLiteral("|<"), "btPrimeira", [this] { setCurrentPage(1); });
    arrow(QStringLiteral("<"), "btAnterior", [this] { setCurrentPage(currentPage() - 1); });
    pageNumber_ = new QSpinBox(this);
    pageNumber_->setObjectName(QStringLiteral("edPagina"));
    // Follows a number typed or stepped by the operator. The comparison avoids a second redraw
    // when the box already agrees with the page shown.
    connect(pageNumber_, &QSpinBox::valueChanged, this, [this](int v) {
        if (v != currentPage()) setCurrentPage(v);
    });
    pages->addWidget(pageNumber_);
    pageTotal_ = new QLabel(this);
    pages->addWidget(pageTotal_);
    arrow(QStringLiteral(">"), "btProxima", [this] { setCurrentPage(currentPage() + 1); });
    arrow(QStringLiteral(">|"), "btUltima", [this] { setCurrentPage(pageCount()); });
    button(QStringLiteral("Fechar"), "btFechar", [this] { accept(); });
    layout->addLayout(tools);
    layout->addLayout(pages);

    auto* split = new QSplitter(this);
    outline_ = new QTreeWidget(split);
    outline_->setObjectName(QStringLiteral("Estrutura"));
    outline_->setHeaderHidden(true);
    outline_->hide();
    // The tree has one top-level item per page, in page order, so the item at index 2 leads to
    // page 3. The item is null when no row is current.
    connect(outline_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item) setCurrentPage(outline_->indexOfTopLevelItem(item) + 1);
    });
    scroll_ = new QScrollArea(split);
    sheet_ = new QLabel;
    sheet_->setObjectName(QStringLiteral("Pagina"));
    sheet_->setFrameShape(QFrame::Box);
    // The scroll area takes ownership of the label, which was created without a parent.
    scroll_->setWidget(sheet_);
    scroll_->setAlignment(Qt::AlignHCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    split->setStretchFactor(1, 1);
    layout->addWidget(split);
    resize(700, 800);
    ui::fitToScreen(this);
    // Stays after the widgets are built: it fills the number box, the total, the tree and the
    // sheet.
    pagesChanged();
}

void ReportPreview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ui::fitToScreen(this);
}

// Starts over at the first page of the list. With no pages the index is -1, which render(),
// pageSetup() and fitPage() test before they touch the list.
void ReportPreview::pagesChanged() {
    const int n = pageCount();
    page_ = n > 0 ? 0 : -1;
    // An occurrence from the former list could point at a page, item or line that no longer
    // exists.
    found_ = {};
    {
        // Changing the range can change the value too; unblocked, that would call setCurrentPage()
        // in the middle of the reset.
        const QSignalBlocker block(pageNumber_);
        pageNumber_->setRange(n > 0 ? 1 : 0, n);
        pageNumber_->setValue(currentPage());
    }
    pageTotal_->setText(QStringLiteral("de %1").arg(n));
    const QSignalBlocker block(outline_);
    outline_->clear();
    for (int i = 0; i < n; ++i) outline_->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("Página %1").arg(i + 1)}));
    render();
}

// Takes a page number counted from 1 and clamps it, so the arrows need no checks of their own: "<"
// on the first page asks for 0 and gets 1, and with 5 pages a request for 6 gives 5, stored as
// index 4.
void ReportPreview::setCurrentPage(int page) {
    if (pageCount() == 0) return;
    page_ = std::clamp(page, 1, pageCount()) - 1;
    {
        const QSignalBlocker block(pageNumber_);
        pageNumber_->setValue(currentPage());
    }
    const QSignalBlocker block(outline_);
    outline_->setCurrentItem(outline_->topLevelItem(page_));
    render();
}

void ReportPreview::setZoom(double zoom) {
    // The limits bound the size of the image drawn: 24 dpi at 0.25 and 768 dpi at 8. A step from 7
    // to 8.75 stops at 8.
    zoom_ = std::clamp(zoom, 0.25, 8.0);
    render();
}

void ReportPreview::render() {
    if (page_ < 0) {
        image_ = QImage();
        sheet_->clear();
        return;
    }
    const PreparedPage& page = report_.preparedPages()[size_t(page_)];
    const double dpi = kScreenDpi * zoom_;
    image_ = renderPreparedPage(page, dpi);
    if (found_.valid() && found_.page == page_) {
        // The occurrence found gets a yellow mark over its letters.
        const PreparedItem& it = page.items[size_t(found_.item)];
        const PreparedLine& l = it.lines[size_t(found_.line)];
        // Pixels per millimetre, about 3.78 at zoom 1. The positions below are summed in
        // millimetres from the corner of the sheet and scaled when the mark is filled.
        const double k = dpi / 25.4;
        // The occurrence starts after the page margin, the item, the line's own offset and the
        // width of the letters before it, measured in the item's font.
        const double x = page.margins.left + it.left + l.x + fontmetrics::textWidth(l.text.left(found_.position), it.font);
        const double w = fontmetrics::textWidth(l.text.mid(found_.position, found_.length), it.font);
        // The line stores its baseline, so the ascent is taken off to reach the top of the
        // letters.
        const double top = page.margins.top + it.top + l.baseline - fontmetrics::ascent(it.font);
        QPainter p(&image_);
        // Multiplying keeps the text readable under the mark: white paper turns yellow while black
        // letters stay black.
        p.setCompositionMode(QPainter::CompositionMode_Multiply);
        p.fillRect(QRectF(x * k, top * k, w * k, fontmetrics::lineHeight(it.font) * k), QColor(255, 230, 0));
    }
    sheet_->setPixmap(QPixmap::fromImage(image_));
    // The scroll area leaves its widget's size alone, so the label must follow the image for the
    // scroll bars to match the zoom.
    sheet_->resize(image_.size());
}

void ReportPreview::print() {
    ui::guarded([this] {
        // Works on a copy, so the printer and copies chosen here do not alter the options the
        // preview was given. The dialog is run here, before printReport(), hence showDialog is
        // cleared.
        PrintOptions o = printOptions_;
        o.showDialog = false;
        o.parent = this;
        if (reportDialogs().printSetup(this, o)) printReport(report_, o);
    });
}

void ReportPreview::open() {
    const QString file = reportDialogs().openFileName(this, QStringLiteral("Abrir relatório"), kPreparedFilter);
    if (file.isEmpty()) return;
    ui::guarded([&] {
        loadPreparedReport(report_, file);
        // Follows the load at once, as the page index and the occurrence still refer to the former
        // pages. It is skipped if the load throws.
        pagesChanged();
    });
}

void ReportPreview::save() {
    const QString file = reportDialogs().saveFileName(this, QStringLiteral("Salvar relatório"), kPreparedFilter, nullptr);
    if (file.isEmpty()) return;
    ui::guarded([&] { savePreparedReport(report_, withSuffix(file, QStringLiteral("fp3"))); });
}

void ReportPreview::exportAs() {
    QString filter;
    const QString file = reportDialogs().saveFileName(this, QStringLiteral("Exportar"), kPdfFilter + ";;" + kPngFilter, &filter);
    if (file.isEmpty()) return;
    ui::guarded([&] {
        // PDF is the fallback: a filter left empty or not equal to the PNG text exports a PDF.
        if (filter != kPngFilter) {
            report_.exportPdf(withSuffix(file, QStringLiteral("pdf")), pdfInfo_, report_.progress.get());
            return;
        }
        // One image per page: "nome.png" for a single page, "nome-1.png", "nome-2.png"... otherwise.
        const QString base = withSuffix(file, QStringLiteral("png")).chopped(4);
        ReportProgressScope status(report_.progress.get(), ReportStage::Exporting);
        const int n = pageCount();
        for (int i = 0; i < n; ++i) {
            status.step(i + 1, n);
            const QString name = n == 1 ? base + ".png" : QStringLiteral("%1-%2.png").arg(base).arg(i + 1);
            // Drawn at 192 dpi whatever the zoom on screen. A failed save ends the export, and the
            // images already written stay on disk.
            if (!report_.renderPage(i, kScreenDpi * 2).save(name, "PNG"))
                throw EReportError(QStringLiteral("Não foi possível gravar o arquivo \"%1\"").arg(name));
        }
    });
}

void ReportPreview::quickExportPdf() {
    const QString file = reportDialogs().saveFileName(this, QStringLiteral("Exportar PDF"), kPdfFilter, nullptr);
    if (file.isEmpty()) return;
    ui::guarded([&] { report_.exportPdf(withSuffix(file, QStringLiteral("pdf")), pdfInfo_, report_.progress.get()); });
}

void ReportPreview::find() {
    QString text = findText_;
    // Giving up or leaving the text empty keeps the former search text and its mark.
    if (!ui::inputQuery(QStringLiteral("Localizar"), QStringLiteral("Texto a localizar:"), text) || text.isEmpty()) return;
    findText_ = text;
    // Without an occurrence to continue from, findNext() begins at the first page.
    found_ = {};
    findNext();
}

void ReportPreview::findNext() {
    // With no text yet, find() asks for one and calls back here; it returns without calling when
    // the answer is empty, so the two do not loop.
    if (findText_.isEmpty()) {
        find();
        return;
    }
    const auto& pages = report_.preparedPages();
    // From just after the occurrence found last (or from the start), in reading order.
    Found from = found_.valid() ? found_ : Found{0, 0, 0, -1, 0};
    for (int p = from.page; p < int(pages.size()); ++p) {
        const auto& items = pages[size_t(p)].items;
        for (int i = p == from.page ? from.item : 0; i < int(items.size()); ++i) {
            const auto& lines = items[size_t(i)].lines;
            // The stored line and position apply to the item where the search resumes; later items
            // are read from their first line.
            const bool sameItem = p == from.page && i == from.item;
            for (int l = sameItem ? from.line : 0; l < int(lines.size()); ++l) {
                const int start = sameItem && l == from.line ? from.position + 1 : 0;
                const int at = lines[size_t(l)].text.indexOf(findText_, start, Qt::CaseInsensitive);
                if (at < 0) continue;
                // Stored before the page changes, because setCurrentPage() renders and the mark is
                // drawn from this value.
                found_ = {p, i, l, at, int(findText_.size())};
                setCurrentPage(p + 1);
                return;
            }
        }
    }
    // Read before the occurrence is cleared, to tell "no more" from "not found". Clearing it
    // removes the mark and makes the next search start again from the first page.
    const bool again = found_.valid();
    found_ = {};
    render();
    ui::information(again ? QStringLiteral("Não há mais ocorrências de \"%1\".").arg(findText_)
                          : QStringLiteral("Texto \"%1\" não encontrado.").arg(findText_),
                    QStringLiteral("Localizar"));
}

void ReportPreview::pageSetup() {
    if (page_ < 0) return;
    const PreparedPage& current = report_.preparedPages()[size_t(page_)];
    // The dialog opens with the values of the page shown, but the result is applied to all pages.
    ReportPageSetup setup{current.width, current.height, current.margins};
    if (!reportDialogs().pageSetup(this, setup)) return;
    ui::guarded([&] {
        // The margins must leave some paper between them: 105 on both sides of a 210 mm sheet is
        // refused. The check comes before the loop, so a refused set-up changes no page.
        if (setup.width <= 0 || setup.height <= 0 || setup.margins.left < 0 || setup.margins.top < 0 ||
            setup.margins.right < 0 || setup.margins.bottom < 0 ||
            setup.margins.left + setup.margins.right >= setup.width || setup.margins.top + setup.margins.bottom >= setup.height)
            throw EReportError(QStringLiteral("Configuração de página inválida"));
        for (PreparedPage& p : report_.preparedPages()) {
            p.width = setup.width;
            p.height = setup.height;
            p.margins = setup.margins;
        }
        render();
    });
}

void ReportPreview::fitPage(bool wholePage) {
    if (page_ < 0) return;
    const PreparedPage& p = report_.preparedPages()[size_t(page_)];
    // Four pixels are held back in both directions, leaving the sheet slightly smaller than the
    // view.
    const QSize room = scroll_->viewport()->size() - QSize(4, 4);
    const double k = kScreenDpi / 25.4;
    // The zoom at which the sheet fills the room: 210 mm is about 794 pixels at zoom 1, so 1000
    // pixels of room give about 1.26. For the whole page the smaller of the two ratios is used,
    // and setZoom() applies its limits.
    const double byWidth = room.width() / (p.width * k), byHeight = room.height() / (p.height * k);
    setZoom(wholePage ? std::min(byWidth, byHeight) : byWidth);
}

void ReportPreview::toggleFullScreen() {
    if (isFullScreen()) showNormal();
    else showFullScreen();
}

// Runs the preview modally, so the dialog on the stack lives until the operator closes it.
void showReportPreview(Report& report, QWidget* parent, const PdfInfo& pdfInfo, const PrintOptions& printOptions) {
    ReportPreview preview(report, parent, pdfInfo, printOptions);
    ui::execModal(preview);
}
