// The sandbox DFe service: issuing, the stored document against the public schema, cancelling,
// e-mail, settings, downloads and injected faults.
#include "sandbox/Database.h"
#include "sandbox/FiscalText.h"
#include "sandbox/Server.h"
#include "sandbox/TestPeer.h"
#include "tests/support/PdfTools.h"
#include "tests/support/TempDir.h"

#include <httplib.h>

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>

using sandbox::Json;

namespace {

// Sends jobs and downloads to an in-process sandbox over HTTP and checks both the answers and what
// the database and document store hold afterwards. Jobs pass through post(), or through job() when
// a JSON answer is expected; files come through download() with a query from xmlQuery() or
// pdfQuery(). Tests build on sale(), changing the number or a single field. Each test gets its own
// sandbox, so the numbers and faults it uses up do not reach the next one.
class DfeTest : public testsupport::TempDirTest {
protected:
    void SetUp() override {
        // The base class goes first because path() depends on its temporary directory. The fixed
        // clock is what lets tests expect "2603" in keys and an exact issue time.
        TempDirTest::SetUp();
        sandbox_ = std::make_unique<sandbox::InProcessSandbox>(path("data").toStdString(), true,
                                                                "2026-03-10T11:00:00-03:00");
        address = sandbox_->address();
        server = &sandbox_->server();
    }

    // Posts a job the way the module does: the parameter's JSON text inside "param".
    httplib::Result post(const std::string& name, const std::string& proc, const Json& param, int timeoutMs = 5000) {
        // The parameter travels as a string holding JSON, so it is encoded twice. A null parameter
        // becomes an empty string rather than the text "null".
        Json job = {{"module", {{"name", name}, {"proc", proc}, {"param", param.is_null() ? "" : param.dump()}}},
                    {"host", address}, {"port", sandbox::kDfePort}};
        httplib::Client client(address, sandbox::kDfePort);
        // The client takes seconds and microseconds: 300 ms becomes 0 and 300000, 5000 ms becomes
        // 5 and 0.
        client.set_read_timeout(timeoutMs / 1000, (timeoutMs % 1000) * 1000);
        return client.Post("/", job.dump(), "application/json");
    }
    // Expects HTTP 200 even for a refused job, since the refusal is told by "stat" in the body.
    // Tests that expect no answer, or one that is not JSON, must call post() instead.
    Json job(const std::string& name, const std::string& proc, const Json& param) {
        auto r = post(name, proc, param);
        EXPECT_TRUE(r) << proc;
        if (!r) return {};
        EXPECT_EQ(r->status, 200) << r->body;
        return Json::parse(r->body);
    }
    httplib::Result download(const std::string& query) {
        // The query goes out as given, so a caller can send escaped or malformed paths on purpose.
        return httplib::Client(address, sandbox::kDfePort).Get("/?" + query);
    }

    // A valid sale whose sums other tests rely on: 2 x 24.90 + 9.99 = 59.79 due, 50 + 20 = 70
    // paid, so 10.21 in change. Changing a price, quantity or payment here moves those expected
    // values.
    static Json sale(int number) {
        Json issuer = {{"iD", 1}, {"corporateCode", "12345678000195"}, {"iE", "110042490114"}, {"state", "SP"},
                       {"cRT", 1}};
        Json products = Json::array({
            {{"id", 1001}, {"eAN", "7891000001011"}, {"name", "ARROZ TIPO 1 5KG"}, {"nCM", "10063021"},
             {"cFOP", "5102"}, {"unity", "UN"}, {"ammount", 2}, {"price", 24.9}, {"cEST", ""}, {"cST", "102"},
             {"iCMS", 0}, {"origin", 0}},
            {{"id", 1004}, {"eAN", "7891000001042"}, {"name", "REFRIGERANTE COLA 2L"}, {"nCM", "22021000"},
             {"cFOP", "5405"}, {"unity", "UN"}, {"ammount", 1}, {"price", 9.99}, {"cEST", "0300700"},
             {"cST", "500"}, {"iCMS", 0}, {"origin", 0}},
        });
        Json payments = Json::array({
            {{"payment", "fpCartaoCredito"}, {"value", 50}, {"int", "tiPagNaoIntegrado"},
             {"cNPJ", "33445566000186"}, {"band", "bcElo"}, {"aut", "778899"}},
            {{"payment", "fpDinheiro"}, {"value", 20}, {"int", "tiNaoInformado"}, {"cNPJ", ""}, {"band", "bcVisa"},
             {"aut", ""}},
        });
        return {{"number", number}, {"lot", 0}, {"natureOperation", {{"id", 0}, {"name", "VENDA"}}},
                {"issuer", issuer},
                {"customer", {{"corporateCode", "11144477735"}, {"name", "MARIA DA SILVA"}}},
                {"products", products}, {"payment", payments}, {"obs", "SEM SACOLA"}, {"enterprise", "lojademo"}};
    }

    // Owns the sandbox. Members are destroyed before the base class part, so the sandbox ends
    // while the fixture's base still exists.
    std::unique_ptr<sandbox::InProcessSandbox> sandbox_;
    std::string address;
    // Borrowed from sandbox_, and valid only as long as that lives.
    sandbox::Server* server = nullptr;
};

// The month directory comes from the key itself: "2603" at offset 2 gives "202603". The key must
// therefore be a complete one.
std::string xmlQuery(const std::string& key) {
    return "path=dfe&file=/xml/12345678000195/NFCe/20" + key.substr(2, 4) + "/" + key + "-nfe.xml&type=xml";
}

// Directory, file extension and type change together, as the service answers 404 when the type
// does not match the file.
std::string pdfQuery(const std::string& key) {
    return "path=dfe&file=/pdf/12345678000195/NFCe/20" + key.substr(2, 4) + "/" + key + "-nfe.pdf&type=pdf";
}

TEST(FiscalText, QrCodeHashFollowsThePublishedVector) {
    const std::string text = sandbox::fiscal::qrCodeV2Online(
        "http://example.test/qrcode", "28170800156225000131650110000151341562040824", 1, 1,
        "SEU-CODIGO-CSC-CONTRIBUINTE-36-CARACTERES");
    EXPECT_EQ(text, "http://example.test/qrcode?p=28170800156225000131650110000151341562040824|2|1|1|"
                    "DC6AE2C2B9A992BE59679AC365E29922DE6B7511");
    const std::string key = sandbox::fiscal::accessKey(35, "2603", "12345678000195", 65, 1, 121, 1, 12345678);
    EXPECT_EQ(key.size(), 44u);
    EXPECT_TRUE(sandbox::fiscal::validAccessKey(key));
    std::string wrong = key;
    // Raises the final check digit by one, with 9 wrapping to 0, so the key stays all digits but
    // is sure to be wrong.
    wrong[43] = char('0' + (key[43] - '0' + 1) % 10);
    EXPECT_FALSE(sandbox::fiscal::validAccessKey(wrong));
}

TEST_F(DfeTest, CreateNFCeIssuesASchemaValidDocumentOncePerNumber) {
    const Json r = job("nfce", "CreateNFCe", sale(121));
    ASSERT_EQ(r["stat"], 100) << r.dump();
    const std::string key = r["key"];
    EXPECT_TRUE(sandbox::fiscal::validAccessKey(key));
    // The offsets follow the key's fixed layout: state and year-month take 6 digits, the issuer
    // 14, so the model starts at 20, the series at 22 and the number, padded to nine digits, at
    // 25.
    EXPECT_EQ(key.substr(0, 6), "352603");
    EXPECT_EQ(key.substr(20, 2), "65");
    EXPECT_EQ(key.substr(25, 9), "000000121");
    EXPECT_DOUBLE_EQ(r["total"].get<double>(), 59.79);
    EXPECT_EQ(std::string(r["protocol"]).size(), 15u);

    auto d = download(xmlQuery(key));
    ASSERT_TRUE(d);
    ASSERT_EQ(d->status, 200);
    const QString xml = QString::fromStdString(d->body);
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
    EXPECT_TRUE(xml.contains("<vNF>59.79</vNF>"));
    EXPECT_TRUE(xml.contains("<dhEmi>2026-03-10T11:00:00-03:00</dhEmi>")) << d->body.substr(0, 600);
    // The sale names the card brand "bcElo"; the document must carry its two-digit code instead.
    EXPECT_TRUE(xml.contains("<tBand>06</tBand>"));
    EXPECT_TRUE(xml.contains("<vTroco>10.21</vTroco>"));
    EXPECT_TRUE(xml.contains("<cStat>100</cStat>"));
    // The version 2 QR-code text, as the public schema's pattern for on-line issue has it.
    const QRegularExpression qr(
        "<qrCode><!\\[CDATA\\[(https?://.*\\?p=([0-9]{34}(1|3|4)[0-9]{9})\\|2\\|[1-2]\\|(0|[1-9][0-9]{0,5})\\|"
        "[A-F0-9]{40})\\]\\]></qrCode>");
    // Group 1 is the whole address inside the CDATA and group 2 the key, where 34 + 1 + 9 digits
    // make up the 44.
    const auto match = qr.match(xml);
    ASSERT_TRUE(match.hasMatch());
    EXPECT_EQ(match.captured(2).toStdString(), key);
    // The hash covers the key, version, environment and code number joined by bars, with the
    // secret code appended directly. It is read from the database so the test follows whatever the
    // sandbox was set up with.
    const std::string csc = server->db().setting("csc");
    EXPECT_TRUE(match.captured(1).endsWith(
        QString::fromStdString(sandbox::fiscal::sha1HexUpper(key + "|2|2|1" + csc))));

    // Every document of the store (this one and the demo ones) passes the public schema.
    QStringList args = {"--noout", "--schema", testsupport::testDataPath("nfe/schema/procNFe_v4.00.xsd")};
    QDirIterator files(path("data/dfe"), {"*.xml"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) args << files.next();
    // Three fixed arguments plus seven files: the sale just issued and six seeded ones. The count
    // keeps a missing document from passing unnoticed, and it must be taken before number 122 is
    // issued below.
    ASSERT_EQ(args.size(), 3 + 7);
    // One xmllint run checks all the files, and its exit code is not zero if any of them fails.
    // The program must be installed where the test runs.
    QProcess lint;
    lint.start("xmllint", args);
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();

    // The number taken is answered with the authorised document that holds it.
    const Json taken = job("nfce", "CreateNFCe", sale(121));
    EXPECT_EQ(taken["stat"], 204);
    EXPECT_EQ(taken["key"], key);
    EXPECT_EQ(taken["protocol"], r["protocol"]);
    EXPECT_DOUBLE_EQ(taken["total"].get<double>(), 59.79);
    // A refused duplicate must not block the number after it.
    EXPECT_EQ(job("nfce", "CreateNFCe", sale(122))["stat"], 100);
}

TEST_F(DfeTest, RefusedJobsAnswerTheirStat) {
    // Every refused sale has its own number, so none can be turned down merely as a duplicate.
    Json unknownIssuer = sale(130);
    unknownIssuer["issuer"]["corporateCode"] = "33445566000186";
    // 50 + 5 = 55 paid against 59.79 due.
    Json underpaid = sale(131);
    underpaid["payment"][1]["value"] = 5;
    // The valid CPF ends in 5; changing that last check digit is enough to make it invalid.
    Json badCustomer = sale(132);
    badCustomer["customer"]["corporateCode"] = "11144477736";
    Json otherTenant = sale(133);
    otherTenant["enterprise"] = "outra";
    Json hugeTotal = sale(134);  // each value fits a double, the line total does not fit the layout
    // Multiplied by the quantity of 1000000 this overflows a double to infinity, so the limit has
    // to hold for computed amounts as well as for those received.
    hugeTotal["products"][0]["price"] = 1e308;
    hugeTotal["products"][0]["ammount"] = 1000000;
    hugeTotal["payment"][1]["value"] = 1e308;
    Json nanPrice = sale(135);
    // JSON has no number for NaN, so it is sent as text. It deserves its own case because
    // comparisons with NaN are false, and a plain upper limit would let it through.
    nanPrice["products"][0]["price"] = "nan";
    Json hugePayment = sale(136);
    hugePayment["payment"][1]["value"] = 1e308;
    struct Case {
        const char* what;
        Json param;
        int stat;
    } cases[] = {{"unknown issuer", unknownIssuer, 245}, {"underpaid", underpaid, 865},
                 {"invalid CPF", badCustomer, 237}, {"unknown tenant", otherTenant, 999},
                 {"line total beyond the layout", hugeTotal, 225}, {"price not a number", nanPrice, 225},
                 {"payment beyond the layout", hugePayment, 225}};
    for (const auto& c : cases) EXPECT_EQ(job("nfce", "CreateNFCe", c.param)["stat"], c.stat) << c.what;
    // Refused sales must leave no row behind. The range starts at 130, above the seeded numbers
    // and covering each case here.
    EXPECT_TRUE(server->db().query("SELECT 1 FROM dfe_document WHERE number >= 130").empty());
}

TEST_F(DfeTest, CancelStatusMailAndSettings) {
    const Json issued = job("nfce", "CreateNFCe", sale(121));
    const std::string key = issued["key"];
    // Returns just the stat, with the key fixed, so the calls below differ only in justification
    // and protocol.
    auto cancel = [&](const std::string& justify, const std::string& protocol) {
        return job("nfce", "Cancel",
                   {{"key", key}, {"protocol", protocol}, {"justify", justify}, {"enterprise", "lojademo"}})["stat"];
    };
    EXPECT_EQ(cancel("CURTA DEMAIS 1", issued["protocol"]), 215);  // 14 characters
    // This justification has 16 characters and passes the length rule, which leaves the wrong
    // protocol as the reason for refusal. Both refusals must keep the document open to the
    // cancelling that follows.
    EXPECT_EQ(cancel("CLIENTE DESISTIU", "135000000000000"), 222);
    EXPECT_EQ(cancel("CLIENTE DESISTIU", issued["protocol"]), 135);
    // Repeating the accepted request gets a stat of its own, not a second success.
    EXPECT_EQ(cancel("CLIENTE DESISTIU", issued["protocol"]), 218);
    EXPECT_EQ(server->db().query("SELECT status FROM dfe_document WHERE key = ?", {key})[0]["status"], 2);

    EXPECT_EQ(job("nfce", "Status", {{"enterprise", "lojademo"}})["motive"], "Serviço em Operação");

    const Json mail = {{"key", key}, {"address", "maria.silva@example.com"}, {"month", 3}, {"year", 2026},
                       {"enterprise", "lojademo"}};
    EXPECT_EQ(job("nfce", "SendMail", mail)["stat"], 100);
    Json badAddress = mail;
    badAddress["address"] = "sem-arroba";
    EXPECT_NE(job("nfce", "SendMail", badAddress)["stat"], 100);
    const auto outbox = server->db().query("SELECT key, address, month, year FROM outbox");
    // A single row shows that the refused address was not queued along with the accepted one.
    ASSERT_EQ(outbox.size(), 1u);
    EXPECT_EQ(outbox[0]["address"], "maria.silva@example.com");
    EXPECT_EQ(outbox[0]["month"], 3);

    // The null parameter reaches the service as an empty string, and this job must answer without
    // one.
    const Json config = job("tef", "Config", nullptr);
    ASSERT_TRUE(config["tEF"].is_array());
    EXPECT_EQ(config["tEF"][0]["enterprise"], "lojademo");
    EXPECT_EQ(config["tEF"][0]["gP"], "gpTefDial");
}

TEST_F(DfeTest, AuthorisedNFCeHaveTheirDanfeAtThePdfRoute) {
    const std::string issued = job("nfce", "CreateNFCe", sale(121))["key"];
    const std::string seeded = server->db().query("SELECT key FROM nfce WHERE number = 118").at(0)["key"];
    // The two keys cover different origins: one issued through the service, the other written by
    // the demo seed.
    for (const std::string& key : {issued, seeded}) {
        SCOPED_TRACE(key);
        auto pdf = download(pdfQuery(key));
        ASSERT_TRUE(pdf);
        ASSERT_EQ(pdf->status, 200);
        EXPECT_EQ(pdf->get_header_value("Content-Type"), "application/pdf");
        const QString file = path(QString::fromStdString(key) + ".pdf");
        // The PDF tools read from disk, so the body is saved under the same name that path()
        // resolved above.
        writeFile(QString::fromStdString(key) + ".pdf", QByteArray::fromStdString(pdf->body));

        // The receipt shows the access key (in groups of digits) ...
        QString text = testsupport::pdfText(file);
        // The key is printed in groups, so the spaces between them must go before it can be found
        // as one run of 44 digits.
        text.remove(QRegularExpression("\\s"));
        EXPECT_TRUE(text.contains(QString::fromStdString(key))) << text.toStdString();
        // ... and a QR code of the document's own text, after the byte-order mark the receipt encodes.
        const QByteArray qr = testsupport::danfeQrCodeOf(QByteArray::fromStdString(download(xmlQuery(key))->body));
        // Without this check, two empty results would compare as equal below.
        ASSERT_FALSE(qr.isEmpty());
        EXPECT_EQ(testsupport::pdfQrCode(file), qr);
    }

    // A denied one has none.
    sandbox::addDfeFault(server->db(), "CreateNFCe", "stat110");
    // The denied job still returns a key, so the 404 below comes from the document's state and not
    // from a malformed path.
    const Json denied = job("nfce", "CreateNFCe", sale(122));
    ASSERT_EQ(denied["stat"], 110);
    EXPECT_EQ(download(pdfQuery(denied["key"]))->status, 404);
}

TEST_F(DfeTest, DownloadsServeOnlyTheStore) {
    const std::string key = job("nfce", "CreateNFCe", sale(121))["key"];
    const std::string pdfFile = "/pdf/12345678000195/NFCe/20" + key.substr(2, 4) + "/" + key + "-nfe.pdf";
    // Puts a recognisable body where the receipt belongs. Getting it back unchanged shows that an
    // existing file is served instead of a newly drawn one.
    writeFile("data/dfe" + QString::fromStdString(pdfFile), "%PDF-1.4 sandbox");
    auto pdf = download(pdfQuery(key));
    EXPECT_EQ(pdf->status, 200);
    EXPECT_EQ(pdf->body, "%PDF-1.4 sandbox");  // the store's file as it is

    const std::string month = "20" + key.substr(2, 4);
    // Each query breaks one thing: climbing out of the store, a type that differs from the file,
    // another path name, extra steps after a valid file, the climb in escaped form, and an issuer
    // other than the document's.
    for (const std::string& query : std::vector<std::string>{
             "path=dfe&file=/xml/../../sandbox.db&type=xml",
             "path=dfe&file=/xml/12345678000195/NFCe/" + month + "/" + key + "-nfe.xml&type=pdf",
             "path=other&file=/xml/12345678000195/NFCe/" + month + "/" + key + "-nfe.xml&type=xml",
             "path=dfe&file=/xml/12345678000195/NFCe/" + month + "/" + key + "-nfe.xml/../x&type=xml",
             "path=dfe&file=%2Fxml%2F..%2F..%2F..%2Fetc%2Fpasswd&type=xml",
             "path=dfe&file=/xml/99999999000191/NFCe/" + month + "/" + key + "-nfe.xml&type=xml",
         }) {
        auto r = download(query);
        ASSERT_TRUE(r) << query;
        EXPECT_EQ(r->status, 404) << query;
    }
}

TEST_F(DfeTest, InjectedFaultsShapeTheNextJobs) {
    sandbox::SandboxDb& db = server->db();
    // A fault is used up by the next job it matches: the repeated sale below gets 205 instead of
    // another 110, and sale 122 is authorised.
    sandbox::addDfeFault(db, "CreateNFCe", "stat110");
    const Json denied = job("nfce", "CreateNFCe", sale(121));
    EXPECT_EQ(denied["stat"], 110);
    EXPECT_TRUE(sandbox::fiscal::validAccessKey(denied["key"]));
    const Json taken = job("nfce", "CreateNFCe", sale(121));
    EXPECT_EQ(taken["stat"], 205);  // the denied number stays used, named by its denied document
    EXPECT_EQ(taken["key"], denied["key"]);
    EXPECT_EQ(taken["protocol"], denied["protocol"]);
    EXPECT_EQ(job("nfce", "CreateNFCe", sale(122))["stat"], 100);

    sandbox::addDfeFault(db, "CreateNFCe", "drop");
    // A dropped connection gives a result that tests false. post() is used because job() would
    // record the missing answer as a failure.
    EXPECT_FALSE(post("nfce", "CreateNFCe", sale(123)));
    sandbox::addDfeFault(db, "Status", "notjson");
    auto notJson = post("nfce", "Status", {{"enterprise", "lojademo"}});
    ASSERT_TRUE(notJson);
    EXPECT_FALSE(Json::accept(notJson->body));
    // The "*" matches a job of any name. The 3000 ms delay far exceeds the client's 300 ms, so the
    // request times out.
    sandbox::addDfeFault(db, "*", "delay", 3000);
    EXPECT_FALSE(post("nfce", "Status", {{"enterprise", "lojademo"}}, 300));
    // A silent service takes the job, issues nothing and never answers it.
    sandbox::addDfeFault(db, "CreateNFCe", "silent", 200);
    EXPECT_FALSE(post("nfce", "CreateNFCe", sale(125)));
    EXPECT_TRUE(db.query("SELECT 1 FROM dfe_document WHERE number = 125").empty());
    // The same number can be issued now, which confirms that the silent job did not use it up.
    EXPECT_EQ(job("nfce", "CreateNFCe", sale(125))["stat"], 100);
    sandbox::addDfeFault(db, "DownloadXML", "drop");
    // The inner job runs first and is untouched, because the fault is named for downloads; the XML
    // request then meets it.
    EXPECT_FALSE(download(xmlQuery(job("nfce", "CreateNFCe", sale(124))["key"])));
}

}  // namespace
