/*
 * Runs work on a second thread while a local event loop keeps the window thread alive. Input is
 * blocked and closing refused before the thread starts; both are undone after it is joined, and
 * only then is a failure raised again in the caller.
 */
#include "platform/ui/PaintingWait.h"

#include "platform/input/InputLock.h"
#include "platform/ui/WidgetInputLock.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>

#include <exception>
#include <memory>
#include <thread>

namespace ui {

namespace {
// A window closed under a running wait would lose what the wait brings back.
class CloseFilter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Close || !watched->isWidgetType()) return false;
        event->ignore();
        return true;
    }
};
}  // namespace

void waitPainting(const std::function<void()>& work) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) return work();

    std::unique_ptr<WidgetInputLock> ownLock;
    if (!inputLockInstalled()) ownLock = std::make_unique<WidgetInputLock>();
    InputLock& lock = inputLock();
    // Kept so that a wait started under an existing block leaves that block in place.
    const bool wasBlocked = lock.blocked();
    lock.setBlocked(true);
    CloseFilter closeFilter;
    app->installEventFilter(&closeFilter);

    QEventLoop loop;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued to the loop's own thread: if work ends before exec starts, the quit still waits
        // there and ends the loop.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();

    app->removeEventFilter(&closeFilter);
    // Dropped while the block still holds, before input is let in again.
    lock.drainKeyboard();
    lock.setBlocked(wasBlocked);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace ui
