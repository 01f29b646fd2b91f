#include "platform/process/Process.h"

#include <QProcess>
#include <memory>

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

OpenResult openDocumentChecked(const QString& path, int waitMs) {
    auto* opener = new QProcess;
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({path});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setProcessChannelMode(QProcess::ForwardedChannels);  // what it says reaches the host's log
    opener->start();
    if (!opener->waitForStarted(waitMs)) {
        delete opener;
        return OpenResult::NoProgram;
    }
    if (!opener->waitForFinished(waitMs)) {
        // Freed when it ends: freeing it now would stop the program showing the file.
        QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
        return OpenResult::Opened;
    }
    const std::unique_ptr<QProcess> ended(opener);
    if (ended->exitStatus() != QProcess::NormalExit) return OpenResult::NoProgram;
    switch (ended->exitCode()) {
    case 0: return OpenResult::Opened;
    case 2: return OpenResult::FileNotFound;
    default: return OpenResult::NoProgram;
    }
}

}  // namespace process
