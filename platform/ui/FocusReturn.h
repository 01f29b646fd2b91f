#pragma once
#include <QPointer>
#include <QWidget>

class QDialog;

namespace ui {

// Gives the keyboard back to the field that had it when a modal window opened, once that window
// is gone. A window manager would activate the window below; without one nothing does, and
// keys are lost until a click.
class FocusReturn {
public:
    FocusReturn();
    ~FocusReturn();
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

private:
    QPointer<QWidget> field_;
};

// QDialog::exec with the focus given back afterwards.
int execModal(QDialog& dialog);

}  // namespace ui
