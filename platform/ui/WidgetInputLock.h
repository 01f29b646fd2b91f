#pragma once
#include "platform/input/InputLock.h"

#include <QObject>

namespace ui {

// The input lock of an application with windows: while blocked, and while draining the
// keyboard, an application-wide event filter swallows the key and mouse events meant for
// the application's own widgets and windows. Nothing outside the application is grabbed.
// Constructing it installs it as the process's lock; destroying it restores the default.
class WidgetInputLock : public QObject, public InputLock {
    Q_OBJECT
public:
    WidgetInputLock();
    ~WidgetInputLock() override;

    void setBlocked(bool blocked) override;
    bool blocked() const override { return blocked_; }
    void drainKeyboard() override;
    void restoreFocus() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool blocked_ = false;
    bool draining_ = false;
};

}  // namespace ui
