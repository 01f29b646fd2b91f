#pragma once
#include <QString>
#include <QStringList>

// Starting programs. Arguments always travel as an array straight to the program: no shell
// ever sees them, so blanks, quotes, ";" or "|" in a parameter cannot start anything else.
namespace process {

// Splits a parameter text the way a Windows command line is split (blanks separate,
// double quotes group, a doubled quote inside quotes is one quote).
QStringList splitArguments(const QString& text);

// Runs the program and waits without limit until it ends. An empty working folder keeps the
// caller's. Returns the exit code, or -1 when the program could not start or crashed.
int runAndWait(const QString& program, const QStringList& arguments, const QString& workingDir = QString());

// Starts the program on its own and returns at once; true when it started.
bool startDetached(const QString& program, const QStringList& arguments, const QString& workingDir = QString());

// Opens a document with the desktop's handler for its type (xdg-open), without waiting.
bool openDocument(const QString& path);

}  // namespace process
