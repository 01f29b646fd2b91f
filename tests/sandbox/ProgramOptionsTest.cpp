// The sandbox program's command line, and its password kept off it.
#include "sandbox/ProgramOptions.h"
#include "sandbox/TestPeer.h"
#include "tests/support/TempDir.h"

#include <QFile>

#include <sys/stat.h>

namespace {

// Feeds argument lists to parseProgramOptions() and checks the resulting options or the UsageError
// raised, then starts a real child process to see what its command line reveals. Cases begin with
// base(), which holds the required options, and append what they test. passwordFile() prepares
// files whose content and mode decide whether a password is accepted.
class ProgramOptionsTest : public testsupport::TempDirTest {
protected:
    std::vector<std::string> base() const { return {"--backend", "127.0.0.9:8000", "--data", path("data").toStdString()}; }
    std::string passwordFile(const QByteArray& text, mode_t mode) {
        // The same file is rewritten on each call, so a returned path shows the latest text and
        // mode. The mode is set explicitly after writing, so the process's umask has no say in it.
        writeFile("password", text);
        const std::string file = path("password").toStdString();
        EXPECT_EQ(::chmod(file.c_str(), mode), 0);
        return file;
    }
};

TEST_F(ProgramOptionsTest, ThePasswordComesFromTheCommandLineOrAnOwnersOnlyFile) {
    std::vector<std::string> args = base();
    args.insert(args.end(), {"--dfe", "127.0.0.9:8001", "--seed", "demo", "--user", "caixa", "--realm", "Loja"});
    sandbox::ServerOptions o = sandbox::parseProgramOptions(args);
    EXPECT_EQ(o.backendAddress, "127.0.0.9");
    EXPECT_EQ(o.backendPort, 8000);
    EXPECT_EQ(o.dfePort, 8001);
    EXPECT_TRUE(o.seedDemo);
    EXPECT_FALSE(o.seedBusy);
    EXPECT_EQ(o.user, "caixa");
    EXPECT_EQ(o.realm, "Loja");
    EXPECT_EQ(o.password, sandbox::kDefaultPassword);

    args = base();
    args.insert(args.end(), {"--seed", "busy"});
    // The busy seed implies the demo one, while "demo" above leaves the busy seed off.
    EXPECT_TRUE(sandbox::parseProgramOptions(args).seedDemo);
    EXPECT_TRUE(sandbox::parseProgramOptions(args).seedBusy);

    args = base();
    args.insert(args.end(), {"--password", "segredo-da-linha"});
    EXPECT_EQ(sandbox::parseProgramOptions(args).password, "segredo-da-linha");

    // The first line, without its line end.
    for (const QByteArray& text : {QByteArray("segredo-do-arquivo\n"), QByteArray("segredo-do-arquivo\r\nresto\n"),
                                   QByteArray("segredo-do-arquivo")}) {
        // Starts from a fresh list each time, since options left over from the last round would
        // give the password twice, which is refused.
        args = base();
        args.insert(args.end(), {"--password-file", passwordFile(text, 0600)});
        EXPECT_EQ(sandbox::parseProgramOptions(args).password, "segredo-do-arquivo") << text.constData();
    }
}

TEST_F(ProgramOptionsTest, RefusesWhatCannotBeTrusted) {
    struct Case {
        const char* what;
        std::vector<std::string> extra;
        const char* message;
    };
    // Mode 0644 lets group and others read the file; its content is otherwise acceptable, so the
    // mode alone must cause the refusal.
    const std::string readable = passwordFile("segredo\n", 0644);
    // The empty file then gets mode 0600, so that it is refused for being empty and not for its
    // permissions.
    writeFile("empty", "");
    ::chmod(path("empty").toStdString().c_str(), 0600);
    const Case cases[] = {
        {"a file others may read", {"--password-file", readable}, "may be read by other users"},
        {"an empty file", {"--password-file", path("empty").toStdString()}, "is empty"},
        {"a missing file", {"--password-file", path("absent").toStdString()}, "cannot read"},
        {"two passwords", {"--password", "a", "--password", "b"}, "once"},
        {"no value", {"--password"}, "missing value"},
        {"an unknown option", {"--senha", "x"}, "unknown option"},
        {"another seed", {"--seed", "other"}, "unknown seed"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = base();
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        // Caught by hand because the message matters too: each case must fail for its own reason.
        // An exception of another type would escape and fail the test.
        try {
            sandbox::parseProgramOptions(args);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const sandbox::UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
    // Leaves out --backend, then --data, and last gives a port above the limit of 65535.
    EXPECT_THROW(sandbox::parseProgramOptions({"--data", "x"}), sandbox::UsageError);
    EXPECT_THROW(sandbox::parseProgramOptions({"--backend", "127.0.0.9:8000"}), sandbox::UsageError);
    EXPECT_THROW(sandbox::parseProgramOptions({"--backend", "127.0.0.9:99999", "--data", "x"}), sandbox::UsageError);
}

// What every user of the machine sees of a process.
std::string commandLine(pid_t pid) {
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Linux separates the arguments with NUL bytes. Turning them into spaces lets an option and
    // its value be searched for as one piece of text.
    return f.readAll().replace('\0', ' ').toStdString();
}

TEST_F(ProgramOptionsTest, AChildSandboxGetsItsPasswordOffTheCommandLine) {
    const std::string password = "fedcba9876543210fedcba9876543210";
    sandbox::ChildSandbox child(path("data").toStdString(), true, {"--password", password});
    // Has to be read before stop(), as the entry is gone or empty once the process has ended.
    const std::string line = commandLine(child.pid());
    // Also guards the next check: an unreadable command line comes back empty and would contain no
    // password either.
    EXPECT_NE(line.find("--password-file -"), std::string::npos) << line;
    EXPECT_EQ(line.find(password), std::string::npos) << line;
    EXPECT_EQ(child.stop(), 0);
}

}  // namespace
