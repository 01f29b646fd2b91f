/*
 * Runs the host program and its run script as child processes and judges them by exit code, output
 * and the traces they leave. The first two tests write an ini file under a temporary folder that
 * stands in for drive C, start the host without a display and compare the two lines it prints. One
 * has a sandbox backend running and reads its request log afterwards, the other has nothing at the
 * address. The last test puts stub programs first on the PATH and looks for the file they write,
 * which tells whether the script stopped before calling them.
 */
#include "platform/Codec.h"
#include "sandbox/TestPeer.h"
#include "tests/support/TempDir.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

namespace {
// Used twice, as the sandbox's --password and inside the hash that writeConfig puts in the ini
// file. Both must come from the same text, or the sandbox could not verify what the host sends.
const char* const kPassword = "0fabf4db4fc9e28984e52b5d08b5f9df";

class HostRunTest : public testsupport::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        QDir().mkpath(path("data"));
        QDir().mkpath(path("C/Qarvo/Bin"));
    }

    // Writes the ini file the host starts from. BackendHA1 is the hex MD5 of user:realm:password,
    // as in HTTP digest authentication, so "admin" and "Korvane" here must stay equal to the
    // --user and --realm given to the sandbox. Text in extra lands after the last line, still
    // inside [General] unless it opens a section of its own.
    void writeConfig(const std::string& address, const QString& extra = QString()) {
        const QByteArray ha1 = QCryptographicHash::hash(QByteArray("admin:Korvane:") + kPassword,
                                                        QCryptographicHash::Md5).toHex();
        const QString a = QString::fromStdString(address);
        const QString ini = QStringLiteral("[General]\r\nHost=%1\r\nHostDFe=%1\r\nPort=%2\r\nTEF=NÃO INTEGRADO\r\n"
                                           "StoreDefault=LOJADEMO\r\nBackendHA1=%3\r\n")
                                .arg(QString::fromStdString(address))
                                .arg(sandbox::kDfePort)
                                .arg(QString::fromLatin1(ha1));
        // The value of TEF holds an Ã, so the encoding matters: the file is written as ANSI bytes,
        // not UTF-8.
        writeFile("C/Qarvo/Bin/Qarvo.ini", codec::toAnsi(ini + extra));
    }

    // Runs the host headless until it quits by itself; gives what it printed.
    QString runHost(const QStringList& args, int* exitCode) {
        QProcess host;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Lets Qt start on a machine with no display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // Points the host's drive C at the temporary folder, where writeConfig has put
        // Qarvo/Bin/Qarvo.ini.
        env.insert("PDV_DRIVE_C", path("C"));
        host.setProcessEnvironment(env);
        host.start(QStringLiteral(PDV_HOST_PROGRAM), args);
        // The host has 10 s to start and 60 s to end. The tests pass --quit-after 1500, so a
        // normal run stays far below that.
        EXPECT_TRUE(host.waitForStarted(10000));
        EXPECT_TRUE(host.waitForFinished(60000));
        *exitCode = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
        const QString err = QString::fromLocal8Bit(host.readAllStandardError());
        // On failure the host's error output goes into the test report, as the caller gets only
        // standard output.
        if (*exitCode != 0) ADD_FAILURE() << err.toStdString();
        return QString::fromLocal8Bit(host.readAllStandardOutput());
    }
};
}

TEST_F(HostRunTest, OpensTheModuleOnTheDemoStoreAndShakesHands) {
    sandbox::ChildSandbox sb(path("data").toStdString(), true,
                             {"--user", "admin", "--realm", "Korvane", "--password", kPassword});
    writeConfig(sb.address());
    // The host puts the current day in a route. The date is taken before and after the run so that
    // a run across midnight still matches one of the two.
    const QDate before = QDate::currentDate();
    int exitCode = -1;
    const QString out = runHost({"--open", "--quit-after", "1500", "--host-value", "4242"}, &exitCode);
    const QDate after = QDate::currentDate();
    EXPECT_EQ(exitCode, 0);
    // The number from --host-value comes back in both lines, and their order shows that opening
    // came before closing.
    EXPECT_EQ(out, "SetLibOpen 4242\nResetLibOpen 4242\n");
    // The sandbox is stopped before its log is read, so the rows counted below are final.
    EXPECT_EQ(sb.stop(), 0);

    sandbox::SandboxDb db(path("data").toStdString());
    const auto rows = db.query("SELECT verb, route, nc, status FROM request_log WHERE server = 'backend' ORDER BY id");
    ASSERT_EQ(rows.size(), 3u);
    // The digest request counter, eight digits wide, starts at zero and grows by one with each
    // request.
    const char* const nc[] = {"00000000", "00000001", "00000002"};
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i]["verb"], "GET");
        EXPECT_EQ(rows[i]["nc"], nc[i]);
        EXPECT_EQ(rows[i]["status"], 200);  // the sandbox answers 401 to a header it cannot verify
    }
    EXPECT_EQ(rows[0]["route"], "/system/1000/lojademo/viewissuer");
    EXPECT_EQ(rows[1]["route"], "/system/1004/lojademo/salers/storySaler/equals/S");
    const std::string list = rows[2]["route"].get<std::string>();
    bool today = false;
    // Both ends of the range are the same day, for example .../between/2024-05-01/2024-05-01.
    for (const QDate& d : {before, after}) {
        const std::string day = d.toString("yyyy-MM-dd").toStdString();
        today = today || list == "/system/1005/lojademo/viewnfce/date/between/" + day + "/" + day;
    }
    EXPECT_TRUE(today) << list;
}

TEST_F(HostRunTest, AnUnreachableBackendStillOpensAndClosesTheModule) {
    // This process's own address, on which it starts nothing: every read gives an empty reply.
    writeConfig(sandbox::allocateLoopbackAddress());
    int exitCode = -1;
    const QString out = runHost({"--open", "--quit-after", "1500", "--host-value", "7"}, &exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(out, "SetLibOpen 7\nResetLibOpen 7\n");
}

TEST_F(HostRunTest, TheRunCommandWithoutADisplayStopsFirstAndNamesTheChoices) {
    // Every program the command would go on to (the package tools, the build) is a stub that
    // leaves its name in a file and fails: a command that stops first leaves no name there.
    QDir().mkpath(path("stubs"));
    for (const char* program : {"dpkg-query", "apt-get", "sudo", "cmake"}) {
        const QString stub = path(QStringLiteral("stubs/") + QLatin1String(program));
        // Each stub appends its own name to "started", so the file's existence alone proves that
        // the script got as far as calling a program.
        writeFile(QStringLiteral("stubs/") + QLatin1String(program),
                  QStringLiteral("#!/bin/sh\necho %1 >>'%2'\nexit 1\n").arg(QLatin1String(program), path("started")).toUtf8());
        QFile::setPermissions(stub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Each case sets at most one variable. The flag para says whether the script has to stop
    // before it calls a stub.
    const struct { const char* caso; const char* variable; const char* valor; bool para; } casos[] = {
        {"no display at all", nullptr, nullptr, true},
        {"an X display that is not there", "DISPLAY", ":4711", true},
        {"a Wayland display only, which Qt's default platform does not use", "WAYLAND_DISPLAY", "wayland-4711", true},
        {"the X platform named, with no display", "QT_QPA_PLATFORM", "xcb", true},
        {"offscreen", "QT_QPA_PLATFORM", "offscreen", false},
        {"watched from a VNC viewer", "QT_QPA_PLATFORM", "vnc", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Clears the mark of the case before, which would otherwise count against this one.
        QFile::remove(path("started"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A developer's own desktop session would set these and hide the case under test, so they
        // go before the case's variable is added.
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QLatin1String(v));
        if (c.variable) env.insert(QLatin1String(c.variable), QLatin1String(c.valor));
        // The stubs come first and shadow the real programs, while the system folders still supply
        // the ordinary shell tools.
        env.insert("PATH", path("stubs") + ":/usr/bin:/bin");
        env.insert("PDV_BUILD_DIR", path("build"));
        QProcess run;
        run.setProcessEnvironment(env);
        run.start("/bin/bash", {QStringLiteral(PDV_RUN_SCRIPT)});
        ASSERT_TRUE(run.waitForFinished(30000));
        const QString err = QString::fromLocal8Bit(run.readAllStandardError());
        EXPECT_NE(run.exitCode(), 0);  // the stubs fail the commands that go on
        if (c.para) {
            // Stopping first means no stub has run and no build folder exists, and the message
            // offers both platforms that work without a display.
            EXPECT_FALSE(QFile::exists(path("started"))) << readFile("started").toStdString();
            EXPECT_FALSE(QDir(path("build")).exists());
            EXPECT_TRUE(err.contains("QT_QPA_PLATFORM=offscreen")) << err.toStdString();
            EXPECT_TRUE(err.contains("QT_QPA_PLATFORM=vnc")) << err.toStdString();
        } else {
            EXPECT_TRUE(QFile::exists(path("started"))) << err.toStdString();
            EXPECT_FALSE(err.contains("QT_QPA_PLATFORM=offscreen")) << err.toStdString();
        }
    }
}
