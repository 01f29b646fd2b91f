// After any modal window the keyboard is back in the field that opened it, also where no window
// manager activates the window below (as on the offscreen platform).
#include "platform/ui/FocusReturn.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/QtPrompter.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

TEST(FocusReturn, TheFieldThatOpenedADialogOrABoxHasTheKeyboardAgain) {
    QWidget screen;
    auto* layout = new QVBoxLayout(&screen);
    auto* first = new QLineEdit(&screen);
    auto* opener = new QLineEdit(&screen);
    layout->addWidget(first);
    layout->addWidget(opener);
    screen.show();
    QApplication::setActiveWindow(&screen);
    ui::QtPrompter qt;
    ui::setPrompter(&qt);

    const std::function<void()> modals[] = {
        [&] {
            QDialog dialog(&screen);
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
        opener->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), opener);
        modal();
        EXPECT_EQ(QApplication::focusWidget(), opener);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == screen.windowHandle(); }, 2000));
    }
    ui::setPrompter(nullptr);
}

}  // namespace
