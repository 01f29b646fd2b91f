// The backend client against a scripted loopback peer: the Digest header, the reply rules and
// the failures that never reach the caller.
#include "app/backend/BackendSettings.h"
#include "app/backend/DB.h"
#include "app/backend/PreSaleNFCe.h"
#include "app/backend/Routes.h"
#include "platform/http/HttpClient.h"
#include "tests/platform/http/ScriptedPeer.h"
#include "tests/support/TempDir.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <gtest/gtest.h>

using testsupport::ScriptedPeer;

namespace {

// Starts with a slash of its own, which shows up in the request target checked below.
const QString kRoute = QStringLiteral("/system/1000/loja/viewissuer");

// Lowercase hex text, the form in which hashes enter both the header and the next hash.
QByteArray md5(const QByteArray& b) { return QCryptographicHash::hash(b, QCryptographicHash::Md5).toHex(); }

// The field order matters: parseDigest fills the struct by position from captures 1 to 9.
struct Digest {
    QString username, realm, nonce, algorithm, uri, qop, nc, cnonce, response;
};

// Parses the header in the one order it must have.
Digest parseDigest(const QString& header) {
    // Anchored at both ends, so an extra, missing or reordered part fails. The nc value stands
    // without quotes and in uppercase hex, while the hashes are lowercase.
    static const QRegularExpression re(QStringLiteral(
        "^Digest username=\"([^\"]*)\", realm=\"([^\"]*)\", nonce=\"([^\"]*)\", algorithm=\"([^\"]*)\", "
        "uri=\"([^\"]*)\", qop=\"([^\"]*)\", nc=([0-9A-F]{8}), cnonce=\"([0-9a-f]{32})\", response=\"([0-9a-f]{32})\"$"));
    const auto m = re.match(header);
    // This check does not stop the test: on a mismatch the captures are empty, the returned fields
    // are too, and the later comparisons fail as well.
    EXPECT_TRUE(m.hasMatch()) << header.toStdString();
    return {m.captured(1), m.captured(2), m.captured(3), m.captured(4), m.captured(5),
            m.captured(6), m.captured(7), m.captured(8), m.captured(9)};
}

// What a server that knows the password expects.
QByteArray expectedResponse(const Digest& d, const QByteArray& password, const QByteArray& method) {
    // The method and the uri enter through ha2, so a header built for GET does not match the same
    // route sent as POST. The qop is fixed as auth here, and an empty nonce simply leaves two
    // colons side by side.
    const QByteArray ha1 = md5(d.username.toUtf8() + ':' + d.realm.toUtf8() + ':' + password);
    const QByteArray ha2 = md5(method + ':' + d.uri.toUtf8());
    return md5(ha1 + ':' + d.nonce.toUtf8() + ':' + d.nc.toUtf8() + ':' + d.cnonce.toUtf8() + ":auth:" + ha2);
}

class DBTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The cnonce and the envelope's timestamp are taken from the clock, so a fixed time makes
        // both predictable to the byte.
        clock.set(EncodeDateTime(2026, 12, 29, 18, 0, 0, 0));
        setCurrentClock(&clock);
    }
    // The error handler captures the fixture, so the client must not outlive the test. Each
    // failure is recorded as class|message, which lets a test match the class as a prefix.
    std::unique_ptr<TDB> client(const ScriptedPeer& peer) {
        auto db = std::make_unique<TDB>(peer.baseUrl() + QStringLiteral("/korvane/v1/tavrune/index.php"),
                                        QStringLiteral("admin"), QStringLiteral("0123456789abcdef0123456789abcdef"),
                                        QStringLiteral("Korvane"));
        db->TimeOut = 2000;
        db->OnError = [this](TDB&, const QString& cls, const QString& msg) { errors.push_back(cls + u'|' + msg); };
        return db;
    }
    FakeClock clock;
    std::vector<QString> errors;
};

// The envelope's count stays 2 whatever data is passed, so a test that supplies its own rows
// should rely on the rows.
QByteArray okReply(const QByteArray& data = "[{\"id\":1,\"name\":\"A\"},{\"id\":2,\"name\":\"B\"}]") {
    return "{\"success\":true,\"code\":200,\"message\":\"\",\"count\":2,\"offset\":0,\"limit\":0,"
           "\"datatype\":\"viewissuer\",\"data\":" + data + "}";
}

}  // namespace

TEST_F(DBTest, DigestHeaderCountsRequestsAndMatchesThePassword) {
    ScriptedPeer peer;
    // One scripted reply serves both requests of this test.
    peer.reply(200, okReply());
    auto db = client(peer);
    db->Get(kRoute, true);
    // One second in milliseconds, enough to change the cnonce of the second request.
    clock.advance(1000);
    TRequest req;
    db->Post(FormatRoute(Routes::PostNFCe, {"loja"}), req, {QStringLiteral("id")});

    const auto seen = peer.requests();
    // Stops the test here if a request is missing, since the lines below index into the list.
    ASSERT_EQ(seen.size(), 2u);
    // The client puts a slash between base URL and route, and the route brings its own, hence the
    // double slash.
    EXPECT_EQ(seen[0].target, "/korvane/v1/tavrune/index.php//system/1000/loja/viewissuer");
    EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
    EXPECT_EQ(seen[0].header("Content-Encoding"), "utf-8");

    const Digest get = parseDigest(QString::fromLatin1(seen[0].header("Authorization")));
    const Digest post = parseDigest(QString::fromLatin1(seen[1].header("Authorization")));
    EXPECT_EQ(get.username, QStringLiteral("admin"));
    EXPECT_EQ(get.realm, QStringLiteral("Korvane"));
    // The client signs its very first request without waiting for a challenge, so it has no nonce
    // to send. This is also why two calls make just two requests.
    EXPECT_EQ(get.nonce, QString());
    EXPECT_EQ(get.algorithm, QStringLiteral("MD5"));
    EXPECT_EQ(get.uri, kRoute);  // the route, not the URL's path
    EXPECT_EQ(get.qop, QStringLiteral("auth"));
    // The counter belongs to the client object and starts at 0, not 1.
    EXPECT_EQ(get.nc, QStringLiteral("00000000"));
    EXPECT_EQ(post.nc, QStringLiteral("00000001"));
    // The cnonce is the MD5 of the clock's date and time as dd/mm/yyyy hh:mm:ss, so it moves with
    // the advance above.
    EXPECT_EQ(get.cnonce, QString::fromLatin1(md5("29/12/2026 18:00:00")));
    EXPECT_EQ(post.cnonce, QString::fromLatin1(md5("29/12/2026 18:00:01")));
    EXPECT_EQ(post.uri, QStringLiteral("/system/1007/loja/nfce"));
    const QByteArray pw = "0123456789abcdef0123456789abcdef";
    EXPECT_EQ(get.response.toLatin1(), expectedResponse(get, pw, "GET"));
    EXPECT_EQ(post.response.toLatin1(), expectedResponse(post, pw, "POST"));
    // Shows that the comparison can fail, so the two matches above mean something.
    EXPECT_NE(get.response.toLatin1(), expectedResponse(get, "another password", "GET"));

    clock.set(EncodeDate(2026, 12, 30));  // midnight: the date alone
    EXPECT_EQ(parseDigest(db->GetAuthentication(kRoute, QStringLiteral("GET"))).cnonce,
              QString::fromLatin1(md5("30/12/2026")));

    // Without a user name the header shrinks to the bare scheme word, and the password given is
    // not used.
    TDB anonymous(peer.baseUrl(), QString(), QStringLiteral("x"), QStringLiteral("Korvane"));
    EXPECT_EQ(anonymous.GetAuthentication(kRoute, QStringLiteral("GET")), QStringLiteral("Digest"));
}

TEST_F(DBTest, CredentialsComeFromTheHA1Setting) {
    const QByteArray ha1 = DigestHA1(QStringLiteral("admin"), QStringLiteral("Korvane"), QStringLiteral("segredo"));
    EXPECT_EQ(ha1, md5("admin:Korvane:segredo"));
    // The hash is written in uppercase and must come back in lowercase, since its text is hashed
    // again for the response. User and realm are not in the file, so the defaults are checked as
    // well.
    const IniFile ini = IniFile::fromText("[General]\r\nHost=10.0.0.1\r\nBackendHA1=" + ha1.toUpper() + "\r\n");
    const TBackendCredentials c = ReadBackendCredentials(ini);
    EXPECT_EQ(c.User, QStringLiteral("admin"));
    EXPECT_EQ(c.Realm, QStringLiteral("Korvane"));
    EXPECT_EQ(c.HA1, ha1);

    auto byHA1 = TDB::CreateWithHA1(QStringLiteral("http://x"), c.User, c.HA1, c.Realm);
    TDB byPassword(QStringLiteral("http://x"), QStringLiteral("admin"), QStringLiteral("segredo"), QStringLiteral("Korvane"));
    // Both clients are new and the clock stands still, so counter and cnonce agree and the whole
    // headers can be compared.
    EXPECT_EQ(byHA1->GetAuthentication(kRoute, QStringLiteral("GET")),
              byPassword.GetAuthentication(kRoute, QStringLiteral("GET")));

    // A missing hash is no error and gives an empty value. A value that is present but is not a
    // hash throws, as the next check shows.
    EXPECT_TRUE(ReadBackendCredentials(IniFile::fromText("[General]\r\n")).HA1.isEmpty());
    EXPECT_THROW(ReadBackendCredentials(IniFile::fromText("[General]\r\nBackendHA1=segredo\r\n")), Exception);
    const TBackendCredentials other =
        ReadBackendCredentials(IniFile::fromText("[General]\r\nBackendUser=caixa\r\nBackendRealm=R\r\n"));
    // Joining the two texts checks both overrides in one comparison.
    EXPECT_EQ(other.User + other.Realm, QStringLiteral("caixaR"));
}

TEST_F(DBTest, GetRepliesByStatusAndBody) {
    // Object is a filled JSON object, Empty is an object with no members, and Nothing is a null
    // pointer. Callers must tell the last two apart before they dereference.
    enum Result { Object, Empty, Nothing };
    // Statuses 404 and 500 still deliver their body, while 418 and 506 do not. In the body,
    // success false needs nothing else. Success true needs a numeric code, and code 200 also needs
    // a numeric count, though code 301 does not. Numbers may arrive as text: "200" and "2" pass,
    // "abc" and "x" fail.
    const struct {
        int status;
        QByteArray body;
        Result result;
        // True where OnError must fire exactly once. A blank body and a body that is not JSON both
        // stay silent, but the first gives an empty object and the second null.
        bool error;
    } cases[] = {
        {200, okReply(), Object, false},
        {404, okReply(), Object, false},  // a listed status is a reply
        {500, okReply(), Object, false},
        {418, okReply(), Empty, true},
        {506, okReply(), Empty, true},
        {200, " \r\n\t ", Empty, false},
        {200, "", Empty, false},
        {200, "<html>not json</html>", Nothing, false},
        {200, "[1,2]", Empty, true},
        {200, "{\"success\":\"false\"}", Object, false},
        {200, "{\"success\":false,\"data\":[{\"id\":1}]}", Object, false},
        {200, "{\"success\":true}", Empty, true},
        {200, "{\"success\":true,\"code\":301}", Object, false},
        {200, "{\"success\":true,\"code\":\"abc\",\"count\":1}", Empty, true},
        {200, "{\"success\":true,\"code\":200}", Empty, true},
        {200, "{\"success\":true,\"code\":200,\"count\":\"x\"}", Empty, true},
        {200, "{\"success\":true,\"code\":\"200\",\"count\":\"2\"}", Object, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.toStdString() + " / " + std::to_string(c.status));
        // A new peer and client for each case keep scripts and counters apart. The error list
        // belongs to the fixture, so it has to be cleared by hand.
        ScriptedPeer peer;
        peer.reply(c.status, c.body);
        auto db = client(peer);
        errors.clear();
        const JsonPtr r = db->Get(kRoute, true);
        EXPECT_EQ(errors.size(), c.error ? 1u : 0u);
        switch (c.result) {
        case Object:
            // Must stop the test on null, because the next line dereferences the pointer.
            ASSERT_TRUE(r);
            EXPECT_FALSE(r->empty());
            break;
        case Empty:
            ASSERT_TRUE(r);
            EXPECT_TRUE(r->is_object() && r->empty());
            break;
        case Nothing: EXPECT_FALSE(r); break;
        }
        TResultSet rs(r);
        // The expected rows are read off the body: two if it holds id 2, one if it has other data.
        // Without data, or when the reply was rejected, none remain; status 418 with a full body
        // therefore counts 0.
        EXPECT_EQ(rs.Count(), c.result == Object && c.body.contains("\"data\"") ? (c.body.contains("\"id\":2") ? 2 : 1) : 0);
        EXPECT_TRUE(rs.Bof());
        // Eof is false even with no rows, because it turns true only after moving past the end.
        // Code that loops until Eof has to check Count first.
        EXPECT_FALSE(rs.Eof());
        if (c.status == 418) {
            EXPECT_TRUE(errors[0].startsWith(QLatin1String("EHttpProtocolError|HTTP/1.1 418")));
        }
    }
}

TEST_F(DBTest, VariantsGivingDataControllersAndOptions) {
    ScriptedPeer peer;
    peer.reply(200, okReply());
    auto db = client(peer);
    // The second flag asks for the data array itself instead of the envelope around it.
    const JsonPtr data = db->Get(kRoute, true, true);
    ASSERT_TRUE(data && data->is_array());
    EXPECT_EQ(data->size(), 2u);
    // The form that takes a text returns an object with the envelope already split into Count,
    // DataType and the rows.
    auto controller = db->Get(kRoute, "Viewissuer");
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->Count, 2);
    EXPECT_EQ(controller->DataType, QStringLiteral("viewissuer"));
    EXPECT_EQ(controller->Data().size(), 2u);
    // Options offers the same three forms as Get and applies the same reply rules to them.
    EXPECT_FALSE(db->Options(kRoute, true)->empty());
    EXPECT_EQ(db->Options(kRoute, true, true)->size(), 2u);
    EXPECT_TRUE(db->Options(kRoute, QStringLiteral("x")));
    const auto seen = peer.requests();
    ASSERT_EQ(seen.size(), 5u);
    // The two Get calls are entries 0 and 1, so entry 2 is the first OPTIONS request.
    EXPECT_EQ(seen[2].method, "OPTIONS");
    const Digest d = parseDigest(QString::fromLatin1(seen[2].header("Authorization")));
    // The digest must be computed with the method really sent; one made for GET would differ.
    EXPECT_EQ(d.response.toLatin1(), expectedResponse(d, "0123456789abcdef0123456789abcdef", "OPTIONS"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(DBTest, CountStepEventsAndLastMessage) {
    ScriptedPeer peer;
    // Count says 7 although data is empty, which shows that DataCount comes from the envelope and
    // not from the rows. Offset is a number in text, and limit is text that cannot be read as one.
    peer.reply(200, "{\"success\":true,\"code\":200,\"count\":7,\"offset\":\"2\",\"limit\":\"x\",\"data\":[]}");
    auto db = client(peer);
    int count = -1, offset = -1, limit = -1, cancelled = 0;
    db->OnResponse = [&](TDB&, int c, int o, int l) { count = c, offset = o, limit = l; };
    db->OnCancelled = [&](TDB&) { ++cancelled; };
    db->Get(kRoute, true);
    EXPECT_EQ(db->DataCount, 7);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(offset, 2);
    // The unreadable limit becomes 0 and does not stop the event.
    EXPECT_EQ(limit, 0);
    EXPECT_EQ(cancelled, 0);
    // A count of 7 exceeds this limit, so OnCancelled fires. A limit of 7 is not exceeded by 7, so
    // the later call leaves the counter at 1.
    db->DataLimit = 5;
    db->Get(kRoute, true);
    EXPECT_EQ(cancelled, 1);
    db->DataLimit = 7;
    db->Get(kRoute, true);
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(db->LastMessage().contains(QLatin1String("\"count\":7")));
}

TEST_F(DBTest, RepliesAreReducedToAsciiButEscapesSurvive) {
    ScriptedPeer peer;
    // The raw name holds real UTF-8 bytes, while the escaped one holds a backslash sequence that
    // is plain ASCII on the wire.
    peer.reply(200, okReply("[{\"raw\":\"JO\xC3\x83O \xE2\x82\xAC\",\"escaped\":\"JO\\u00C3O\"}]"),
               "application/json; charset=utf-8");
    auto db = client(peer);
    TResultSet rs(db->Get(kRoute, true));
    // The reduction happens on the text before it is parsed: the accented letter falls back to A,
    // and the euro sign, which has no base letter, to a question mark. The escape is resolved by
    // the parser afterwards and keeps its accent.
    EXPECT_EQ(rs.FieldByName(QStringLiteral("raw")).AsString(), QStringLiteral("JOAO ?"));
    EXPECT_EQ(rs.FieldByName(QStringLiteral("escaped")).AsString(), QStringLiteral("JOÃO"));
}

TEST_F(DBTest, TransportFailuresGiveEmptyResults) {
    {
        // No one listens on this port, so connecting fails at once and the test need not wait for
        // a timeout.
        TDB db(QStringLiteral("http://127.0.0.1:%1").arg(ScriptedPeer::closedPort()), QStringLiteral("admin"),
               QStringLiteral("p"), QStringLiteral("Korvane"));
        db.OnError = [this](TDB&, const QString& cls, const QString&) { errors.push_back(cls); };
        const JsonPtr r = db.Get(kRoute, true);
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->empty());
        // A failed write gives null, whereas a failed Get gives an empty object. Each of the two
        // calls reports its own error.
        EXPECT_FALSE(db.Post(kRoute, TRequest()));
        EXPECT_EQ(errors, (std::vector<QString>{QStringLiteral("EHttpNotConnected"), QStringLiteral("EHttpNotConnected")}));
    }
    {
        ScriptedPeer peer;  // closes in the middle of the reply
        // The JSON is complete but far shorter than the 500 bytes announced, so the length alone
        // makes the reply a failure.
        peer.push({ScriptedPeer::Action::Reply, "HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n" + okReply()});
        auto db = client(peer);
        EXPECT_TRUE(db->Get(kRoute, true)->empty());
        // The data form must also give something a result set can take, here with no rows.
        EXPECT_EQ(TResultSet(db->Get(kRoute, true, true)).Count(), 0);
    }
    {
        ScriptedPeer peer;
        peer.push({ScriptedPeer::Action::Hang, {}});
        auto db = client(peer);
        // Shortens the two seconds set by client(), as this case has to wait the timeout out.
        db->TimeOut = 300;
        // The blocks above left their errors in the fixture's list.
        errors.clear();
        EXPECT_TRUE(db->Get(kRoute, true)->empty());
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(errors[0].startsWith(QLatin1String("EHttpTimeout|")));
    }
}

// A reply beyond the client's limit is a failure like a broken one: an empty result and OnError.
TEST_F(DBTest, AReplyBeyondTheLimitIsAFailure) {
    ScriptedPeer peer;
    const QByteArray reply = okReply();
    peer.push({ScriptedPeer::Action::Reply, ScriptedPeer::response(200, reply)});
    auto db = client(peer);
    EXPECT_EQ(db->ReplyLimit, http::kReplyLimit);
    // The limit is measured on the body alone, without the headers: one byte less than the body
    // fails, and exactly its size passes further down.
    db->ReplyLimit = reply.size() - 1;
    EXPECT_TRUE(db->Get(kRoute, true)->empty());
    EXPECT_FALSE(db->Post(kRoute, TRequest()));
    ASSERT_EQ(errors.size(), 2u);
    for (const QString& e : errors) EXPECT_TRUE(e.startsWith(QLatin1String("EHttpReplyTooLarge|"))) << e.toStdString();
    EXPECT_TRUE(db->LastReplyTooLarge());  // the screens tell the operator rather than show an empty list
    db->ReplyLimit = reply.size();
    EXPECT_EQ(TResultSet(db->Get(kRoute, true)).Count(), 2);
    // A good reply clears both the flag and the error class, so they describe the latest call and
    // not an earlier one.
    EXPECT_FALSE(db->LastReplyTooLarge());
    EXPECT_TRUE(db->LastErrorClass().isEmpty());
}

TEST_F(DBTest, WritesSendTheEnvelopeWithoutTheIgnoredMembers) {
    ScriptedPeer peer;
    // The five replies are consumed in push order by Patch, Post, Put, Post and Delete, so adding
    // a call in between would shift every later expectation.
    peer.push({ScriptedPeer::Action::Reply,
               ScriptedPeer::response(200, R"({"success":true,"code":200,"count":1,"datatype":"presalenfce","data":[]})")});
    peer.push({ScriptedPeer::Action::Reply, ScriptedPeer::response(200, R"({"success":false,"code":500,"datatype":"x"})")});
    peer.push({ScriptedPeer::Action::Reply, ScriptedPeer::response(500, R"({"success":true,"code":200,"datatype":"x"})")});
    peer.push({ScriptedPeer::Action::Reply, ScriptedPeer::response(200, R"({"success":true,"code":200,"count":0})")});  // no "datatype"
    peer.push({ScriptedPeer::Action::Reply, ScriptedPeer::response(201, "no json")});
    auto db = client(peer);

    TPreSaleNFCe p;
    p.ID = 7;
    // The 500 milliseconds must appear in the body as .500, and the hour goes out unchanged
    // although the text ends in Z.
    p.Date = EncodeDateTime(2018, 11, 29, 10, 20, 30, 500);
    p.IdNFCe = 123;
    p.User = QStringLiteral("CAIXA");
    p.Saler = QStringLiteral("JOÃO");
    p.Canceled = QStringLiteral("S");
    TRequest req;
    req.Message = QStringLiteral("Atualizando Tabela BR_Prevenda");
    // Holds a pointer to the model, so p has to stay alive until the last call that sends this
    // request.
    req.Data = {&p};
    const QString route = FormatRoute(Routes::PatchModel, {"loja", "PreSaleNFCe", "7"});
    // The list names members to leave out by their JSON names. Both ID and Canceled are set above,
    // so their absence from the body is due to this list.
    auto reply = db->Patch(route, req, {QStringLiteral("id"), QStringLiteral("canceled")});
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->Success);
    EXPECT_EQ(reply->DataType, QStringLiteral("presalenfce"));

    const auto seen = peer.requests();
    EXPECT_EQ(seen[0].method, "PATCH");
    // Compared as a whole, so member order and the lack of spaces are part of the check. The
    // accented letter is sent as an escape, which keeps the body plain ASCII.
    EXPECT_EQ(seen[0].body, "{\"message\":\"Atualizando Tabela BR_Prevenda\",\"timestamp\":\"2026-12-29T18:00:00.000Z\","
                            "\"data\":[{\"date\":\"2018-11-29T10:20:30.500Z\",\"idNFCe\":123,\"user\":\"CAIXA\","
                            "\"saler\":\"JO\\u00C3O\"}]}");

    reply = db->Post(route, req);
    ASSERT_TRUE(reply);  // a refusal in the envelope is still a reply
    EXPECT_FALSE(reply->Success);
    EXPECT_EQ(reply->Code, 500);
    // The envelope itself reports success, but a write treats status 500 as a failure, whereas Get
    // accepts a body with that status.
    EXPECT_FALSE(db->Put(route, req));     // status 500
    EXPECT_FALSE(db->Post(route, req));    // no "datatype"
    // Unlike Get, which stays silent on a body that is not JSON, a write reports it.
    EXPECT_FALSE(db->Delete(route));       // not JSON
    // The list is fetched again because seen was taken when just the Patch had been sent.
    EXPECT_EQ(peer.requests()[4].method, "DELETE");
    // One error each for Put, the second Post and Delete. The refusal inside the envelope adds
    // none.
    EXPECT_EQ(errors.size(), 3u);
}

TEST(ResultSet, NavigationAndReads) {
    Json reply;
    // The two rows carry the same fields in different JSON types, such as price as text and as a
    // number, so that the conversions are exercised both ways.
    ASSERT_TRUE(parseJson(QByteArray(R"({"success":true,"datatype":"ViewIssuer","data":[
        {"id":1,"name":"A","price":"10.5","date":"2018-11-29T10:20:30.500Z","n":2.5,"flag":true},
        {"id":"2","name":"B","price":3,"date":"2018-11-30","n":null,"flag":false}]})"), reply));
    TResultSet rs(std::make_shared<const Json>(reply));
    EXPECT_TRUE(rs.Bof());
    EXPECT_FALSE(rs.Eof());
    EXPECT_EQ(rs.Count(), 2);
    EXPECT_EQ(rs.FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("A"));  // no First needed
    // Record numbers start at 1.
    EXPECT_EQ(rs.RecNo(), 1);
    EXPECT_DOUBLE_EQ(rs.FieldByName(QStringLiteral("price")).AsFloat(), 10.5);
    EXPECT_EQ(rs.FieldByName(QStringLiteral("n")).AsString(), QStringLiteral("2.5"));
    EXPECT_EQ(rs.FieldByName(QStringLiteral("flag")).AsString(), QStringLiteral("true"));
    EXPECT_DOUBLE_EQ(rs.FieldByName(QStringLiteral("date")).AsDateTime(), EncodeDateTime(2018, 11, 29, 10, 20, 30, 500));
    EXPECT_THROW(rs.FieldByName(QStringLiteral("Name")).AsString(), EJSONException);  // exact names
    // Text that does not parse as a number raises the conversion error, while a boolean read as a
    // number raises the JSON error. Callers that catch one do not catch the other.
    EXPECT_THROW(rs.FieldByName(QStringLiteral("name")).AsInteger(), EConvertError);
    EXPECT_THROW(rs.FieldByName(QStringLiteral("flag")).AsFloat(), EJSONException);
    rs.Next();
    // The id is the text "2" in this row and still reads as an integer.
    EXPECT_EQ(rs.FieldByName(QStringLiteral("id")).AsInteger(), 2);
    EXPECT_DOUBLE_EQ(rs.FieldByName(QStringLiteral("date")).AsDate(), EncodeDate(2018, 11, 30));
    rs.Next();
    EXPECT_TRUE(rs.Eof());
    // Past the last row FieldByName itself throws, before any value is read.
    EXPECT_THROW(rs.FieldByName(QStringLiteral("id")), EArgumentOutOfRangeException);
    // Last returns from beyond the end to row 2, and Prior then steps back to row 1.
    rs.Last();
    EXPECT_EQ(rs.RecNo(), 2);
    rs.Prior();
    EXPECT_EQ(rs.FieldByName(QStringLiteral("id")).AsInteger(), 1);

    // The model name is compared without regard to case: the reply says ViewIssuer.
    EXPECT_TRUE(rs.GetValidDataModel(QStringLiteral("viewissuer")));
    EXPECT_FALSE(rs.GetValidDataModel(QStringLiteral("salers")));

    // Loading replaces the reply and returns to the start, but with no rows a field read throws at
    // once.
    rs.LoadData(std::make_shared<const Json>(Json::object()));
    EXPECT_EQ(rs.Count(), 0);
    EXPECT_TRUE(rs.Bof());
    EXPECT_FALSE(rs.Eof());
    EXPECT_THROW(rs.FieldByName(QStringLiteral("id")), EArgumentOutOfRangeException);
    EXPECT_FALSE(rs.GetValidDataModel(QStringLiteral("")));
    // A null reply, which Get can return, is accepted and matches no model.
    rs.LoadData(nullptr);
    EXPECT_FALSE(rs.GetValidDataModel(QStringLiteral("viewissuer")));

    // Success may be a JSON true or the text "TRUE"; the number 1 and the text "yes" do not count.
    // A reply lacking either member is not valid.
    const struct {
        const char* reply;
        bool valid;
    } models[] = {{R"({"success":"TRUE","datatype":"salers"})", true}, {R"({"success":1,"datatype":"salers"})", false},
                  {R"({"success":true})", false},                        {R"({"datatype":"salers"})", false},
                  {R"({"success":"yes","datatype":"salers"})", false},   {R"({"success":true,"datatype":"SALERS"})", true}};
    for (const auto& m : models) {
        Json v;
        ASSERT_TRUE(parseJson(QByteArray(m.reply), v));
        EXPECT_EQ(TResultSet(std::make_shared<const Json>(v)).GetValidDataModel(QStringLiteral("Salers")), m.valid) << m.reply;
    }
}

class SaveToFile : public testsupport::TempDirTest {};

TEST_F(SaveToFile, WritesTheLastReplyAsLines) {
    ScriptedPeer peer;
    // Has a bare line feed and a two-byte UTF-8 letter, the two things that change on the way to
    // the file.
    peer.reply(200, "{\"success\":false,\n\"message\":\"n\xC3\xA3o\"}", "application/json; charset=utf-8");
    TDB db(peer.baseUrl(), QStringLiteral("admin"), QStringLiteral("p"), QStringLiteral("Korvane"));
    db.Get(kRoute, true);
    db.SaveToFile(path(QStringLiteral("last.txt")));
    // Line ends become CR LF, one more is added at the end, and the letter is written as the
    // single ANSI byte E3. It keeps its accent, so the saved text is the reply before the
    // reduction to ASCII that parsed values go through.
    EXPECT_EQ(readFile(QStringLiteral("last.txt")), "{\"success\":false,\r\n\"message\":\"n\xE3o\"}\r\n");
}
