// After any modal window the keyboard is back in the field that opened it, also where no window
// manager activates the window below (as on the offscreen platform).
#include "platform/ui/FocusReturn.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/QtPrompter.h"
#include "tests/support/OpenerScreen.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

TEST(FocusReturn, TheFieldThatOpenedADialogOrABoxHasTheKeyboardAgain) {
    testsupport::OpenerScreen screen;
    ui::QtPrompter qt;
    ui::setPrompter(&qt);

    const std::function<void()> modals[] = {
        [&] {
            QDialog dialog(&screen.window);
            QTimer::singleShot(0, &dialog, &QDialog::accept);
            ui::execModal(dialog);
        },
        [&] {
            QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return); });
            ui::showMessage("Mensagem");
        },
        [&] {
            QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
            QString value;
            ui::inputQuery("Título", "Texto", value);
        },
    };
    for (const auto& modal : modals) {
        screen.focus();
        ASSERT_EQ(QApplication::focusWidget(), screen.opener);
        modal();
        EXPECT_TRUE(screen.hasTheKeyboardAgain());
    }
    ui::setPrompter(nullptr);
}

}  // namespace
