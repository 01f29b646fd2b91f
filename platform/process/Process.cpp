#include "platform/process/Process.h"

#include <QProcess>

namespace process {

QStringList splitArguments(const QString& text) { return QProcess::splitCommand(text); }

int runAndWait(const QString& program, const QStringList& arguments, const QString& workingDir) {
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    if (!workingDir.isEmpty()) p.setWorkingDirectory(workingDir);
    // The program keeps our terminal, as a console program of its own would have one.
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.setInputChannelMode(QProcess::ForwardedInputChannel);
    p.start();
    if (!p.waitForStarted(-1)) return -1;
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit) return -1;
    return p.exitCode();
}

bool startDetached(const QString& program, const QStringList& arguments, const QString& workingDir) {
    return QProcess::startDetached(program, arguments, workingDir);
}

bool openDocument(const QString& path) {
    return QProcess::startDetached(QStringLiteral("xdg-open"), {path});
}

}  // namespace process
