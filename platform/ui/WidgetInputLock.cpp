/*
 * Holds back key and mouse input through an event filter on the application object. Two flags
 * drive the filter: blocked_, set by the caller, stops keys and mouse, and draining_, set only
 * inside drainKeyboard, stops keys alone. The constructor installs both the filter and the
 * process's lock, so the application object has to exist before this one.
 */
#include "platform/ui/WidgetInputLock.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace ui {

namespace {
bool isKey(QEvent::Type t) {
    switch (t) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

bool isMouse(QEvent::Type t) {
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
        return true;
    default:
        return false;
    }
}
}

WidgetInputLock::WidgetInputLock() {
    qApp->installEventFilter(this);
    setInputLock(this);
}

WidgetInputLock::~WidgetInputLock() {
    // Another lock may have taken over since; that one is left in place.
    if (&inputLock() == this) setInputLock(nullptr);
    if (qApp) qApp->removeEventFilter(this);
}

void WidgetInputLock::setBlocked(bool blocked) { blocked_ = blocked; }

void WidgetInputLock::drainKeyboard() {
    // A null receiver removes the posted events of every object.
    QCoreApplication::removePostedEvents(nullptr, QEvent::KeyPress);
    QCoreApplication::removePostedEvents(nullptr, QEvent::KeyRelease);
    // Key strokes the window system already queued arrive through the event loop; let them
    // arrive now and fall into the filter.
    draining_ = true;
    // Socket notifiers are left out, so that no socket handler runs in the middle of the drain;
    // timers still can.
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    draining_ = false;
}

void WidgetInputLock::restoreFocus() {
    QWidget* w = QApplication::activeWindow();
    if (!w) {
        const auto tops = QApplication::topLevelWidgets();
        for (QWidget* t : tops)
            if (t->isVisible()) { w = t; break; }
    }
    if (!w) return;
    w->raise();
    w->activateWindow();
}

bool WidgetInputLock::eventFilter(QObject* watched, QEvent* event) {
    if (!blocked_ && !draining_) return false;
    const QEvent::Type t = event->type();
    // Windows count besides widgets, since a key reaches the QWindow before it is passed on to a
    // widget.
    const bool own = watched->isWidgetType() || watched->isWindowType();
    if (!own) return false;
    if (isKey(t)) return true;
    return blocked_ && isMouse(t);
}

}  // namespace ui
