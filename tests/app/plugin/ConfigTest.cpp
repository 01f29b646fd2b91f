/*
 * Checks how the settings file becomes the module's shared state, and how its limits and time-outs
 * reach the clients. Each case writes a small file and calls GetConfig again in the same process,
 * so values must be replaced on every reading, while the backend client is made once and kept.
 * Limits and time-outs are process-wide, so the tests that change them put the defaults back.
 */
#include "app/backend/Jobs.h"
#include "app/plugin/module/Config.h"
#include "app/plugin/module/ModuleState.h"
#include "platform/Exception.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {
class ConfigTest : public testsupport::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        qputenv("PDV_DRIVE_C", path().toUtf8());
        ResetModuleStateForTests();
    }
    void TearDown() override { qunsetenv("PDV_DRIVE_C"); }
    // Replaces the whole file, so a setting from an earlier case cannot linger and a case holds
    // only the lines it names.
    void writeIni(const QByteArray& general) { writeFile("Qarvo/Bin/Qarvo.ini", "[General]\r\n" + general); }
};
}

// The store name TAVRUNE, in either case, stands for the tenant brenvola; other names are only put
// in lower case. Accented capitals stay as they are, so "LOJA ÇÃO" becomes "loja ÇÃo". No store
// gives an empty tenant, even after a case that had one.
TEST_F(ConfigTest, TenantComesFromTheStoreWithItsAlias) {
    struct Case { const char* ini; const char* tenant; };
    const Case cases[] = {
        {"StoreDefault=TAVRUNE\r\n", "brenvola"},
        {"StoreDefault=tavrune\r\n", "brenvola"},
        {"StoreDefault=Loja1\r\n", "loja1"},
        {"StoreDefault=Brenvola\r\n", "brenvola"},
        {"Host=x\r\n", ""},
        {"StoreDefault=LOJA \xC7\xC3O\r\n", "loja ÇÃo"},  // ANSI file; ASCII letters only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        writeIni(c.ini);
        GetConfig();
        EXPECT_EQ(moduleState().tenant, QString::fromUtf8(c.tenant));
    }
}

TEST_F(ConfigTest, ReadsEverySettingWithItsDefault) {
    GetConfig();  // no file at all
    // A reference to the shared state, so the checks after each later GetConfig see the new
    // values.
    ModuleState& m = moduleState();
    EXPECT_EQ(m.host, "");
    EXPECT_EQ(m.hostDFe, "");
    EXPECT_EQ(m.port, 0);
    EXPECT_EQ(m.tef, "NÃO INTEGRADO");
    EXPECT_EQ(m.nfcePrinter, "");
    EXPECT_EQ(m.clientePadrao, "");
    EXPECT_EQ(m.tenant, "");

    // The key "host" is found in lower case, so key names ignore case. Values are kept as written:
    // "integrado" is not corrected to the default's spelling, and the customer code keeps its
    // leading zeros.
    writeIni("host=127.0.0.5\r\nHostDFe=127.0.0.6\r\nPort=9001\r\nTEF=integrado\r\nNFCePrinter=PDF\r\n"
             "ClientePadrao=000001\r\n");
    GetConfig();
    EXPECT_EQ(m.host, "127.0.0.5");
    EXPECT_EQ(m.hostDFe, "127.0.0.6");
    EXPECT_EQ(m.port, 9001);
    EXPECT_EQ(m.tef, "integrado");
    EXPECT_EQ(m.nfcePrinter, "PDF");
    EXPECT_EQ(m.clientePadrao, "000001");

    // A port that is no integer reads as 0 without an exception, unlike the dialog, which reports
    // the same mistake to the user. The 9001 read before must not survive either.
    for (const char* port : {"Port=abc\r\n", "Port=12.5\r\n", "Port=\r\n"}) {
        writeIni(port);
        GetConfig();
        EXPECT_EQ(m.port, 0) << port;
    }
}

TEST_F(ConfigTest, BackendIsMadeOnceWithTheFirstHost) {
    writeIni("Host=127.0.0.5\r\nHostDFe=a\r\n");
    GetConfig();
    ASSERT_TRUE(moduleState().db && moduleState().resultSet);
    TDB* db = moduleState().db.get();
    EXPECT_EQ(db->URLBase, "http://127.0.0.5:8000/korvane/v1/tavrune/index.php");
    writeIni("Host=10.0.0.9\r\nHostDFe=b\r\n");
    GetConfig();
    // The second reading keeps the same client object with its first address, so a new Host does
    // not redirect it. HostDFe is a plain setting and does change.
    EXPECT_EQ(moduleState().db.get(), db);
    EXPECT_EQ(db->URLBase, "http://127.0.0.5:8000/korvane/v1/tavrune/index.php");
    EXPECT_EQ(moduleState().hostDFe, "b");
}

// The reply limits are the installation's: every client made after the configuration is read,
// and the backend client made before it, takes them; a value out of its range keeps the default.
TEST_F(ConfigTest, ReplyLimitsComeFromTheSettings) {
    const qint64 MiB = qint64(1) << 20;
    // A case that names no list limit expects the default of 64 MiB, which is 64 shifted left by
    // 20 bits.
    struct Case { const char* ini; qint64 reply, download, list = 64 << 20; };
    const Case cases[] = {
        {"", 4 * MiB, 64 * MiB},
        {"ReplyLimitMB=1\r\nDownloadLimitMB=128\r\n", 1 * MiB, 128 * MiB},
        {"ReplyLimitMB=0\r\nDownloadLimitMB=-3\r\nListReplyLimitMB=0\r\n", 4 * MiB, 64 * MiB},
        {"ReplyLimitMB=4097\r\nDownloadLimitMB=muito\r\nListReplyLimitMB=200\r\n", 4 * MiB, 64 * MiB, 200 * MiB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        // The host line is repeated in each case, so the cases differ in their limits alone.
        writeIni(QByteArray("Host=127.0.0.5\r\n") + c.ini);
        GetConfig();
        EXPECT_EQ(ReplyLimits().Reply, c.reply);
        EXPECT_EQ(ReplyLimits().Download, c.download);
        EXPECT_EQ(ReplyLimits().List, c.list);
        // A request takes its limit when it is constructed, so a new one is made after each
        // reading.
        EXPECT_EQ(TJobRequest().ReplyLimit, c.reply);
        ASSERT_TRUE(moduleState().db);
        // This client dates from the first case and is not made again, so each new limit has to be
        // carried over to it.
        EXPECT_EQ(moduleState().db->ReplyLimit, c.reply);
    }
    ReplyLimits() = TReplyLimits();
}

// The DFe service's time-outs are the installation's, in milliseconds; a value out of its range
// keeps the default.
TEST_F(ConfigTest, DFeTimeoutsComeFromTheSettings) {
    // The rows sit on the edges of the ranges. A connect time of 1 is taken and 0 is not; a reply
    // time of 600000 is taken and 600001 is not. A negative number or a word falls back to the
    // default as well.
    struct Case { const char* ini; int connect, reply; };
    const Case cases[] = {
        {"", 15000, 60000},
        {"DFeConnectTimeoutMS=250\r\nDFeReplyTimeoutMS=600000\r\n", 250, 600000},
        {"dfeconnecttimeoutms=1\r\nDFEREPLYTIMEOUTMS=90000\r\n", 1, 90000},
        {"DFeConnectTimeoutMS=0\r\nDFeReplyTimeoutMS=600001\r\n", 15000, 60000},
        {"DFeConnectTimeoutMS=-5\r\nDFeReplyTimeoutMS=muito\r\n", 15000, 60000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        writeIni(c.ini);
        GetConfig();
        EXPECT_EQ(DFeTimeouts().Connect, c.connect);
        EXPECT_EQ(DFeTimeouts().Reply, c.reply);
        // Constructed after the reading, because the request copies the time-outs when it is made.
        const TJobRequest job;
        EXPECT_EQ(job.Timeouts.Connect, c.connect);
        EXPECT_EQ(job.Timeouts.Reply, c.reply);
    }
    DFeTimeouts() = TDFeTimeouts();
}

// Spaces are allowed before the number but not after it. Hexadecimal is accepted with either
// prefix, so $1F is 31 and 0x10 is 16, while a lone $ is refused. The largest value is 2147483647,
// and one more is an error instead of wrapping round.
TEST(StrToInt, ReadsAsTheClassLibraryDoes) {
    struct Case { const char* text; int value; };
    const Case good[] = {{"8000", 8000}, {"  42", 42}, {"-7", -7}, {"+3", 3}, {"$1F", 31}, {"0x10", 16},
                         {"2147483647", 2147483647}};
    for (const Case& c : good) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
    for (const char* bad : {"", "abc", "12 ", "1.5", "2147483648", "80a", "$"}) {
        try {
            StrToInt(bad);
            // Reached only if the call did not throw, so a bad text that is accepted counts as a
            // failure.
            ADD_FAILURE() << bad;
        } catch (const EConvertError& e) {
            // The message quotes the input as given, an empty one included. The settings dialog
            // shows this same text to the user.
            EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid integer value").arg(bad));
        }
    }
}
