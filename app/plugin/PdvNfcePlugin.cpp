#include "app/plugin/PdvNfcePlugin.h"

#include "app/plugin/module/ModuleState.h"
#include "app/screens/CallProc.h"
#include "app/tef/HandleTEF.h"

#include <QApplication>
#include <QString>
#include <cstdlib>
#include <cstring>

namespace {

// The module-wide state and the TEF adapter exist from the moment the library is loaded.
struct LibraryLoad {
    LibraryLoad() {
        SetTefAdapterFactory(&CreateHandleTEF);
        InitializeModule();
    }
} libraryLoad;

QString wide(const char16_t* text) { return text ? QString::fromUtf16(text) : QString(); }

// A handle is trusted only when it is one of the application's live widgets.
QWidget* widgetFromHandle(PdvWindowHandle handle) {
    if (!handle) return nullptr;
    const auto widgets = QApplication::allWidgets();
    for (QWidget* w : widgets)
        if (static_cast<void*>(w) == handle) return w;
    return nullptr;
}

void returnWide(PdvWideString* result, const QString& text) {
    if (!result) return;
    std::free(*result);
    const qsizetype n = text.size();
    auto* s = static_cast<char16_t*>(std::malloc(sizeof(char16_t) * (n + 1)));
    if (s) {
        std::memcpy(s, text.utf16(), sizeof(char16_t) * n);
        s[n] = 0;
    }
    *result = s;
}

bool haveWidgets() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) return true;
    qCritical("the module needs the host's QApplication");
    return false;
}

}  // namespace

extern "C" {

void CallProc(const char16_t* caption, PdvWindowHandle parent, int32_t hostValue, int32_t, const char16_t*,
              const char* hostUser, const char16_t*, const char16_t*) {
    if (!haveWidgets()) return;
    try {
        RunCallProc(wide(caption), widgetFromHandle(parent), hostValue,
                    hostUser ? QByteArray(hostUser, qsizetype(std::strlen(hostUser))) : QByteArray());
    } catch (...) {
        // Whatever RunCallProc does not show (an object that is no failure) must not unwind
        // into the host.
        qCritical("CallProc: an object that is no failure was raised");
    }
}

void Description(PdvWideString* result) { returnWide(result, QStringLiteral("Clientes")); }

void Category(PdvWideString* result) { returnWide(result, QStringLiteral("Cadastros")); }

int32_t SelectIcon(void) { return 18; }

int32_t CategoryIcon(void) { return 0; }

int32_t NewPosition(void) {
    if (!haveWidgets()) return 0;
    return RunNewPosition();
}

}  // extern "C"
