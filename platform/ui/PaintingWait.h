#pragma once
#include <functional>

namespace ui {

// Runs work on a thread of its own while the calling (window) thread goes on painting its
// windows and running its timers, and gives back what work raised. Meanwhile the input lock
// keeps the operator's keys and clicks out of the application's windows (keys typed are dropped
// afterwards) and no window closes. Without windows, or off the window thread, work simply runs.
void waitPainting(const std::function<void()>& work);

}  // namespace ui
