/*
 * Operates the preview window the way a user would, finding its buttons and actions by object name
 * and checking the current page, the page image and the files written. Dialogs and message boxes
 * are answered from scripts, and since a click runs its whole action before returning, each answer
 * must be queued before the click that needs it. The preview works on the report it was given and
 * not on a copy: opening a file or changing the page setup alters that report's prepared pages,
 * which the tests then inspect directly.
 */
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "platform/DateTime.h"
#include "platform/ui/TestPrompter.h"
#include "printing/report/FontMetrics.h"
#include "printing/report/PreparedReportFile.h"
#include "printing/report/qt/ReportPreview.h"
#include "printing/report/qt/ReportProgressWindow.h"
#include "tests/printing/report/ReportFixture.h"
#include "tests/printing/report/qt/ScriptedReportDialogs.h"

using namespace reporttest;

namespace {

// One directory up, because the macro names a different directory here than in the tests of the
// engine.
const QString kReceipt = QStringLiteral(PDV_TEST_DIR "/../receipt.fr3");

// Three receipts in one prepared report, each with its own QR code.
class Preview : public PreparedReceipts {
protected:
    // The three pages are prepared first, so the preview has them from the moment it is built.
    void SetUp() override {
        prepareReceipts({"CUPOM 1", "CUPOM 2", "CUPOM 3"});
        preview = std::make_unique<ReportPreview>(report, nullptr, info);
    }
    void click(const char* name) {
        auto* b = preview->findChild<QPushButton*>(name);
        // A failed ASSERT leaves only this helper, not the test that called it; the test carries
        // on without the click having happened.
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    void trigger(const char* name) {
        auto* a = preview->findChild<QAction*>(name);
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    }
    ScriptedReportDialogs dialogs;
    ui::TestPrompter prompter;
    // Declared last and so destroyed first, while the scripted dialogs, the prompter and the
    // report are still alive.
    std::unique_ptr<ReportPreview> preview;
};

TEST_F(Preview, OffersEveryButtonButEditing) {
    for (const char* name : {"btImprimir", "btAbrir", "btSalvar", "btExportar", "btExportarPDF", "btZoomMais", "btZoomMenos",
                             "btLocalizar", "btLocalizarProxima", "btEstrutura", "btConfigurarPagina", "btFerramentas",
                             "btPrimeira", "btAnterior", "btProxima", "btUltima", "btFechar"})
        EXPECT_NE(preview->findChild<QPushButton*>(name), nullptr) << name;
    EXPECT_NE(preview->findChild<QSpinBox*>("edPagina"), nullptr);
    // Looks at every button the window has, not just those listed above, so an editing button
    // under a new name is caught by its caption or its object name.
    for (QPushButton* b : preview->findChildren<QPushButton*>()) {
        EXPECT_FALSE(b->text().contains("Editar", Qt::CaseInsensitive)) << b->objectName().toStdString();
        EXPECT_FALSE(b->objectName().contains("Edit", Qt::CaseInsensitive)) << b->objectName().toStdString();
    }
}

TEST_F(Preview, NavigatorAndOutlineMoveBetweenPages) {
    EXPECT_EQ(preview->pageCount(), 3);
    auto* number = preview->findChild<QSpinBox*>("edPagina");
    struct Step { const char* button; int page; };
    // The null button checks the starting state. Going forward from page 3 and back from page 1
    // must stay where they are, without wrapping round. Pages count from 1 here.
    for (const Step& s : {Step{nullptr, 1}, Step{"btProxima", 2}, Step{"btProxima", 3}, Step{"btProxima", 3},
                          Step{"btPrimeira", 1}, Step{"btAnterior", 1}, Step{"btUltima", 3}, Step{"btAnterior", 2}}) {
        if (s.button) click(s.button);
        EXPECT_EQ(preview->currentPage(), s.page) << (s.button ? s.button : "start");
        EXPECT_EQ(number->value(), s.page);
    }
    // The link works both ways: typing a number moves the preview, just as the buttons update the
    // number.
    number->setValue(1);
    EXPECT_EQ(preview->currentPage(), 1);
    // The page on screen is that page: its own QR code.
    click("btUltima");
    const QString png = path("tela.png");
    ASSERT_TRUE(preview->pageImage().save(png));
    EXPECT_EQ(decodeQr(png), "CUPOM 3");

    auto* outline = preview->findChild<QTreeWidget*>("Estrutura");
    // isHidden is used because this window is never shown; isVisible would be false for each of
    // its children, whatever their own state.
    EXPECT_TRUE(outline->isHidden());
    click("btEstrutura");
    EXPECT_FALSE(outline->isHidden());
    ASSERT_EQ(outline->topLevelItemCount(), 3);
    EXPECT_EQ(outline->topLevelItem(1)->text(0), QString::fromUtf8("Página 2"));
    outline->setCurrentItem(outline->topLevelItem(1));
    EXPECT_EQ(preview->currentPage(), 2);
    click("btEstrutura");
    EXPECT_TRUE(outline->isHidden());
}

TEST_F(Preview, SavedReportLoadsBackAndExportsTheSameBytes) {
    // Taken before anything is saved, as the reference for the reloaded report and for both
    // exports. The comparisons need an unchanged date, since the PDF bytes depend on the clock.
    const QByteArray pdf = report.pdfBytes(info);
    dialogs.files.push_back({path("cupons")});  // the suffix is added
    click("btSalvar");
    ASSERT_TRUE(QFile::exists(path("cupons.fp3")));

    // Another preview, of a report of one page, opens the file saved.
    Report other;
    other.loadFromFile(kReceipt);
    data.bind(other);
    ASSERT_TRUE(other.prepare());
    ReportPreview second(other, nullptr, info);
    dialogs.files.push_back({path("cupons.fp3")});
    second.findChild<QPushButton*>("btAbrir")->click();
    // The single page of the other report is replaced, not added to: three pages, not four.
    EXPECT_EQ(second.pageCount(), 3);
    EXPECT_EQ(second.findChild<QTreeWidget*>("Estrutura")->topLevelItemCount(), 3);
    EXPECT_EQ(other.pdfBytes(info), pdf);

    // Export and quick export write the PDF of the pages on screen.
    dialogs.files.push_back({path("exportado.pdf"), "Arquivo PDF (*.pdf)"});
    second.findChild<QPushButton*>("btExportar")->click();
    dialogs.files.push_back({path("rapido")});
    second.findChild<QPushButton*>("btExportarPDF")->click();
    EXPECT_EQ(readFile("exportado.pdf"), pdf);
    EXPECT_EQ(readFile("rapido.pdf"), pdf);
    // Or one image per page.
    dialogs.files.push_back({path("pagina.png"), "Imagens PNG (*.png)"});
    second.findChild<QPushButton*>("btExportar")->click();
    // The single name chosen becomes one file per page, with the page number put before the
    // suffix: pagina-1.png to pagina-3.png.
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(decodeQr(path(QStringLiteral("pagina-%1.png").arg(i))), "CUPOM " + QByteArray::number(i));

    // A file given up on changes nothing; a broken one says so and keeps the pages.
    dialogs.files.push_back({QString()});
    second.findChild<QPushButton*>("btAbrir")->click();
    // Valid JSON, but not a saved report. The error must name the file, and the three pages loaded
    // earlier must survive the failed attempt.
    writeFile("quebrado.fp3", "{}");
    dialogs.files.push_back({path("quebrado.fp3")});
    prompter.expectContaining(ui::PromptKind::Error, path("quebrado.fp3"));
    second.findChild<QPushButton*>("btAbrir")->click();
    EXPECT_EQ(second.pageCount(), 3);
    EXPECT_EQ(other.pdfBytes(info), pdf);
}

TEST_F(Preview, FindHighlightsEachOccurrenceInTurn) {
    // "PRODUTO 1" and "PRODUTO 2" on each of the three receipts.
    prompter.expectInput(QString::fromUtf8("Texto a localizar:"), "produto");
    click("btLocalizar");
    struct Hit { int page; const char* text; };
    const Hit hits[] = {{1, "PRODUTO 1"}, {1, "PRODUTO 2"}, {2, "PRODUTO 1"}, {2, "PRODUTO 2"}, {3, "PRODUTO 1"}, {3, "PRODUTO 2"}};
    for (size_t i = 0; i < std::size(hits); ++i) {
        SCOPED_TRACE(i);
        // The hit is held as indexes counted from 0 for page, item and line, plus the position and
        // length of the match within that line's text. The page shown to the user is therefore
        // f.page + 1.
        const auto& f = preview->found();
        ASSERT_TRUE(f.valid());
        EXPECT_EQ(preview->currentPage(), hits[i].page);
        EXPECT_EQ(f.page + 1, hits[i].page);
        const PreparedItem& it = report.preparedPages()[size_t(f.page)].items[size_t(f.item)];
        const PreparedLine& line = it.lines[size_t(f.line)];
        EXPECT_TRUE(line.text.endsWith(hits[i].text)) << line.text.toStdString();
        EXPECT_EQ(line.text.mid(f.position, f.length), "PRODUTO");
        // Yellow lies over the letters found and nowhere else on the page on screen.
        const PreparedPage& page = report.preparedPages()[size_t(f.page)];
        const double k = 96 / 25.4;
        // Rebuilds in millimetres where the match was drawn: page margin, item, line, then the
        // width of the text before it. The top is the baseline less the ascent of the font.
        const double x = page.margins.left + it.left + line.x + fontmetrics::textWidth(line.text.left(f.position), it.font);
        const double top = page.margins.top + it.top + line.baseline - fontmetrics::ascent(it.font);
        const QRectF mark(x * k, top * k, fontmetrics::textWidth("PRODUTO", it.font) * k, fontmetrics::lineHeight(it.font) * k);
        const QImage& img = preview->pageImage();
        int inside = 0, outside = 0;
        for (int py = 0; py < img.height(); ++py)
            for (int px = 0; px < img.width(); ++px) {
                const QColor c = img.pixelColor(px, py);
                // A pixel counts as yellow when its blue is more than 60 below both red and green.
                // White, grey and black have equal channels and never count. The expected area is
                // widened by one pixel on each side for rounding and smoothed edges.
                if (c.blue() + 60 < c.red() && c.blue() + 60 < c.green()) ++(mark.adjusted(-1, -1, 1, 1).contains(px, py) ? inside : outside);
            }
        // Half is enough, because the dark letters cover part of the highlight.
        EXPECT_GT(inside, mark.width() * mark.height() / 2);
        EXPECT_EQ(outside, 0);
        // No click after the sixth hit, so the click below is the one that runs past the end.
        if (i + 1 < std::size(hits)) click("btLocalizarProxima");
    }
    prompter.expect(ui::PromptKind::Information, QString::fromUtf8("Não há mais ocorrências de \"produto\"."));
    click("btLocalizarProxima");
    EXPECT_FALSE(preview->found().valid());
    prompter.expectInput(QString::fromUtf8("Texto a localizar:"), "NADA DISSO");
    prompter.expect(ui::PromptKind::Information, QString::fromUtf8("Texto \"NADA DISSO\" não encontrado."));
    click("btLocalizar");
}

TEST_F(Preview, ZoomToolsAndPageSetupRedrawThePages) {
    const QSize normal = preview->pageImage().size();
    click("btZoomMais");
    EXPECT_GT(preview->pageImage().width(), normal.width());
    click("btZoomMenos");
    // The first click undoes the enlargement; only the second goes below the starting size.
    click("btZoomMenos");
    EXPECT_LT(preview->pageImage().width(), normal.width());
    // Both fit commands depend on the window size, so it is fixed before they are compared.
    preview->resize(800, 900);
    trigger("acLarguraPagina");
    const double byWidth = preview->zoom();
    trigger("acPaginaInteira");
    EXPECT_LT(preview->zoom(), byWidth);  // a receipt is taller than it is wide
    preview->show();
    trigger("acTelaCheia");
    EXPECT_TRUE(preview->isFullScreen());
    trigger("acTelaCheia");
    EXPECT_FALSE(preview->isFullScreen());
    preview->hide();

    dialogs.page = ReportPageSetup{100, 150, {10, 5, 10, 5}};
    click("btConfigurarPagina");
    for (const PreparedPage& p : report.preparedPages()) {
        EXPECT_EQ(p.width, 100);
        EXPECT_EQ(p.height, 150);
        EXPECT_EQ(p.margins.left, 10);
        EXPECT_EQ(p.margins.top, 5);
    }
    // 100 mm is about 378 pixels at 96 dpi, multiplied by the zoom still in force from the fit
    // command.
    EXPECT_NEAR(preview->pageImage().width(), 100 * 96 / 25.4 * preview->zoom(), 2);
    // Margins that leave no room are refused.
    dialogs.page = ReportPageSetup{100, 150, {60, 5, 60, 5}};
    prompter.expect(ui::PromptKind::Error, QString::fromUtf8("Configuração de página inválida"));
    click("btConfigurarPagina");
    EXPECT_EQ(report.preparedPages()[0].margins.left, 10);
}

TEST_F(Preview, ProgressWindowStopsAnExportAndSaysSo) {
    auto window = std::make_shared<ReportProgressWindow>();
    report.progress = window;
    int steps = 0;
    // The operator presses "Cancelar" while the second page is exported.
    struct Pressing : ReportProgress {
        ReportProgressWindow* w;
        int* steps;
        bool step(ReportStage s, int page, int total) override {
            ++*steps;
            if (page == 2) w->findChild<QPushButton*>("btCancelar")->click();
            return w->step(s, page, total);
        }
        void finish() override { w->finish(); }
    };
    auto pressing = std::make_shared<Pressing>();
    pressing->w = window.get();
    pressing->steps = &steps;
    report.progress = pressing;
    dialogs.files.push_back({path("parado.pdf")});
    prompter.expect(ui::PromptKind::Error, QString::fromUtf8("Exportação cancelada pelo usuário"));
    click("btExportarPDF");
    // Page 3 is never started, and neither a partial file nor an open progress window may remain.
    EXPECT_EQ(steps, 2);
    EXPECT_FALSE(QFile::exists(path("parado.pdf")));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->statusText(), QString::fromUtf8("Exportando página 2 de 3"));
    // The next export runs to its end.
    dialogs.files.push_back({path("inteiro.pdf")});
    // The same window is used again without the wrapper, so the earlier cancellation must not
    // carry over into a new export.
    report.progress = window;
    click("btExportarPDF");
    EXPECT_EQ(readFile("inteiro.pdf"), report.pdfBytes(info));
}

}  // namespace
