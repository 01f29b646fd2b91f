#include "app/plugin/PdvNfcePlugin.h"

#include "app/plugin/module/HandShake.h"
#include "app/plugin/module/ModuleState.h"
#include "app/screens/TFormPrincipal.h"
#include "platform/Codec.h"
#include "platform/DateTime.h"
#include "platform/ui/Prompter.h"

#include <QApplication>
#include <QDateEdit>
#include <QString>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

// The module-wide state and the TEF adapter exist from the moment the library is loaded.
struct LibraryLoad {
    LibraryLoad() { InitializeModule(); }
} libraryLoad;

QString wide(const char16_t* text) {
    return text ? QString::fromUtf16(text) : QString();
}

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

void openMainWindow(const char16_t* caption, PdvWindowHandle parent, int32_t hostValue, const char* hostUser) {
    ModuleState& m = moduleState();
    auto* form = new TFormPrincipal(widgetFromHandle(parent));
    m.mainWindow = form;
    m.hostValue = hostValue;
    CallSetLibOpen();
    form->setWindowTitle(wide(caption));
    form->GetConfig();
    m.hostUser = hostUser ? codec::fromAnsi(QByteArrayView(hostUser, qsizetype(std::strlen(hostUser)))) : QString();
    form->PopulateIssuer();
    form->GetSalers();
    const QDate today = toQDateTime(Now()).date();
    form->eDe->setDate(today);
    form->eAte->setDate(today);
    form->GetNFCe();
    form->showMaximized();
}

}  // namespace

extern "C" {

void CallProc(const char16_t* caption, PdvWindowHandle parent, int32_t hostValue, int32_t, const char16_t*,
              const char* hostUser, const char16_t*, const char16_t*) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        qCritical("CallProc needs the host's QApplication");
        return;
    }
    try {
        openMainWindow(caption, parent, hostValue, hostUser);
    } catch (const std::exception& e) {
        ui::information(ui::exceptionMessage(e));
    } catch (...) {
        // Nothing may cross into the host; an object that is no failure has no message to show.
        qCritical("CallProc: an unknown object was raised");
    }
}

void Description(PdvWideString* result) { returnWide(result, QStringLiteral("Clientes")); }

void Category(PdvWideString* result) { returnWide(result, QStringLiteral("Cadastros")); }

int32_t SelectIcon(void) { return 18; }

int32_t CategoryIcon(void) { return 0; }

int32_t NewPosition(void) {
    QWidget* w = moduleState().mainWindow;
    if (!w) return 0;
    w->hide();
    const bool wasVisible = w->isVisible();
    w->showMaximized();
    return wasVisible ? 1 : 0;
}

}  // extern "C"
