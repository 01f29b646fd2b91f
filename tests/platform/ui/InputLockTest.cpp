#include "platform/input/InputLock.h"
#include "platform/ui/WidgetInputLock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {
class InputLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* l = new QVBoxLayout(&window);
        l->addWidget(edit = new QLineEdit);
        l->addWidget(button = new QPushButton("OK"));
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window.show();
        edit->setFocus();
    }
    QWidget window;
    QLineEdit* edit = nullptr;
    QPushButton* button = nullptr;
    int clicks = 0;
};
}

TEST_F(InputLockTest, HeadlessDefaultDoesNothing) {
    setInputLock(nullptr);
    inputLock().setBlocked(true);
    EXPECT_FALSE(inputLock().blocked());
    QTest::keyClicks(edit, "12");
    EXPECT_EQ(edit->text(), "12");
}

TEST_F(InputLockTest, BlockedSwallowsKeysAndClicksOfOwnWindows) {
    ui::WidgetInputLock lock;
    EXPECT_EQ(&inputLock(), &lock);
    inputLock().setBlocked(true);
    QTest::keyClicks(edit, "12");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(edit->text(), "");
    EXPECT_EQ(clicks, 0);

    inputLock().setBlocked(false);
    QTest::keyClicks(edit, "34");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(edit->text(), "34");
    EXPECT_EQ(clicks, 1);
}

TEST_F(InputLockTest, DrainDropsPendingKeysOnly) {
    ui::WidgetInputLock lock;
    QCoreApplication::postEvent(edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7"));
    QCoreApplication::postEvent(edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_8, Qt::NoModifier, "8"));
    inputLock().drainKeyboard();
    QCoreApplication::processEvents();
    EXPECT_EQ(edit->text(), "");
    QTest::keyClicks(edit, "9");
    EXPECT_EQ(edit->text(), "9");
}

TEST(InputLock, DestroyingTheWidgetLockRestoresTheDefault) {
    {
        ui::WidgetInputLock lock;
        lock.setBlocked(true);
    }
    EXPECT_FALSE(inputLock().blocked());
}
