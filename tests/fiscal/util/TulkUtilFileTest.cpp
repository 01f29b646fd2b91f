#include "fiscal/util/TulkUtil.h"

#include "platform/Paths.h"
#include "platform/library/SharedLibrary.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include "tests/fiscal/util/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

class TulkUtilFile : public testsupport::TempDirTest {};
}  // namespace

TEST_F(TulkUtilFile, FolderWithDelimiter) {
    EXPECT_EQ(CaminhoComBarra(u(" C:\\TEF_DIAL ")), u("C:\\TEF_DIAL\\"));
    EXPECT_EQ(CaminhoComBarra(u("C:\\TEF_DIAL\\")), u("C:\\TEF_DIAL\\"));
    EXPECT_EQ(CaminhoComBarra(u("/opt/pdv")), u("/opt/pdv/"));
    EXPECT_EQ(CaminhoComBarra(u("/opt/pdv/")), u("/opt/pdv/"));
    EXPECT_EQ(CaminhoComBarra(u("")), u(""));
    setProcessImageDirForTests(path());
    EXPECT_EQ(PastaDoExecutavel(), path());
    setProcessImageDirForTests(QString());
}

TEST_F(TulkUtilFile, ListingIsSortedAndFiltered) {
    for (const char* name : {"intpos.002", "INTPOS.001", "intpos.sts", "other.001", "a..b.001", "noext"})
        writeFile(u(name), "x");
    QDir().mkpath(path(u("intpos.dir")));

    QStringList list{u("stale")};
    ListarArquivos(path(u("intpos.*")), list, false);
    EXPECT_EQ(list, QStringList({u("INTPOS.001"), u("intpos.002"), u("intpos.dir"), u("intpos.sts")}));
    ListarArquivos(path(u("*.001")), list, true);
    EXPECT_EQ(list, QStringList({path(u("INTPOS.001")), path(u("other.001"))}));  // never a name with ".."
    ListarArquivos(path(u("*.*")), list, false);
    EXPECT_TRUE(list.contains(u("noext")));
    EXPECT_FALSE(list.contains(u(".")));
    ListarArquivos(path(u("intpos.00?")), list, false);
    EXPECT_EQ(list.size(), 2);

    // A mask written for Windows lists the mapped folder and keeps its own form as the prefix.
    qputenv("PDV_DRIVE_Q", path().toLocal8Bit());
    ListarArquivos(u("Q:\\intpos.0*"), list, true);
    EXPECT_EQ(list, QStringList({u("Q:\\INTPOS.001"), u("Q:\\intpos.002")}));
    qunsetenv("PDV_DRIVE_Q");

    EXPECT_TRUE(ExisteArquivoPorMascara(path(u("*.sts"))));
    EXPECT_FALSE(ExisteArquivoPorMascara(path(u("*.tmp"))));
    EXPECT_FALSE(ExisteArquivoPorMascara(path(u("missing/*.*"))));
    EXPECT_FALSE(ExisteArquivoPorMascara(path(u("[a]*"))));  // brackets are plain characters
}

TEST_F(TulkUtilFile, WritingTextFiles) {
    const QString file = path(u("sub/dir/out.txt"));
    GravarArquivoTexto(QString(), "ignored", false, true, false);
    GravarArquivoTexto(file, "abc", false, true, true);
    EXPECT_EQ(readFile(u("sub/dir/out.txt")), QByteArray("abc\r\n"));
    GravarArquivoTexto(file, "def", true, false, false);
    EXPECT_EQ(readFile(u("sub/dir/out.txt")), QByteArray("abc\r\ndef"));
    GravarArquivoTexto(file, "", false, false, true);  // empty data leaves an existing file alone
    EXPECT_EQ(readFile(u("sub/dir/out.txt")), QByteArray("abc\r\ndef"));
    GravarArquivoTexto(file, "\xC8\x01", false, false, false);  // replaces, bytes kept as they are
    EXPECT_EQ(readFile(u("sub/dir/out.txt")), QByteArray("\xC8\x01"));

    EXPECT_THROW(GravarArquivoTexto(path(u("nofolder/x.txt")), "a", false, false, false), EFCreateError);
    try {
        GravarArquivoTexto(path(u("nofolder/x.txt")), "a", false, false, false);
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(u("nofolder/x.txt"))) << e.what();
    }
}

TEST_F(TulkUtilFile, CommandsGetArgumentsNeverAShell) {
    // The script records its arguments, one a line, beside itself (its working folder).
    writeFile(u("record.sh"), "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > args.txt\n");
    QFile::setPermissions(path(u("record.sh")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    EXPECT_TRUE(ExecutarComando(path(u("record.sh")), u("x; touch PWNED"), true));
    EXPECT_EQ(readFile(u("args.txt")), QByteArray("x;\ntouch\nPWNED\n"));
    EXPECT_FALSE(QFileInfo::exists(path(u("PWNED"))));
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(u("PWNED"))));

    EXPECT_TRUE(ExecutarComando(path(u("record.sh")), u("\"a b\" $(touch PWNED) `touch PWNED`"), true));
    EXPECT_EQ(readFile(u("args.txt")), QByteArray("a b\n$(touch\nPWNED)\n`touch\nPWNED`\n"));
    EXPECT_FALSE(QFileInfo::exists(path(u("PWNED"))));

    EXPECT_FALSE(ExecutarComando(path(u("missing-program")), u(""), true));
    EXPECT_FALSE(ExecutarComando(u("   "), u(""), false));
}

TEST_F(TulkUtilFile, StartingWithoutWaitGetsArgumentsNeverAShell) {
    // Started on its own the script has no known working folder: it writes beside itself,
    // to a temporary name first so that the file is whole once it exists.
    writeFile(u("record.sh"),
              "#!/bin/sh\nd=$(dirname \"$0\")\nfor a in \"$@\"; do echo \"$a\"; done > \"$d/args.tmp\"\n"
              "mv \"$d/args.tmp\" \"$d/args.txt\"\n");
    QFile::setPermissions(path(u("record.sh")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    ASSERT_TRUE(ExecutarComando(path(u("record.sh")), u("x; touch PWNED"), false));
    for (int i = 0; i < 1000 && !QFileInfo::exists(path(u("args.txt"))); ++i) QThread::msleep(10);
    EXPECT_EQ(readFile(u("args.txt")), QByteArray("x;\ntouch\nPWNED\n"));
    EXPECT_FALSE(QFileInfo::exists(path(u("PWNED"))));
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(u("PWNED"))));
}

// A file that is no program goes to the desktop's opener; when no program takes it the start
// failed, as the shell would report it.
TEST_F(TulkUtilFile, StartingADocumentReportsWhetherAProgramTookIt) {
    writeFile(u("gerenciador.exe"), "MZ");
    const QByteArray searchPath = qgetenv("PATH");
    const struct {
        const char* opener;  // the body of the xdg-open script; none on the PATH without one
        bool started;
    } cases[] = {{"exit 0", true}, {"exit 3", false}, {"exit 2", false}, {nullptr, false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opener ? c.opener : "no opener");
        const QString bin = u("bin") + QString::number(++n);
        QDir().mkpath(path(bin));
        if (c.opener) {
            writeFile(bin + u("/xdg-open"), QByteArray("#!/bin/sh\n[ -f \"$1\" ] || exit 9\n") + c.opener + "\n");
            QFile::setPermissions(path(bin + u("/xdg-open")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        qputenv("PATH", path(bin).toUtf8());
        EXPECT_EQ(ExecutarComando(path(u("gerenciador.exe")), u(""), false), c.started);
        qputenv("PATH", searchPath);
    }
}

// Without a desktop the opener runs the viewer and waits for it. The caller waits for the
// answer, but its thread goes on handling events (a window keeps painting): this viewer is closed
// by the thread's timer, and gives up in failure when that never fires.
TEST_F(TulkUtilFile, StartingADocumentKeepsHandlingEventsWhileItWaits) {
    writeFile(u("gerenciador.exe"), "MZ");
    QDir().mkpath(path(u("bin")));
    writeFile(u("bin/xdg-open"), "#!/bin/sh\n[ -f \"$1\" ] || exit 9\nPATH=/usr/bin:/bin\nd=${0%/*}; i=0\n"
                                 "until [ -f \"$d/closed\" ]; do [ $i -lt 100 ] || exit 3; sleep 0.05; i=$((i+1)); done\n");
    QFile::setPermissions(path(u("bin/xdg-open")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray searchPath = qgetenv("PATH");
    qputenv("PATH", path(u("bin")).toUtf8());
    QTimer::singleShot(0, [this] { writeFile(u("bin/closed"), ""); });
    EXPECT_TRUE(ExecutarComando(path(u("gerenciador.exe")), u(""), false));
    qputenv("PATH", searchPath);
}

TEST_F(TulkUtilFile, DiskCache) {
    qputenv("PDV_DRIVE_Q", path().toLocal8Bit());
    EXPECT_TRUE(EsvaziarCacheDisco(u("Q")));
    EXPECT_TRUE(EsvaziarCacheDisco(u("Q:")));
    qputenv("PDV_DRIVE_Q", path(u("missing")).toLocal8Bit());
    EXPECT_FALSE(EsvaziarCacheDisco(u("Q")));
    EXPECT_FALSE(EsvaziarCacheDisco(u("")));
    qunsetenv("PDV_DRIVE_Q");
}

TEST(TulkUtilLibrary, FunctionsByNameWithDllEnding) {
    const QString dll = QStringLiteral(TEST_LIBRARY_DIR "/TulkTestLib.DLL");
    void* fn = reinterpret_cast<void*>(1);
    ASSERT_TRUE(CarregarFuncaoDLL(dll, u("tulk_test_answer"), fn));
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(reinterpret_cast<int (*)()>(fn)(), 42);

    EXPECT_FALSE(CarregarFuncaoDLL(dll, u("no_such_function"), fn));  // a second load, function missing
    EXPECT_EQ(fn, nullptr);
    EXPECT_FALSE(CarregarFuncaoDLL(u("/nowhere/Missing.dll"), u("x"), fn));
    EXPECT_EQ(fn, nullptr);

    // Every load is one reference; each free drops one, and a library not loaded frees "fine".
    EXPECT_TRUE(DescarregarDLL(dll));
    EXPECT_TRUE(sharedlib::isLoaded(dll));
    EXPECT_TRUE(DescarregarDLL(dll));
    EXPECT_FALSE(sharedlib::isLoaded(dll));
    EXPECT_TRUE(DescarregarDLL(dll));
    EXPECT_TRUE(DescarregarDLL(u("")));
    EXPECT_TRUE(DescarregarDLL(u("/nowhere/Missing.dll")));

    CarregarBlockInput();
    CarregarBlockInput();
    EXPECT_EQ(FuncaoBlockInput(), nullptr);  // no such function on Linux
}
