// qarvo-host: loads the point-of-sale module, shows its menu entry and opens it inside its
// own window. For automated runs: --open opens the module at start, --quit-after MS closes
// the host (and the module's windows) after MS milliseconds. Each hand-shake call the
// module makes is printed on standard output as "SetLibOpen <value>" or
// "ResetLibOpen <value>".
#include "host/HostWindow.h"
#include "platform/Codec.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLibrary>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

extern "C" {
PDV_EXPORT void SetLibOpen(int32_t value) {
    std::printf("SetLibOpen %d\n", value);
    std::fflush(stdout);
}
PDV_EXPORT void ResetLibOpen(int32_t value) {
    std::printf("ResetLibOpen %d\n", value);
    std::fflush(stdout);
}
}

namespace {
QString takeWide(PdvWideStringFunc f) {
    PdvWideString s = nullptr;
    f(&s);
    QString r = s ? QString::fromUtf16(s) : QString();
    std::free(s);
    return r;
}
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qarvo-host"));

    QCommandLineParser args;
    args.setApplicationDescription(QStringLiteral("Host program of the point-of-sale module"));
    args.addHelpOption();
    QCommandLineOption moduleOpt(QStringLiteral("module"), QStringLiteral("The module library."), QStringLiteral("PATH"),
                                 QCoreApplication::applicationDirPath() + QStringLiteral("/libpdvnfce.so"));
    QCommandLineOption openOpt(QStringLiteral("open"), QStringLiteral("Open the module at start."));
    QCommandLineOption quitOpt(QStringLiteral("quit-after"), QStringLiteral("Quit after MS milliseconds."),
                               QStringLiteral("MS"));
    QCommandLineOption valueOpt(QStringLiteral("host-value"), QStringLiteral("The value handed to the module."),
                                QStringLiteral("N"), QStringLiteral("1"));
    QCommandLineOption userOpt(QStringLiteral("user"), QStringLiteral("The host's user name."), QStringLiteral("NAME"),
                               qEnvironmentVariable("USER", QStringLiteral("CAIXA")));
    args.addOptions({moduleOpt, openOpt, quitOpt, valueOpt, userOpt});
    args.process(app);

    bool ok = false;
    const int32_t hostValue = args.value(valueOpt).toInt(&ok);
    if (!ok) {
        std::fprintf(stderr, "qarvo-host: --host-value needs an integer\n");
        return 2;
    }

    QLibrary lib(args.value(moduleOpt));
    if (!lib.load()) {
        std::fprintf(stderr, "qarvo-host: %s\n", qPrintable(lib.errorString()));
        return 1;
    }
    HostWindow::Module module;
    module.callProc = reinterpret_cast<PdvCallProcFunc>(lib.resolve("CallProc"));
    auto description = reinterpret_cast<PdvWideStringFunc>(lib.resolve("Description"));
    auto category = reinterpret_cast<PdvWideStringFunc>(lib.resolve("Category"));
    auto selectIcon = reinterpret_cast<PdvIntegerFunc>(lib.resolve("SelectIcon"));
    auto categoryIcon = reinterpret_cast<PdvIntegerFunc>(lib.resolve("CategoryIcon"));
    if (!module.callProc || !description || !category || !selectIcon || !categoryIcon) {
        std::fprintf(stderr, "qarvo-host: %s is not a module of this host\n", qPrintable(lib.fileName()));
        return 1;
    }
    module.description = takeWide(description);
    module.category = takeWide(category);
    module.selectIcon = selectIcon();
    module.categoryIcon = categoryIcon();

    HostWindow window(module, hostValue, codec::toAnsi(args.value(userOpt)));
    window.show();
    if (args.isSet(openOpt)) QTimer::singleShot(0, &window, &HostWindow::openModule);
    if (args.isSet(quitOpt)) {
        const int ms = args.value(quitOpt).toInt(&ok);
        if (!ok || ms < 0) {
            std::fprintf(stderr, "qarvo-host: --quit-after needs milliseconds\n");
            return 2;
        }
        // Ends the program even while a box of the module waits for an answer.
        QTimer::singleShot(ms, &window, [&window] {
            window.close();
            QCoreApplication::quit();
        });
    }
    // The module stays loaded until the process ends: its windows may outlive any unload.
    return app.exec();
}
