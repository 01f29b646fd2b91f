#pragma once
#include <QWidget>
#include <functional>

namespace testsupport {

// Runs the script on the next visible modal widget for which it answers true (polling every
// 10 ms, failing the test after 5 s); the script must close what it handles.
void onNextModalWidget(const std::function<bool(QWidget*)>& script);

// The same for the next modal dialog of class T.
template <class T>
void onNextModal(const std::function<void(T&)>& script) {
    onNextModalWidget([script](QWidget* w) {
        T* dialog = qobject_cast<T*>(w);
        if (dialog) script(*dialog);
        return dialog != nullptr;
    });
}

}  // namespace testsupport
