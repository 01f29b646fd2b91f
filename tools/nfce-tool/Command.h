#pragma once
#include <QStringList>
#include <vector>

// A subcommand of nfce-tool. A source file adds one by defining a static Command::Registrar.
struct Command {
    const char* name;
    const char* usage;  // arguments after the name
    // Gets the arguments after the name; returns the process exit code.
    int (*run)(const QStringList& args);
    // Needs a GUI application (printing); the tool then runs on the offscreen platform
    // unless QT_QPA_PLATFORM says otherwise.
    bool gui = false;

    static const std::vector<Command>& all();

    struct Registrar {
        explicit Registrar(const Command& command);
    };
};

// Reports a usage error of a command on stderr and gives the exit code for it.
int usageError(const Command& command, const QString& problem);
