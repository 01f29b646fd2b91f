#pragma once
// A window of two fields whose second holds the keyboard, as the field that opens a modal
// window does; whether it has the keyboard again once the modal window is gone.
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest/QTest>

namespace testsupport {

struct OpenerScreen {
    OpenerScreen() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new QLineEdit(&window));
        opener = new QLineEdit(&window);
        layout->addWidget(opener);
        window.show();
        QApplication::setActiveWindow(&window);
        focus();
    }
    void focus() { opener->setFocus(); }
    // The window system hears of the activation as the event loop runs.
    bool hasTheKeyboardAgain() {
        return QApplication::focusWidget() == opener &&
               QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window.windowHandle(); }, 2000);
    }
    QWidget window;
    QLineEdit* opener = nullptr;
};

}  // namespace testsupport
