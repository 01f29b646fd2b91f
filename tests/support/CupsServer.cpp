/*
 * Runs a private cupsd and collects what it prints. start() writes the configuration, launches the
 * scheduler, waits until its port answers and only then creates the queue. The CUPS commands go
 * through run(), which points them at address(), so the port must be chosen before any of them.
 * After printing, a test polls with waitForFiles(). programCupsServer() shares one instance among
 * the tests and leaves its end to googletest's global tear-down.
 */
#include "tests/support/CupsServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace testsupport {
namespace {

// An empty text counts as written, since only a negative result from write() is a failure. The
// file closes on return, before cupsd reads it.
bool writeText(const QString& file, const QString& text) {
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) >= 0;
}

// Binding to port 0 makes the kernel pick a free port, which getsockname() reads back. The socket
// is closed before returning because cupsd has to bind that port itself. 0 means the bind failed.
int freePort(const QString& host) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, host.toLatin1().constData(), &a.sin_addr);
    a.sin_port = 0;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    close(fd);
    return port;
}

// Each try uses a new socket and sends nothing; it only shows whether something listens.
bool canConnect(const QString& host, int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, host.toLatin1().constData(), &a.sin_addr);
    a.sin_port = htons(quint16(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

}  // namespace

CupsServer::CupsServer() = default;
// The scheduler must end before dir_ is destroyed, as its configuration, spool and logs are in
// that folder.
CupsServer::~CupsServer() { stop(); }

QString CupsServer::address() const { return QStringLiteral("%1:%2").arg(host_).arg(port_); }

// Gives standard output followed by standard error, so a failed command's message is in the
// result. A crashed program reports -1.
QString CupsServer::run(const QString& program, const QStringList& args, int* exitCode) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), address());
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(20000);
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// Stops at the first step that fails and returns its message. A scheduler already launched by then
// runs on until stop() or the destructor.
QString CupsServer::start() {
    const QString root = dir_.path();
    for (const char* sub : {"spool", "spool/tmp", "cache", "state", "log", "out", "ppd"}) QDir(root).mkpath(QLatin1String(sub));
    // The scheduler drops to the lp account for filters; let it into the folders.
    QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("a+rwx"), root});
    // Chosen before the configuration is built, because address() puts it into the Listen line.
    port_ = freePort(host_);
    if (port_ == 0) return QStringLiteral("no free port on %1").arg(host_);

    const QString files = QStringLiteral(
        "ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\nTempDir %1/spool/tmp\n"
        "AccessLog %1/log/access_log\nErrorLog %1/log/error_log\nPageLog %1/log/page_log\n"
        "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\nUser lp\nGroup lp\nSystemGroup lpadmin root\n"
        "FileDevice No\nSandboxing Relaxed\n").arg(root);
    // PreserveJobFiles keeps the documents that spooledDocuments() lists after their jobs are
    // done.
    const QString conf = QStringLiteral(
        "Listen %1\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\nPreserveJobFiles Yes\n"
        "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
        "<Policy default>\n<Limit All>\nOrder deny,allow\nAllow all\n</Limit>\n</Policy>\n").arg(address());
    // Both output settings name the folder outputDir() returns, where waitForFiles() looks.
    const QString pdfConf = QStringLiteral("Out %1/out\nAnonDirName %1/out\nSpool %1/spool\nGrp root\nLogType 1\nLabel 0\n").arg(root);
    if (!writeText(root + QStringLiteral("/cups-files.conf"), files) || !writeText(root + QStringLiteral("/cupsd.conf"), conf) ||
        !writeText(root + QStringLiteral("/cups-pdf.conf"), pdfConf))
        return QStringLiteral("cannot write the configuration");
    // The queue's PPD asks the filters to make copies themselves, so each copy is a page of the file.
    QFile ppd(QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"));
    if (!ppd.open(QIODevice::ReadOnly)) return QStringLiteral("the cups-pdf PPD is missing");
    QByteArray ppdText = ppd.readAll();
    // The new line goes in front of the *PCFileName: line; a PPD without that keyword would stay
    // unchanged.
    ppdText.replace("*PCFileName:", "*cupsManualCopies: True\n*PCFileName:");
    QFile out(root + QStringLiteral("/queue.ppd"));
    if (!out.open(QIODevice::WriteOnly) || out.write(ppdText) < 0) return QStringLiteral("cannot write the PPD");
    // Closed here so the whole PPD is on disk when lpadmin reads it; otherwise it would stay open
    // until start() returns.
    out.close();

    // The backend also logs under the system's log folder whatever its settings say.
    const QString script = QStringLiteral("mount --bind '%1/cups-pdf.conf' /etc/cups/cups-pdf.conf && "
                                          "mount --bind '%1/log' /var/log/cups && exec cupsd -f -c '%1/cupsd.conf' -s '%1/cups-files.conf'").arg(root);
    // Errors from mount and cupsd then reach the readAll() in the failure message below.
    cupsd_.setProcessChannelMode(QProcess::MergedChannels);
    // The && chain starts cupsd only when both mounts worked. With exec and -f it takes the
    // shell's place and stays in the foreground, so cupsd_ follows the scheduler itself and
    // terminate() reaches it.
    cupsd_.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
                                             QStringLiteral("sh"), QStringLiteral("-c"), script});
    // This proves only that unshare was launched; a failing mount or cupsd shows up in the loop
    // below.
    if (!cupsd_.waitForStarted(5000)) return QStringLiteral("unshare did not start: %1").arg(cupsd_.errorString());
    QElapsedTimer t;
    t.start();
    while (!canConnect(host_, port_)) {
        if (cupsd_.state() == QProcess::NotRunning || t.elapsed() > 10000)
            return QStringLiteral("cupsd did not come up: %1").arg(QString::fromUtf8(cupsd_.readAll()));
        QThread::msleep(20);
    }
    int rc = 0;
    // After -p, the -E option enables the queue and lets it accept jobs; placed before -p it would
    // ask for encryption instead.
    const QString msg = run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queueName(), QStringLiteral("-E"), QStringLiteral("-v"),
                                                        QStringLiteral("cups-pdf:/"), QStringLiteral("-P"), root + QStringLiteral("/queue.ppd")}, &rc);
    if (rc != 0) return QStringLiteral("lpadmin failed: %1").arg(msg);
    const QString def = run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), queueName()}, &rc);
    if (rc != 0) return QStringLiteral("lpadmin -d failed: %1").arg(def);
    return QString();
}

// Does nothing when no process runs, so the destructor may follow an explicit stop(). The
// scheduler gets five seconds to end by itself before it is killed.
void CupsServer::stop() {
    if (cupsd_.state() != QProcess::NotRunning) {
        cupsd_.terminate();
        if (!cupsd_.waitForFinished(5000)) {
            cupsd_.kill();
            cupsd_.waitForFinished(2000);
        }
    }
}

void CupsServer::clearOutput() const {
    QDir out(outputDir());
    for (const QString& f : out.entryList(QDir::Files)) out.remove(f);
    QDir spool(dir_.path() + QStringLiteral("/spool"));
    // Takes every document of a job, while the spool's other files stay.
    for (const QString& f : spool.entryList({QStringLiteral("d*")}, QDir::Files)) spool.remove(f);
}

QStringList CupsServer::spooledDocuments() const {
    const QString spool = dir_.path() + QStringLiteral("/spool/");
    QStringList files;
    // CUPS pads job numbers with zeros, so sorting by name puts d00002-001 before d00010-001. Only
    // the first document of each job matches.
    for (const QString& f : QDir(spool).entryList({QStringLiteral("d*-001")}, QDir::Files, QDir::Name)) files << spool + f;
    return files;
}

// Files left from earlier prints count too, so call clearOutput() before printing. The result may
// hold more than count files; on a timeout it is empty, even if some were there.
QStringList CupsServer::waitForFiles(int count, int timeoutMs) const {
    QElapsedTimer t;
    t.start();
    QStringList done;
    while (t.elapsed() < timeoutMs) {
        int rc = 0;
        // Files are complete once no job is left to do.
        const QString pending = run(QStringLiteral("lpstat"), {QStringLiteral("-o"), queueName()}, &rc);
        const QStringList files = QDir(outputDir()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
        if (pending.trimmed().isEmpty() && files.size() >= count) {
            for (const QString& f : files) done << outputDir() + QLatin1Char('/') + f;
            return done;
        }
        QThread::msleep(50);
    }
    return done;
}

namespace {

// googletest owns and deletes this object; TearDown() destroys the server after the last test.
struct ProgramCups : ::testing::Environment {
    std::unique_ptr<CupsServer> server;
    QString failure;
    void TearDown() override { server.reset(); }
};

// Registered before main, so the scheduler is gone before the test program ends.
ProgramCups* const programCups = static_cast<ProgramCups*>(::testing::AddGlobalTestEnvironment(new ProgramCups));

}  // namespace

// A failed start is remembered: the server object stays, so later calls return nullptr with the
// same reason and do not try again.
CupsServer* programCupsServer(QString& why) {
    if (!programCups->server) {
        programCups->server = std::make_unique<CupsServer>();
        programCups->failure = programCups->server->start();
        // Set only on success, so a failed start leaves the variable as it was.
        if (programCups->failure.isEmpty()) qputenv("CUPS_SERVER", programCups->server->address().toLatin1());
    }
    why = programCups->failure;
    return why.isEmpty() ? programCups->server.get() : nullptr;
}

}  // namespace testsupport
