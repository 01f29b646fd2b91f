#pragma once
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A CUPS scheduler of the test's own in a temporary folder: its own configuration, spool
// and loopback port, and one PDF queue whose files land in outputDir(). The PDF backend
// reads its settings from a fixed system path and logs into the system's log folder, so the
// scheduler runs in a private mount namespace where the test's settings file and log folder
// are bound over those paths; nothing outside the temporary folder changes.
class CupsServer {
public:
    CupsServer();
    ~CupsServer();
    // Empty when the server runs; otherwise why it could not start.
    QString start();
    void stop();
    // "host:port" for CUPS_SERVER.
    QString address() const;
    QString outputDir() const { return dir_.path() + QStringLiteral("/out"); }
    // The PDF queue, also the server's default printer.
    static QString queueName() { return QStringLiteral("PDV_PDF"); }
    // Removes the printed files and the spooled documents.
    void clearOutput() const;
    // Waits for `count` finished PDF files in the output folder; returns their paths (sorted).
    QStringList waitForFiles(int count, int timeoutMs = 30000) const;
    // The documents of the jobs as the programs sent them, in job order: the server keeps them.
    QStringList spooledDocuments() const;

private:
    QString run(const QString& program, const QStringList& args, int* exitCode) const;
    QTemporaryDir dir_;
    QProcess cupsd_;
    QString host_ = QStringLiteral("127.0.0.17");
    int port_ = 0;
};

// The one scheduler of this test program, started on first use, with CUPS_SERVER pointing at
// it (the CUPS client library reads that once). It stops, and its folder goes, after the last
// test. nullptr when it cannot start; `why` then says why.
CupsServer* programCupsServer(QString& why);

}  // namespace testsupport
