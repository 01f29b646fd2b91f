/*
 * Installs one event filter on the line edits under a window to select their text when they take
 * the focus. Focus gained without the mouse selects at once; a click is remembered and acted on
 * when the button is released. The filter belongs to the window and goes with it.
 */
#include "platform/ui/AutoSelect.h"

#include <QAbstractSpinBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>

namespace ui {

namespace {

class AutoSelectFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (!edit) return false;
        switch (event->type()) {
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::PopupFocusReason) break;
            // The press that gave the focus places the cursor next: select once it is over.
            if (reason == Qt::MouseFocusReason) clicked_ = edit;
            else edit->selectAll();
            break;
        }
        case QEvent::FocusOut:
            // The focus left before the release, so that click must no longer select anything.
            if (clicked_ == edit) clicked_ = nullptr;
            break;
        case QEvent::MouseButtonRelease:
            if (clicked_ == edit && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                clicked_ = nullptr;
                // A selection dragged with the mouse is kept.
                if (!edit->hasSelectedText()) edit->selectAll();
            }
            break;
        default: break;
        }
        // The event is never consumed: the edit still does its own handling after this.
        return false;
    }

private:
    QPointer<QLineEdit> clicked_;
};

}  // namespace

void autoSelectEdits(QWidget* root) {
    auto* filter = new AutoSelectFilter(root);
    // findChildren returns descendants only, so a root that is itself an edit is handled here.
    if (auto* edit = qobject_cast<QLineEdit*>(root)) edit->installEventFilter(filter);
    for (QLineEdit* edit : root->findChildren<QLineEdit*>())
        // A date picker's text belongs to the picker, which keeps its own selection.
        if (!qobject_cast<QAbstractSpinBox*>(edit->parentWidget())) edit->installEventFilter(filter);
}

}  // namespace ui
