#include "platform/input/InputLock.h"

InputLock::~InputLock() = default;

namespace {
class HeadlessInputLock final : public InputLock {
public:
    void setBlocked(bool) override {}
    bool blocked() const override { return false; }
    void drainKeyboard() override {}
    void restoreFocus() override {}
};

HeadlessInputLock headless;
InputLock* current = &headless;
}

InputLock& inputLock() { return *current; }

void setInputLock(InputLock* lock) { current = lock ? lock : &headless; }

bool inputLockInstalled() { return current != &headless; }
