// The demo store's dates follow the sandbox's clock: "today's" records are on today's date,
// before the clock, at any hour; yesterday's on yesterday's.
#include "sandbox/Server.h"
#include "sandbox/TestPeer.h"
#include "tests/support/TempDir.h"

using sandbox::Json;

namespace {

class DemoSeedTest : public testsupport::TempDirTest {};

TEST_F(DemoSeedTest, TodaysRecordsAreOnTheClocksDateAtAnyHour) {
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
        o.dataDir = path(QString::number(++run)).toStdString();
        o.seedDemo = true;
        o.now = c.now;
        sandbox::Server server(o);
        const std::string now = std::string(c.now).substr(0, 19);
        auto dated = [&](const std::string& sql) {
            std::vector<std::string> dates;
            for (const Json& row : server.db().query(sql)) dates.push_back(row["date"].get<std::string>());
            return dates;
        };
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
        EXPECT_TRUE(std::is_sorted(today.begin(), today.end()));  // in the order of their numbers
        expectDay(dated("SELECT date FROM nfce WHERE number IN (116, 117) ORDER BY number"), c.yesterday, 2);
    }
}

}  // namespace
