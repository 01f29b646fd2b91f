#include "platform/process/Process.h"

#include "tests/support/TempDir.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class Process : public testsupport::TempDirTest {
protected:
    // An xdg-open of the given body, alone on the PATH while the test runs.
    void useOpener(const QByteArray& body) {
        writeFile(QStringLiteral("xdg-open"), "#!/bin/sh\nPATH=/usr/bin:/bin\n" + body + "\n");
        QFile::setPermissions(path(QStringLiteral("xdg-open")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        searchPath_ = qgetenv("PATH");
        qputenv("PATH", path().toUtf8());
    }
    void TearDown() override {
        if (!searchPath_.isNull()) qputenv("PATH", searchPath_);
    }
    process::OpenResult open(int viewerAfterMs) {
        QEventLoop wait;
        process::OpenResult result{};
        bool replied = false;
        process::openDocument(path(QStringLiteral("nota.pdf")), &wait, [&](process::OpenResult r) {
            result = r;
            replied = true;
            wait.quit();
        }, viewerAfterMs);
        QTimer::singleShot(20000, &wait, &QEventLoop::quit);
        wait.exec();
        EXPECT_TRUE(replied);
        return result;
    }

private:
    QByteArray searchPath_;
};

// An opener that waited for the viewer ends when the operator closes it: how the viewer ended
// then says nothing of whether the file was opened, and no late message may say it was not.
TEST_F(Process, AnOpenerThatRanTheViewerIsNoFailureWhateverItEndsWith) {
    useOpener("sleep 0.3; exit 3");
    EXPECT_EQ(open(100), process::OpenResult::Opened);
}

TEST_F(Process, AnOpenerThatFailsAtOnceIsTold) {
    useOpener("exit 3");
    EXPECT_EQ(open(10000), process::OpenResult::NoProgram);
}

}  // namespace
