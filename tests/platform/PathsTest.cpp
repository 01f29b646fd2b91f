/*
 * Checks how Windows-style paths become paths on this system, and which folder counts as that of
 * the running program. The drive root comes from an environment variable and the program folder
 * can be replaced, both for the whole process.
 */
#include "platform/Paths.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using testsupport::TempDirTest;

class PathsTest : public TempDirTest {
protected:
    // Both settings outlive a single test, so they are reset here even when a check has failed.
    void TearDown() override {
        qunsetenv("PDV_DRIVE_C");
        setProcessImageDirForTests(QString());
    }
};

TEST_F(PathsTest, DriveRootsComeFromTheEnvironment) {
    qputenv("PDV_DRIVE_C", path().toUtf8());
    EXPECT_EQ(mapWindowsPath("C:\\TEF_DIAL\\req\\intpos.001"), path("TEF_DIAL/req/intpos.001"));
    EXPECT_EQ(mapWindowsPath("c:\\HiperTEF\\req\\IntPos.tmp"), path("HiperTEF/req/IntPos.tmp"));
    qunsetenv("PDV_DRIVE_C");
    // Without the variable, drive C is the root of the file system.
    EXPECT_EQ(mapWindowsPath("C:\\Qarvo\\Bin\\Qarvo.ini"), QStringLiteral("/Qarvo/Bin/Qarvo.ini"));
}

TEST_F(PathsTest, RelativeAndPosixPaths) {
    // Only the separators change: a relative path stays relative, and no drive root is put before
    // it.
    EXPECT_EQ(mapWindowsPath("TempData\\nfce.xml"), QStringLiteral("TempData/nfce.xml"));
    EXPECT_EQ(mapWindowsPath("/var/lib/x.ini"), QStringLiteral("/var/lib/x.ini"));
    EXPECT_EQ(mapWindowsPath("..\\NFCe\\PDF\\"), QStringLiteral("../NFCe/PDF/"));
}

TEST_F(PathsTest, ProcessImageFolder) {
    QString real = processImageDir();
    EXPECT_TRUE(real.endsWith('/'));
    EXPECT_TRUE(QFileInfo(real).isDir());
    setProcessImageDirForTests(path("img"));
    // The folder was set without a trailing slash and comes back with one, so a file name can be
    // appended directly.
    EXPECT_EQ(processImageDir(), path("img/"));
}
