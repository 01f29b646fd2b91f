#include "platform/ui/FocusReturn.h"

#include <QApplication>
#include <QDialog>

namespace ui {

FocusReturn::FocusReturn() : field_(QApplication::focusWidget()) {}

FocusReturn::~FocusReturn() {
    QWidget* field = field_.data();
    if (!field || !field->isVisible() || !field->isEnabled()) return;
    QWidget* window = field->window();
    // Both: the platform's request reaches the display server later, Qt's own state at once.
    window->activateWindow();
    QApplication::setActiveWindow(window);
    field->setFocus(Qt::ActiveWindowFocusReason);
}

int execModal(QDialog& dialog) {
    FocusReturn back;
    return dialog.exec();
}

}  // namespace ui
