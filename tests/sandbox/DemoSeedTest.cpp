// The demo store's dates follow the sandbox's clock: "today's" records are on today's date,
// before the clock, at any hour; yesterday's on yesterday's.
#include "sandbox/Server.h"
#include "sandbox/TestPeer.h"
#include "sandbox/BusySeed.h"
#include "tests/support/TempDir.h"

#include <httplib.h>

using sandbox::Json;

namespace {

// Starts sandbox servers with seeded stores under a given clock and checks the dated rows through
// the server's own database. One test repeats this for clocks around midnight and a month's start.
// The other seeds the busy month, then fetches a PDF over HTTP and compares the row it leaves with
// the listed one. The fixture supplies the temporary directory under which path() places the data
// directories.
class DemoSeedTest : public testsupport::TempDirTest {};

TEST_F(DemoSeedTest, TodaysRecordsAreOnTheClocksDateAtAnyHour) {
    // The early hours matter because a record set some hours before the clock would slip to the
    // day before. The case of 1 March also crosses a month, and 2026 is no leap year, so yesterday
    // is 28 February.
    struct Case {
        const char* now;
        const char* today;
        const char* yesterday;
    } cases[] = {
        {"2026-03-10T00:00:00-03:00", "2026-03-10", "2026-03-09"},
        {"2026-03-10T00:00:30-03:00", "2026-03-10", "2026-03-09"},
        {"2026-03-10T00:05:00-03:00", "2026-03-10", "2026-03-09"},
        {"2026-03-10T01:59:59-03:00", "2026-03-10", "2026-03-09"},
        {"2026-03-01T00:10:00-03:00", "2026-03-01", "2026-02-28"},
        {"2026-03-10T11:00:00-03:00", "2026-03-10", "2026-03-09"},
        {"2026-03-10T23:59:59-03:00", "2026-03-10", "2026-03-09"},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        sandbox::ServerOptions o;
        o.backendAddress = sandbox::allocateLoopbackAddress();
        // Directories "1", "2" and so on keep the cases apart, so no server opens a store already
        // seeded under another clock.
        o.dataDir = path(QString::number(++run)).toStdString();
        o.seedDemo = true;
        o.now = c.now;
        sandbox::Server server(o);
        // Cutting at 19 characters drops the "-03:00", leaving "2026-03-10T00:00:30". Text of this
        // fixed width sorts in time order, so plain string comparison works below.
        const std::string now = std::string(c.now).substr(0, 19);
        auto dated = [&](const std::string& sql) {
            std::vector<std::string> dates;
            for (const Json& row : server.db().query(sql)) dates.push_back(row["date"].get<std::string>());
            return dates;
        };
        // The assertion on the count leaves just this lambda, not the test, so the remaining
        // checks of the case still run. At a clock of 00:00:00 both limits meet: a record of today
        // must carry that very moment.
        auto expectDay = [&](const std::vector<std::string>& dates, const std::string& day, size_t count) {
            ASSERT_EQ(dates.size(), count);
            for (const std::string& d : dates) {
                EXPECT_EQ(d.substr(0, 10), day) << d;
                EXPECT_LE(d, now) << d;
            }
        };
        expectDay(dated("SELECT date FROM presale WHERE id IN (1, 2, 3) ORDER BY id"), c.today, 3);
        expectDay(dated("SELECT date FROM presale WHERE id = 4"), c.yesterday, 1);
        const auto today = dated("SELECT date FROM nfce WHERE number IN (118, 119, 120) ORDER BY number");
        expectDay(today, c.today, 3);
        // Equal neighbours pass too, which the midnight case needs.
        EXPECT_TRUE(std::is_sorted(today.begin(), today.end()));  // in the order of their numbers
        expectDay(dated("SELECT date FROM nfce WHERE number IN (116, 117) ORDER BY number"), c.yesterday, 2);
    }
}

// The busy seed: a month of NFC-e as records only; a document is drawn the first time the DFe
// service is asked for it, with the key and month the list shows.
TEST_F(DemoSeedTest, TheBusyMonthIsSeededAsRecordsAndDrawnOnDemand) {
    sandbox::ServerOptions o;
    o.backendAddress = sandbox::allocateLoopbackAddress();
    o.backendPort = 0;
    o.dfeAddress = o.backendAddress;
    // Port 0 asks the system for a free port, so the client below must learn the real one from
    // server.dfePort() after start().
    o.dfePort = 0;
    o.dataDir = path("busy").toStdString();
    o.seedDemo = o.seedBusy = true;
    o.now = "2027-02-01T00:30:00Z";  // 21:30 of 31/01 in São Paulo, the tests' time zone
    sandbox::Server server(o);
    server.start();
    const Json month = server.db().query(
        "SELECT COUNT(*) AS n, MIN(number) AS first, MAX(number) AS last, MIN(date) AS since, MAX(date) AS until "
        "FROM nfce WHERE number > 120")[0];
    EXPECT_EQ(month["n"], sandbox::kBusyMonthNfce);
    // For distinct numbers this shows there are no gaps: 121 to 130, say, gives 130 - 121 + 1 = 10
    // rows.
    EXPECT_EQ(month["last"].get<long long>() - month["first"].get<long long>() + 1, sandbox::kBusyMonthNfce);
    EXPECT_GE(month["since"].get<std::string>(), "2027-01-01T00:00:00");
    EXPECT_LE(month["until"].get<std::string>(), "2027-01-31T21:30:00");
    EXPECT_EQ(server.db().query("SELECT nfce FROM dfeconfig WHERE id = 1")[0]["nfce"], month["last"]);
    // This has to come before the download, which stores a document itself.
    EXPECT_TRUE(server.db().query("SELECT 1 FROM dfe_document WHERE number > 120").empty());  // nothing drawn yet

    const Json last = server.db().query("SELECT key FROM nfce WHERE number = ?", {month["last"]})[0];
    const std::string key = last["key"];
    // Characters 2 to 5 of the key hold year and month. A key dated by the UTC clock would read
    // "2702" here.
    EXPECT_EQ(key.substr(2, 4), "2701");
    httplib::Client dfe(o.dfeAddress, server.dfePort());
    const auto pdf = dfe.Get("/?path=dfe&file=/pdf/12345678000195/NFCe/202701/" + key + "-nfe.pdf&type=pdf");
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->status, 200) << pdf->body;
    EXPECT_EQ(pdf->body.substr(0, 5), "%PDF-");
    // The inner join yields a row only if the download stored a document under the listed key, so
    // a count of one proves the drawing. The two protocols and amounts then show it agrees with
    // the list.
    const auto drawn = server.db().query("SELECT n.protocol AS listed, d.protocol AS served, d.total, n.value FROM nfce n "
                                         "JOIN dfe_document d ON d.key = n.key WHERE n.key = ?", {key});
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0]["listed"], drawn[0]["served"]);
    EXPECT_DOUBLE_EQ(drawn[0]["total"].get<double>(), drawn[0]["value"].get<double>());
}

}  // namespace
