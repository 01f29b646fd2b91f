// The sandbox backend: Digest check, routes over the demo store, writes, injected faults,
// and the program's life as a child process.
#include "SandboxClient.h"

#include "sandbox/FiscalText.h"
#include "sandbox/TestPeer.h"
#include "tests/support/TempDir.h"

#include <csignal>

using sandbox::Json;
using sandboxtest::Reply;
using sandboxtest::SandboxClient;

namespace {

// The server's clock is pinned to this moment, and the dates in the routes below are written out
// around the same day, so the results do not depend on when the tests run.
const char* kNow = "2026-03-10T11:00:00-03:00";

class BackendTest : public testsupport::TempDirTest {
protected:
    // The base runs first because `path()` needs its temporary directory. The lambda builds a new
    // server from the address it is handed, so it can be called again with another one; a server
    // left by an earlier call is replaced. The client is made last, once the address in use is
    // known.
    void SetUp() override {
        TempDirTest::SetUp();
        address = sandbox::onLoopbackAddress([this](const std::string& a) {
            sandbox::ServerOptions o;
            o.backendAddress = a;
            o.dataDir = path("data").toStdString();
            o.seedDemo = true;
            o.now = kNow;
            server = std::make_unique<sandbox::Server>(o);
            server->start();
        });
        client = std::make_unique<SandboxClient>(address);
    }
    // The server goes here, while the directory holding its data still belongs to a live fixture.
    void TearDown() override { server.reset(); }

    std::string address;
    std::unique_ptr<sandbox::Server> server;
    std::unique_ptr<SandboxClient> client;
};

TEST_F(BackendTest, DigestHeaderIsCheckedAgainstTheSandboxCredentials) {
    const std::string route = "/system/1000/lojademo/viewissuer";
    // The module's first and second headers of a process (nc 00000000, then 00000001).
    EXPECT_EQ(client->raw("GET", route, client->authorization("GET", route), "").status, 200);
    // The counter lives in the client and rises with each header made, not with each request sent:
    // the call above took 00000000, so this one must carry 00000001. A header made in between
    // would break the check.
    const std::string second = client->authorization("GET", route);
    EXPECT_NE(second.find("nc=00000001"), std::string::npos);
    EXPECT_EQ(client->raw("GET", route, second, "").status, 200);

    // This client differs from the fixture's only in its password, so a 401 for its header comes
    // from the digest and not from the form of the header.
    SandboxClient intruder(address, "0123456789abcdef0123456789abcdef");
    struct Case {
        const char* what;
        std::string header;
    } cases[] = {
        {"another password", intruder.authorization("GET", route)},
        {"another verb", client->authorization("POST", route)},
        {"another route", client->authorization("GET", "/system/1000/lojademo/viewissuer/x")},
        {"no header", ""},
        {"only the word Digest", "Digest"},
        {"basic scheme", "Basic YWRtaW46YWRtaW4="},
    };
    // A digest covers the verb and the route, so a header signed for POST, or for a longer route,
    // fails on this GET even with the right password. `raw` sends the header exactly as given,
    // which the malformed ones need.
    for (const auto& c : cases) {
        const Reply r = client->raw("GET", route, c.header, "");
        EXPECT_EQ(r.status, 401) << c.what;
        // The default of `true` makes a reply without the `success` member fail the check too.
        EXPECT_EQ(r.json.value("success", true), false) << c.what;
    }
}

TEST_F(BackendTest, ReadRoutesServeTheDemoStore) {
    // Rows expecting no records leave `member` null, since there is no first record to look at.
    // Some rows work in pairs. The document 33366699957 is found in `customer` but not in
    // `customernfce`, so the two tables are separate. A product is found by its id, 1001, or by a
    // longer code, 7891000001035, which leads to id 1003. A date range includes both ends: one day
    // gives 3 pre-sales, and starting a day earlier gives 4.
    struct Case {
        std::string route;
        const char* datatype;
        size_t count;
        const char* member;  // of the first record
        Json value;
    } cases[] = {
        {"/system/1000/lojademo/viewissuer", "viewissuer", 2, "corporateCode", "12345678000195"},
        {"/system/1001/lojademo/viewdfeproduct/1001", "viewdfeproduct", 1, "ncm", "10063021"},
        {"/system/1001/lojademo/viewdfeproduct/7891000001035", "viewdfeproduct", 1, "id", 1003},
        {"/system/1001/lojademo/viewdfeproduct/4242", "viewdfeproduct", 0, nullptr, nullptr},
        {"/system/1001/lojademo/viewpresaleitens/2", "viewpresaleitens", 3, "id", 2},
        {"/system/1003/lojademo/creditcardflag/enable/S", "creditcardflag", 10, "code", "01"},
        {"/system/1003/lojademo/creditcardissuer/enable/S", "creditcardissuer", 4, "corporateCode", "33445566000186"},
        {"/system/1004/lojademo/salers/storySaler/equals/S", "salers", 3, "name", "ANA"},
        {"/system/1004/lojademo/customernfce/cpfcnpj/equals/111.444.777-35", "customernfce", 1, "name",
         "MARIA DA SILVA"},
        {"/system/1004/lojademo/customernfce/cpfcnpj/equals/33366699957", "customernfce", 0, nullptr, nullptr},
        {"/system/1004/lojademo/customer/cpfcnpj/equals/33366699957", "customer", 1, "rgIe", "123456789"},
        {"/system/1004/lojademo/city/uf/equals/PR", "city", 3, "name", "CURITIBA"},
        {"/system/1004/suporte/dfeconfig/cnpj/equals/12345678000195", "dfeconfig", 1, "nfce", 120},
        {"/system/1005/lojademo/viewpresale/date/between/2026-03-10/2026-03-10", "viewpresale", 3, "value", 67.7},
        {"/system/1005/lojademo/viewpresale/date/between/2026-03-09/2026-03-10", "viewpresale", 4, "id", 1},
        {"/system/1005/lojademo/viewnfce/date/between/2026-03-10/2026-03-10", "viewnfce", 3, "status", "AUTORIZADO"},
        {"/system/1005/lojademo/viewnfce/date/between/2026-02-01/2026-03-10", "viewnfce", 6, "number", 110},
    };
    for (const auto& c : cases) {
        const Reply r = client->get(c.route);
        // This assertion and the one on the size of `data` stop the test before a member is read
        // from a reply or a record that is not there.
        ASSERT_EQ(r.status, 200) << c.route;
        EXPECT_EQ(r.json["success"], true) << c.route;
        EXPECT_EQ(r.json["datatype"], c.datatype) << c.route;
        EXPECT_EQ(r.json["count"], c.count) << c.route;
        ASSERT_EQ(r.json["data"].size(), c.count) << c.route;
        if (c.member) {
            EXPECT_EQ(r.json["data"][0][c.member], c.value) << c.route;
        }
    }
    // Replies are 7-bit text: accents travel as \u escapes.
    const Reply salers = client->get("/system/1004/lojademo/salers/storySaler/equals/S");
    // The raw body is searched for the escape itself, while the next check reads the parsed value,
    // where the parser has turned it back into the accented letter.
    EXPECT_NE(salers.body.find("JO\\u00c3O"), std::string::npos);
    EXPECT_EQ(salers.json["data"][1]["name"], "JOÃO");

    // The first route has a valid path under an unknown tenant, the second a known tenant under an
    // unknown path. Both give 404 with a JSON body.
    for (const char* route : {"/system/1000/outra/viewissuer", "/system/9999/lojademo/nothing"}) {
        const Reply r = client->get(route);
        EXPECT_EQ(r.status, 404) << route;
        EXPECT_EQ(r.json["success"], false) << route;
    }
}

TEST_F(BackendTest, TheDemoFactsAreValidFiscalNumbers) {
    sandbox::SandboxDb& db = server->db();
    // The first SELECT names the column `n` for the whole union, so numbers from five tables are
    // read the same way. Sellers without a code are filtered out, because the length test below
    // would judge a blank as a CNPJ.
    for (const auto& row : db.query("SELECT corporateCode AS n FROM issuer UNION ALL SELECT corporateCode "
                                    "FROM creditcardissuer UNION ALL SELECT cpfcnpj FROM customernfce UNION ALL "
                                    "SELECT cpfcnpj FROM customer UNION ALL SELECT socialCode FROM saler "
                                    "WHERE socialCode <> ''")) {
        const std::string n = row["n"];
        // The length picks the rule: 11 digits are checked as a CPF, and any other length as a
        // CNPJ.
        EXPECT_TRUE(n.size() == 11 ? sandbox::fiscal::validCpf(n) : sandbox::fiscal::validCnpj(n)) << n;
    }
    for (const auto& row : db.query("SELECT key FROM nfce"))
        EXPECT_TRUE(sandbox::fiscal::validAccessKey(row["key"])) << row["key"];
}

TEST_F(BackendTest, WritesReachTheTables) {
    // A new NFC-e record, as the sale screen posts it (its "id" left out).
    Json nfce = {{"number", 121}, {"date", "2026-03-10T11:20:30.500Z"}, {"cashier", 1}, {"client", 1},
                 {"value", 24.9}, {"key", "35260312345678000195650010000001211000000015"}, {"saler", 2},
                 {"status", 1}, {"operation", "S"}, {"issuer", 1}, {"protocol", "135260000001234"},
                 {"cancelKey", ""}, {"cancelProtocol", ""}, {"cancelJustify", ""}};
    // `nfce` is kept in a variable because its key is posted again further down, where it must be
    // refused.
    Reply r = client->send("POST", "/system/1007/lojademo/nfce", sandboxtest::request("Gravando NFC-e", {nfce}));
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.json["datatype"], "nfce");
    const Reply listed = client->get("/system/1005/lojademo/viewnfce/date/between/2026-03-10/2026-03-10");
    // The demo store lists 3 for this day, so the new record makes 4 and comes last, at index 3.
    // The list shows the time without its fraction and `Z`, with the hour unshifted, and gives the
    // client's name where the record held the id 1.
    ASSERT_EQ(listed.json["count"], 4);
    EXPECT_EQ(listed.json["data"][3]["number"], 121);
    EXPECT_EQ(listed.json["data"][3]["date"], "2026-03-10T11:20:30");
    EXPECT_EQ(listed.json["data"][3]["client"], "MARIA DA SILVA");

    // The four PATCH models, with the member spellings of the module's JSON form.
    struct Case {
        std::string route;
        Json record;
        // The query reads the table directly, so a PATCH that answers 200 without storing anything
        // is still caught. The pre-sale's query joins four columns with slashes to check them in
        // one value, and shows that the posted `date` lands in `consumedDate`.
        std::string check;  // SQL giving one value
        Json expected;
    } cases[] = {
        {"/system/1008/suporte/DFeConfig/1", {{"cNPJ", "12345678000195"}, {"nFCe", 121}},
         "SELECT nfce FROM dfeconfig WHERE id = 1", 121},
        {"/system/1008/lojademo/nfce/5", {{"status", 2}, {"cancelJustify", "ERRO NO VALOR DO ITEM"}},
         "SELECT cancelJustify FROM nfce WHERE id = 5", "ERRO NO VALOR DO ITEM"},
        {"/system/1008/lojademo/PreSaleNFCe/1",
         {{"date", "2026-03-10T11:21:00.000Z"}, {"idNFCe", 121}, {"user", "CAIXA"}, {"saler", "JO\u00c3O"}},
         "SELECT idNFCe || '/' || user || '/' || saler || '/' || consumedDate FROM presale WHERE id = 1",
         "121/CAIXA/JOÃO/2026-03-10T11:21:00"},
        {"/system/1008/lojademo/customernfce/2", {{"iE", ""}, {"name", "JOSÉ PEREIRA JR"}, {"eMail", "jr@example.com"}},
         "SELECT name || ' ' || email FROM customernfce WHERE id = 2", "JOSÉ PEREIRA JR jr@example.com"},
    };
    for (const auto& c : cases) {
        r = client->send("PATCH", c.route, sandboxtest::request("x", {c.record}));
        EXPECT_EQ(r.status, 200) << c.route << r.body;
        auto rows = server->db().query(c.check);
        ASSERT_EQ(rows.size(), 1u);
        // Each query selects a single column, so its value is taken from the first member without
        // needing the name the database gives to an expression.
        EXPECT_EQ(rows[0].begin().value(), c.expected) << c.route;
    }
    // The consumed pre-sale is no longer offered.
    EXPECT_EQ(client->get("/system/1005/lojademo/viewpresale/date/between/2026-03-10/2026-03-10").json["count"], 2);

    // The 404 rows name a record that does not exist and a configuration that the tenant `suporte`
    // has but `lojademo` does not. The 409 rows repeat a customer's document and the NFC-e posted
    // above. The 400 rows send text that is not JSON and a request with no records.
    struct Refused {
        const char* verb;
        std::string route;
        std::string body;
        int status;
    } refused[] = {
        {"PATCH", "/system/1008/lojademo/customernfce/99", sandboxtest::request("x", {{{"name", "X"}}}).dump(), 404},
        {"PATCH", "/system/1008/lojademo/DFeConfig/1", sandboxtest::request("x", {{{"nFCe", 1}}}).dump(), 404},
        {"POST", "/system/1007/lojademo/customernfce",
         sandboxtest::request("x", {{{"cPFCNPJ", "11144477735"}, {"name", "DE NOVO"}}}).dump(), 409},
        {"POST", "/system/1007/lojademo/nfce", sandboxtest::request("Gravando NFC-e", {nfce}).dump(), 409},
        {"POST", "/system/1007/lojademo/nfce", "not json", 400},
        {"POST", "/system/1007/lojademo/nfce", sandboxtest::request("x", Json::array()).dump(), 400},
    };
    for (const auto& c : refused) {
        // `raw` is used because one body is not JSON. The header is still signed properly, so the
        // status comes from the route or the body and not from the credentials check.
        r = client->raw(c.verb, c.route, client->authorization(c.verb, c.route), c.body);
        EXPECT_EQ(r.status, c.status) << c.route;
        EXPECT_EQ(r.json["success"], false) << c.route;
    }
    // A tenant records an NFC-e once, the demo ones included.
    EXPECT_EQ(server->db().query("SELECT id FROM nfce WHERE key = ?", {nfce["key"]}).size(), 1u);
    // The copy keeps number 121 and takes the key of the demo record 120, so the key alone is
    // enough for the refusal.
    Json seeded = nfce;
    seeded["key"] = server->db().query("SELECT key FROM nfce WHERE number = 120").at(0)["key"];
    r = client->send("POST", "/system/1007/lojademo/nfce", sandboxtest::request("Gravando NFC-e", {seeded}));
    EXPECT_EQ(r.status, 409) << r.body;
    EXPECT_EQ(server->db().query("SELECT id FROM nfce WHERE key = ?", {seeded["key"]}).size(), 1u);
}

TEST_F(BackendTest, InjectedFaultsShapeTheNextReplies) {
    const std::string route = "/system/1000/lojademo/viewissuer";
    sandbox::SandboxDb& db = server->db();
    // The fields left alone keep their defaults: this fault names no verb and still applies to the
    // GET below.
    sandbox::BackendFault fault;
    fault.route = route;
    fault.status = 500;
    fault.body = "<html>erro</html>";
    sandbox::addBackendFault(db, fault);
    Reply r = client->get(route);
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body, "<html>erro</html>");
    // A fault serves one request. The same route answers normally again, which also leaves nothing
    // behind to affect the next fault.
    EXPECT_EQ(client->get(route).status, 200);  // used up

    sandbox::BackendFault drop;
    // The route may be a pattern: `%` stands for the rest, so this fault catches the `viewissuer`
    // request without naming it.
    drop.route = "/system/1000/%";
    drop.dropConnection = true;
    sandbox::addBackendFault(db, drop);
    // The client reports status 0 when no HTTP reply arrives, both for a dropped connection and
    // for a timeout.
    EXPECT_EQ(client->get(route).status, 0);

    sandbox::BackendFault slow;
    slow.route = route;
    slow.verb = "GET";
    // The delay is well above the client's 500 ms limit, so the client gives up first. This case
    // comes last because the shortened limit stays on the client.
    slow.delayMs = 3000;
    sandbox::addBackendFault(db, slow);
    client->timeoutMs = 500;
    EXPECT_EQ(client->get(route).status, 0);
}

TEST(SandboxProgram, KeepsCommittedDataAcrossASignalAndARestart) {
    QTemporaryDir dir;
    const std::string data = dir.path().toStdString();
    Json customer = {{"cPFCNPJ", "12345678909"}, {"name", "CLIENTE NOVO"}};
    {
        // The inner scope ends the first child before a second one opens the same data directory.
        sandbox::ChildSandbox child(data);
        SandboxClient client(child.address());
        const Reply r = client.send("POST", "/system/1007/lojademo/customernfce",
                                    sandboxtest::request("Gravando Novo Cliente", {customer}));
        ASSERT_EQ(r.status, 200) << r.body;
        // A result of 0 means the program handled the signal and ended by itself. The customer was
        // stored before the signal, and the restart below has to find it.
        EXPECT_EQ(child.stop(SIGTERM), 0);
    }
    // The second run gets another password over the same data: the stored records stay readable,
    // and the credentials are those of the run, not of the store.
    sandbox::ChildSandbox again(data, true, {"--password", "fedcba9876543210fedcba9876543210"});
    SandboxClient client(again.address(), "fedcba9876543210fedcba9876543210");
    const Reply r = client.get("/system/1004/lojademo/customernfce/cpfcnpj/equals/12345678909");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.json["count"], 1);
    // The store is not seeded twice.
    EXPECT_EQ(client.get("/system/1000/lojademo/viewissuer").json["count"], 2);
    // A client with the default password is now refused, so the new password replaces the old one
    // instead of being added to it.
    EXPECT_EQ(SandboxClient(again.address()).get("/system/1000/lojademo/viewissuer").status, 401);
    EXPECT_EQ(again.stop(SIGINT), 0);
    // With a seed name the program does not accept, the child never comes up to serve, and the
    // constructor reports that by throwing. The directory is free by now, as `again` has stopped.
    EXPECT_THROW(sandbox::ChildSandbox(data, true, {"--seed", "other"}), std::runtime_error);
}

}  // namespace

// A store made before NFC-e records knew their tenant opens with the column and the refusal of
// a second record of a key.
class SandboxStore : public testsupport::TempDirTest {};

// The older layout is made by opening a current store and taking the newer parts away, so the test
// needs no stored database file.
TEST_F(SandboxStore, AnOlderStoreGetsTheRecordsTenant) {
    const std::string data = path("data").toStdString();
    {
        sandbox::SandboxDb db(data);
        // The index goes first because it covers the column: a column still used by an index
        // cannot be dropped.
        db.script("DROP INDEX nfce_tenant_key; ALTER TABLE nfce DROP COLUMN tenant;");
        db.exec("INSERT INTO nfce (number, key) VALUES (121, '35260312345678000195650010000001211000000015')");
    }
    // The first handle was closed with its scope, so this one opens the older layout from disk,
    // and opening it is what brings the column and the index back.
    sandbox::SandboxDb db(data);
    // The existing row survives the change and comes back with a blank tenant.
    EXPECT_EQ(db.query("SELECT tenant FROM nfce WHERE number = 121").at(0)["tenant"], "");
    // Uniqueness is on tenant and key together. The old row has the same key but no tenant, so
    // this insert passes, while the next one repeats both values and is refused.
    db.exec("INSERT INTO nfce (number, key, tenant) VALUES (121, '35260312345678000195650010000001211000000015', 'lojademo')");
    EXPECT_THROW(db.exec("INSERT INTO nfce (number, key, tenant) VALUES (121, "
                         "'35260312345678000195650010000001211000000015', 'lojademo')"),
                 sandbox::DatabaseError);
}
