#include "platform/Exception.h"
#include "platform/input/InputLock.h"
#include "platform/ui/PaintingWait.h"
#include "platform/ui/WidgetInputLock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

// The work runs on a thread of its own and ends only once the window thread's timer has run:
// meanwhile keys of the application's windows and a window's close are kept out; what the work
// raised comes back, and the input lock is as it was.
TEST(PaintingWait, TheWindowThreadGoesOnWhileTheWorkRuns) {
    struct Case {
        const char* name;
        bool raises;
        bool applicationLock;  // the application has installed its own lock
    };
    const Case cases[] = {
        {"returns", false, false},
        {"raises", true, false},
        {"under the application's lock", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ui::WidgetInputLock> applicationLock;
        if (c.applicationLock) applicationLock = std::make_unique<ui::WidgetInputLock>();
        QLineEdit window;
        window.show();
        std::atomic<int> ticks{0};
        bool closed = true;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (++ticks != 1) return;
            QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5"));
            closed = window.close();
        });
        timer.start(5);
        std::thread::id worker;
        bool raised = false;
        try {
            ui::waitPainting([&] {
                worker = std::this_thread::get_id();
                while (ticks < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (c.raises) throw Exception(QStringLiteral("falhou"));
            });
        } catch (const Exception& e) {
            raised = e.message() == QStringLiteral("falhou");
        }
        timer.stop();
        QCoreApplication::processEvents();
        EXPECT_NE(worker, std::this_thread::get_id());
        EXPECT_EQ(raised, c.raises);
        EXPECT_FALSE(closed);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.text(), "");
        EXPECT_FALSE(inputLock().blocked());
        EXPECT_EQ(inputLockInstalled(), c.applicationLock);
    }
}
