#include "platform/process/Process.h"

#include <QEventLoop>
#include <QPointer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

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

namespace {

OpenResult openerEnd(int exitCode, QProcess::ExitStatus status) {
    if (status != QProcess::NormalExit) return OpenResult::NoProgram;
    switch (exitCode) {
    case 0: return OpenResult::Opened;
    case 2: return OpenResult::FileNotFound;
    default: return OpenResult::NoProgram;
    }
}

}  // namespace

void openDocument(const QString& path, QObject* context, OpenReply reply, int viewerAfterMs) {
    // No parent: freeing the opener with a window would stop the program showing the file.
    auto* opener = new QProcess;
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({path});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setProcessChannelMode(QProcess::ForwardedChannels);  // what it says reaches the host's log
    // Both queued, the freeing first: any event loop frees it, a waiting caller's own too, and
    // the reply (it may open a box) never runs inside the process's own signal.
    QElapsedTimer running;
    running.start();
    const auto ended = [opener, context = QPointer<QObject>(context), reply, running, viewerAfterMs](OpenResult result) {
        if (running.hasExpired(viewerAfterMs)) result = OpenResult::Opened;
        QMetaObject::invokeMethod(opener, [opener] { delete opener; }, Qt::QueuedConnection);
        if (context) QMetaObject::invokeMethod(context, [reply, result] { reply(result); }, Qt::QueuedConnection);
    };
    QObject::connect(opener, &QProcess::finished, opener,
                     [ended](int code, QProcess::ExitStatus status) { ended(openerEnd(code, status)); });
    QObject::connect(opener, &QProcess::errorOccurred, opener, [ended](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) ended(OpenResult::NoProgram);
    });
    opener->start();
}

OpenResult openDocumentChecked(const QString& path, int waitMs) {
    QEventLoop wait;
    OpenResult result = OpenResult::Opened;
    openDocument(path, &wait, [&](OpenResult r) {
        result = r;
        wait.quit();
    });
    QTimer::singleShot(waitMs, &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    return result;
}

}  // namespace process
