#pragma once

class QScreen;
class QWidget;

namespace ui {

// The screen a window opens on: its parent's window's, else the primary one.
QScreen* screenOf(const QWidget* window);

// Shrinks a window that would not fit the room of the screen it opens on, its frame included
// (the parent window's frame stands for its own until it is shown), and, once shown, moves
// it onto the screen.
void fitToScreen(QWidget* window);

// Gives a window the whole room of the screen it opens on by its own geometry, besides the
// maximised state: a display without a window manager acts on no state.
void fillScreen(QWidget* window);

}  // namespace ui
