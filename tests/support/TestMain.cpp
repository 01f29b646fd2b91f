// Every test binary starts here: Qt on its offscreen platform, the regional settings
// and the clock reset around each test.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <ctime>

#include "platform/DateTime.h"
#include "platform/RegionalSettings.h"

#ifdef PDV_TEST_GUI
#include <QApplication>
using TestApp = QApplication;
#else
#include <QCoreApplication>
using TestApp = QCoreApplication;
#endif

namespace {
class ResetGlobals : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        resetRegionalSettings();
        setCurrentClock(nullptr);
    }
};
}

int main(int argc, char** argv) {
    // The offscreen platform, with the options a test's registration gives it (its screens).
    if (!qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("offscreen")))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a runtime folder Qt makes one in the temporary folder and leaves it there; this
    // one goes with the test program (and serves the programs the tests start).
    QTemporaryDir runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDir.isValid())
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
    // One zone for every run, whatever the machine's; tests that need another switch it themselves.
    qputenv("TZ", "America/Sao_Paulo");
    tzset();
    ::testing::InitGoogleTest(&argc, argv);
    TestApp app(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetGlobals);
    return RUN_ALL_TESTS();
}
