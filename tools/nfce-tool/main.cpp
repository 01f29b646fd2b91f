#include "tools/nfce-tool/Command.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

static void printUsage() {
    std::fprintf(stderr, "usage: nfce-tool COMMAND [ARGS]\ncommands:\n");
    for (const Command& c : Command::all()) std::fprintf(stderr, "  %s %s\n", c.name, c.usage);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        printUsage();
        return 2;
    }
    QStringList args;
    for (int i = 2; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    for (const Command& c : Command::all())
        if (std::strcmp(c.name, argv[1]) == 0) return c.run(args);
    std::fprintf(stderr, "nfce-tool: unknown command \"%s\"\n", argv[1]);
    printUsage();
    return 2;
}
