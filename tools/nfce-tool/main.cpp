/*
 * Runs the command whose name equals the first argument and returns its result as the exit code; a
 * missing or unknown name prints the usage and returns 2.
 */
#include "tools/nfce-tool/Command.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <memory>

static void printUsage() {
    std::fprintf(stderr, "usage: nfce-tool COMMAND [ARGS]\ncommands:\n");
    for (const Command& c : Command::all()) std::fprintf(stderr, "  %s %s\n", c.name, c.usage);
}

int main(int argc, char** argv) {
    if (argc < 2) {
        QCoreApplication app(argc, argv);
        printUsage();
        return 2;
    }
    for (const Command& c : Command::all()) {
        if (std::strcmp(c.name, argv[1]) != 0) continue;
        // Must precede the QGuiApplication constructor, which reads this variable. A non-empty
        // value from the environment is kept.
        if (c.gui && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        std::unique_ptr<QCoreApplication> app(c.gui ? new QGuiApplication(argc, argv) : new QCoreApplication(argc, argv));
        // The command sees only what follows its name: "nfce-tool qrcode a.xml" passes just
        // "a.xml".
        QStringList args;
        for (int i = 2; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
        return c.run(args);
    }
    QCoreApplication app(argc, argv);
    std::fprintf(stderr, "nfce-tool: unknown command \"%s\"\n", argv[1]);
    printUsage();
    return 2;
}
