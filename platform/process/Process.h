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

// Opens a document with the desktop's handler (xdg-open) and reads how the opener ended: its
// exit status 2 means the file is missing, any other failure (no opener, no program for the
// type) that nothing opened it. An opener still running after waitMs has handed the file to a
// program it waits for: that counts as opened, and it is left running.
enum class OpenResult { Opened, FileNotFound, NoProgram };
OpenResult openDocumentChecked(const QString& path, int waitMs = 10000);

}  // namespace process
