/*
 * Holds the list of commands that registrars fill, and reports usage errors with exit code 2.
 */
#include "tools/nfce-tool/Command.h"

#include <cstdio>

namespace {
// Built on first use, because registrars in other source files may run before this file's statics.
std::vector<Command>& registry() {
    static std::vector<Command> commands;
    return commands;
}
}  // namespace

const std::vector<Command>& Command::all() { return registry(); }

Command::Registrar::Registrar(const Command& command) { registry().push_back(command); }

int usageError(const Command& command, const QString& problem) {
    std::fprintf(stderr, "nfce-tool %s: %s\nusage: nfce-tool %s %s\n", command.name, problem.toUtf8().constData(),
                 command.name, command.usage);
    return 2;
}
