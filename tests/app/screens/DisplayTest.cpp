// Every window of the module on the screen it opens on. The registrations run these tests on
// screens of 1024×768 and 1366×768, where a window manager frames the windows; what the
// windows ask for themselves (their normal geometry, their least size) is what a display
// without one shows.
#include "SaleFixture.h"

#include "app/plugin/module/ModuleState.h"
#include "app/plugin/module/TFormConfig.h"
#include "app/screens/TFormClientes.h"
#include "app/screens/TFormPOS.h"
#include "app/screens/TFormPrevenda.h"
#include "app/screens/TFormPrincipal.h"
#include "app/screens/TFormVendedores.h"
#include "printing/report/Report.h"
#include "printing/report/qt/ReportPreview.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

QString nameOf(const QWidget* w) {
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// What a scroll area shows of its contents is its own matter.
bool scrolled(const QWidget* w, const QWidget* window) {
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget()); area && area->viewport() == p)
            return true;
    return false;
}

// The window inside its screen, frame included, at a size it can keep; and every control
// shown inside the window.
void expectOnItsScreen(QWidget* window) {
    settle();
    SCOPED_TRACE(nameOf(window).toStdString());
    ASSERT_TRUE(window->isVisible());
    const QRect screen = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    EXPECT_TRUE(screen.contains(frame)) << "frame " << frame.x() << ',' << frame.y() << ' ' << frame.width() << 'x'
                                        << frame.height() << " on a screen of " << screen.width() << 'x'
                                        << screen.height();
    EXPECT_LE(window->minimumSizeHint().width(), screen.width());
    EXPECT_LE(window->minimumSizeHint().height(), screen.height());
    EXPECT_LE(window->minimumWidth(), screen.width());
    EXPECT_LE(window->minimumHeight(), screen.height());
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow() || scrolled(w, window)) continue;
        const QRect place(w->mapTo(window, QPoint(0, 0)), w->size());
        EXPECT_TRUE(window->rect().contains(place)) << nameOf(w).toStdString() << " is off the window";
    }
}

class DisplayTest : public SaleFixture {
protected:
    void SetUp() override {
        screen = QGuiApplication::primaryScreen()->availableGeometry();
        if (screen.width() < 1024 || screen.height() < 768)
            GTEST_SKIP() << "needs the screens its registrations give (1024x768 and 1366x768): run it through ctest";
        SaleFixture::SetUp();
    }
    QRect screen;
};

// Opened as the main window opens it, the sale screen covers the screen by its own geometry,
// not only by a maximised state that no window manager may act on; the longest warning of its
// display fits in the display's room, the number whole.
TEST_F(DisplayTest, TheSaleScreenFillsTheScreen) {
    QRect maximised, normal;
    bool checked = false;
    QTimer::singleShot(0, [&] {
        auto* pdv = qobject_cast<TformPDV*>(QApplication::activeModalWidget());
        ASSERT_NE(pdv, nullptr);
        form = pdv;
        settle();
        maximised = pdv->geometry();
        // As a display without a window manager shows it.
        pdv->setWindowState(Qt::WindowNoState);
        settle();
        normal = pdv->geometry();
        expectOnItsScreen(pdv);
        QLabel* display = pdv->eDisplay;
        const QString warning = QStringLiteral("A NFC-e Nº 123456789 PODE JÁ TER SIDO EMITIDA. VERIFIQUE ANTES DE "
                                               "EMITIR NOVAMENTE.");
        display->setText(warning);
        settle();
        const QRect room = display->contentsRect();
        const QRect text = display->fontMetrics().boundingRect(room, Qt::TextWordWrap | Qt::AlignCenter, warning);
        EXPECT_LE(text.height(), room.height()) << "the warning is cut";
        EXPECT_LE(text.width(), room.width());
        checked = true;
        pdv->close();
    });
    ShowSaleScreen(issuer(), nullptr);
    EXPECT_TRUE(checked);
    EXPECT_EQ(maximised, screen);
    EXPECT_EQ(normal, screen) << "without a window manager it shows at " << normal.width() << 'x' << normal.height();
}

// The look-up dialogs and the configuration dialog over the sale screen.
TEST_F(DisplayTest, TheDialogsFitTheScreen) {
    open();
    form->setGeometry(screen);
    const struct {
        const char* name;
        std::function<QDialog*()> make;
    } dialogs[] = {
        {"pre-sales", [&] { return new TFormPrevenda(form); }},
        {"salespeople", [&] { return new TFormVendedores(form); }},
        {"customers", [&] { return new TFormClientes(form); }},
        {"card machine", [&] { return new TFormPOS(form); }},
        {"configuration", [&] { return new TFormConfig(form); }},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.name);
        std::unique_ptr<QDialog> dialog(d.make());
        dialog->show();
        expectOnItsScreen(dialog.get());
        dialog->hide();
    }
}

// The main window in a host window as large as the screen, and the report's preview over it:
// its page buttons, the page total and "Fechar" on the screen.
TEST_F(DisplayTest, TheMainWindowAndTheReportPreviewFitTheScreen) {
    QWidget host;
    host.showMaximized();
    auto* main = new TFormPrincipal(&host);
    main->PopulateIssuer();
    main->eDe->setDate(QDate(2026, 3, 9));
    main->eAte->setDate(QDate(2026, 3, 10));
    main->GetNFCe();
    main->show();
    settle();
    EXPECT_LE(main->minimumSizeHint().width(), screen.width());
    EXPECT_LE(main->minimumSizeHint().height(), screen.height());
    expectOnItsScreen(&host);

    bool checked = false;
    testsupport::onNextModal<ReportPreview>([&](ReportPreview& shown) {
        ReportPreview* preview = &shown;
        expectOnItsScreen(preview);
        for (const char* name : {"btPrimeira", "btAnterior", "edPagina", "btProxima", "btUltima", "btFechar"}) {
            QWidget* w = preview->findChild<QWidget*>(QLatin1String(name));
            ASSERT_NE(w, nullptr) << name;
            EXPECT_TRUE(w->isVisible()) << name;
        }
        checked = true;
        preview->findChild<QPushButton*>(QStringLiteral("btFechar"))->click();
    });
    main->Relatorio1->trigger();
    EXPECT_TRUE(checked);

    // A preview of no window, as the receipt's when no printer is named.
    ReportPreview alone(*main->frxReport1);
    alone.show();
    expectOnItsScreen(&alone);
}

}  // namespace
