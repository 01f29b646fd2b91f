#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class QObject;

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

// How the desktop's handler (xdg-open) ended for a document: exit status 0 opened it, 2 the file
// is missing, any other end (no opener, no program for the type) means nothing opened it.
enum class OpenResult { Opened, FileNotFound, NoProgram };
using OpenReply = std::function<void(OpenResult)>;

// Opens a document with xdg-open and returns at once. When the opener ends, `reply` gets how,
// from `context`'s event loop, and never once `context` is gone. Without a desktop the opener
// runs the viewer and waits for it: it is never stopped, and freed when it ends. An opener that
// ends after viewerAfterMs ran the viewer, whose end says nothing of the opening: it counts as opened.
void openDocument(const QString& path, QObject* context, OpenReply reply, int viewerAfterMs = 10000);

// The same for callers that need the answer: waits up to waitMs, handling the thread's events
// but user input meanwhile, so that windows keep painting. An opener still running then has
// handed the file to a program it waits for: that counts as opened.
OpenResult openDocumentChecked(const QString& path, int waitMs = 10000);

}  // namespace process
