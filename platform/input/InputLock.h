#pragma once

// Locking the operator out of the application's own windows while a card transaction runs
// its part (the payment components call it where Windows code calls BlockInput), draining
// the keyboard input that piled up meanwhile, and bringing the application back to the front.
// Without a screen (tests, tools) the default lock does nothing; the window library's lock
// (platform/ui) swallows key and mouse events of the application's windows only, never
// grabbing the desktop.
class InputLock {
public:
    virtual ~InputLock();
    virtual void setBlocked(bool blocked) = 0;
    virtual bool blocked() const = 0;
    // Throws away the key strokes that are waiting to be delivered.
    virtual void drainKeyboard() = 0;
    // Raises and activates the application's active window.
    virtual void restoreFocus() = 0;
};

// The lock of the process; the headless default until a window library installs its own.
InputLock& inputLock();
// Installs a lock (not owned); nullptr restores the headless default.
void setInputLock(InputLock* lock);
// Whether a lock other than the headless default is installed.
bool inputLockInstalled();
