/*
 * Watches for a modal widget from a timer, because a dialog's exec() holds up the test's own code
 * while timers still fire.
 */
#include "tests/support/ModalWatcher.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace testsupport {

void onNextModalWidget(const std::function<bool(QWidget*)>& script) {
    auto* timer = new QTimer(qApp);
    // On the heap because the lambda outlives this function; whichever branch ends the polling
    // deletes it.
    auto* waited = new int(0);
    QObject::connect(timer, &QTimer::timeout, [timer, waited, script] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && script(modal)) {
            timer->stop();
            timer->deleteLater();
            delete waited;
        } else if (++*waited > 500) {
            ADD_FAILURE() << "the expected dialog never opened";
            timer->stop();
            timer->deleteLater();
            delete waited;
        }
    });
    timer->start(10);
}

}  // namespace testsupport
