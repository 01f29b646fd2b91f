/*
 * Keeps windows inside the work area of one screen, the part that panels and docks leave free.
 * Both public functions take that screen from screenOf; one shrinks and moves a window, the other
 * makes it cover the area. For a window not yet shown, fitToScreen settles only the size.
 */
#include "platform/ui/ScreenFit.h"

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace ui {

namespace {
// QRect's right() and bottom() are inclusive in both rectangles, so the differences need no
// correction.
QMargins frameOf(const QWidget* window) {
    const QRect f = window->frameGeometry(), g = window->geometry();
    return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
}
}  // namespace

QScreen* screenOf(const QWidget* window) {
    const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (parent && parent->screen()) return parent->screen();
    return window->screen() ? window->screen() : QGuiApplication::primaryScreen();
}

void fitToScreen(QWidget* window) {
    const QScreen* screen = screenOf(window);
    if (!screen) return;
    QMargins frame;
    if (!(window->windowFlags() & Qt::FramelessWindowHint)) {
        if (window->isVisible()) frame = frameOf(window);
        else if (window->parentWidget()) frame = frameOf(window->parentWidget()->window());
    }
    const QRect available = screen->availableGeometry();
    const QSize room = available.marginsRemoved(frame).size();
    if (window->width() > room.width() || window->height() > room.height()) window->resize(window->size().boundedTo(room));
    if (!window->isVisible()) return;
    // Shown, the window keeps its frame on the screen too.
    QRect f = window->frameGeometry();
    // The + 1 undoes the inclusive right edge: in an area from 0 to 1919, a frame 800 wide may
    // start at 1120 at most. The inner max keeps the upper bound from falling below the lower one,
    // which std::clamp requires, so a frame wider than the area sits at its left edge.
    f.moveLeft(std::clamp(f.left(), available.left(), std::max(available.left(), available.right() - f.width() + 1)));
    f.moveTop(std::clamp(f.top(), available.top(), std::max(available.top(), available.bottom() - f.height() + 1)));
    if (f.topLeft() != window->frameGeometry().topLeft()) window->move(f.topLeft());
}

void fillScreen(QWidget* window) {
    if (const QScreen* screen = screenOf(window)) window->setGeometry(screen->availableGeometry());
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

}  // namespace ui
