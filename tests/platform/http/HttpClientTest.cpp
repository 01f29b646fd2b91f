/*
 * Checks the HTTP client against a small server on a local socket whose answers are scripted, raw
 * bytes included. Each test queues the steps, sends a request and looks at the response, the
 * exception type or what the server captured. The cases cover what goes out, how text is decoded,
 * how the kinds of failure are told apart, the size limit and writing the body to a device.
 */
#include "platform/http/HttpClient.h"
#include "tests/platform/http/ScriptedPeer.h"

#include <QBuffer>
#include <gtest/gtest.h>

using testsupport::ScriptedPeer;

namespace {
// Builds a request for the given peer. The 2 s limits keep a test from hanging if the peer stays
// silent.
http::Request request(const ScriptedPeer& peer, const QByteArray& method, const QString& path) {
    http::Request r;
    r.method = method;
    r.url = peer.baseUrl() + path;
    r.connectTimeoutMs = 2000;
    r.readTimeoutMs = 2000;
    return r;
}
}  // namespace

TEST(HttpClient, SendsVerbHeadersAndBody) {
    ScriptedPeer peer;
    // One step is enough for all six requests, because the peer repeats its last one.
    peer.reply(200, "{}");
    const struct {
        QByteArray method;
        QByteArray body;
        bool bodySent;
    } cases[] = {{"GET", "", false},      {"POST", "{\"a\":1}", true}, {"PATCH", "{\"b\":2}", true},
                 {"PUT", "{\"c\":3}", true}, {"DELETE", "", false},   {"OPTIONS", "", false}};
    for (const auto& c : cases) {
        http::Request r = request(peer, c.method, QStringLiteral("/index.php//system/1000/x?y=1"));
        r.headers = {{"Authorization", "Digest abc"}, {"Content-Type", "application/json"}};
        r.body = c.body;
        EXPECT_EQ(http::send(r).status, 200) << c.method.constData();
    }
    const auto seen = peer.requests();
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(cases[i].method.constData());
        EXPECT_EQ(seen[i].method, cases[i].method);
        // The doubled slash and the query arrive as written, with nothing normalised.
        EXPECT_EQ(seen[i].target, "/index.php//system/1000/x?y=1");
        EXPECT_EQ(seen[i].header("Authorization"), "Digest abc");
        EXPECT_EQ(seen[i].header("Content-Type"), "application/json");
        // An absent header reads as empty, so this says that the client adds no Expect of its own.
        EXPECT_EQ(seen[i].header("Expect"), "");
        EXPECT_EQ(seen[i].body, cases[i].bodySent ? cases[i].body : QByteArray());
    }
}

TEST(HttpClient, GivesEveryStatusWithItsBodyAndDecodesByCharset) {
    ScriptedPeer peer;
    // The same name in two encodings: Ã is C3 83 in UTF-8 and the single byte C3 in ISO-8859-1.
    // All four replies must decode to the same text.
    const QByteArray utf8 = "{\"n\":\"JO\xC3\x83O\"}";
    const QByteArray latin1 = "{\"n\":\"JO\xC3O\"}";
    peer.push({ScriptedPeer::Action::Reply, ScriptedPeer::response(404, utf8, "application/json; charset=UTF-8")});
    // The charset is in quotes here, which must not hide its name.
    peer.push({ScriptedPeer::Action::Reply, ScriptedPeer::response(200, latin1, "text/plain; charset=\"ISO-8859-1\"")});
    peer.push({ScriptedPeer::Action::Reply, ScriptedPeer::response(418, utf8, "application/json")});
    peer.push({ScriptedPeer::Action::Reply, ScriptedPeer::response(200, latin1, "text/html")});

    http::Response r = http::send(request(peer, "GET", "/"));
    // A status such as 404 or 418 is an ordinary result and raises nothing.
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.statusLine, "HTTP/1.1 404 Not Found");
    // The name comes back in lower case although the header has it in capitals.
    EXPECT_EQ(r.charset(), "utf-8");
    EXPECT_EQ(r.text(), QStringLiteral("{\"n\":\"JOÃO\"}"));
    r = http::send(request(peer, "GET", "/"));
    EXPECT_EQ(r.text(), QStringLiteral("{\"n\":\"JOÃO\"}"));
    r = http::send(request(peer, "GET", "/"));
    EXPECT_EQ(r.status, 418);
    EXPECT_EQ(r.text(), QStringLiteral("{\"n\":\"JOÃO\"}"));  // JSON without a charset is UTF-8
    r = http::send(request(peer, "GET", "/"));
    EXPECT_EQ(r.text(), QStringLiteral("{\"n\":\"JOÃO\"}"));  // other text is ISO-8859-1

    // Built from the last response, a 200: the message is simply the status line, whatever the
    // status.
    const EHttpProtocolError e(r);
    EXPECT_EQ(e.message(), QStringLiteral("HTTP/1.1 200 OK"));
    EXPECT_STREQ(e.className(), "EHttpProtocolError");
}

// A connection that never opened is told apart from one that broke once the request went.
TEST(HttpClient, TransportFailuresRaise) {
    // Gives true if the connection was never made and false for other HTTP failures. The narrower
    // handler stands first, as handlers are tried in order.
    const auto neverConnected = [](const http::Request& r) {
        try {
            http::send(r);
        } catch (const EHttpNotConnected&) {
            return true;
        } catch (const EHttpError&) {
            return false;
        }
        ADD_FAILURE() << "no failure";
        return false;
    };
    {
        http::Request r;
        // The port was bound and released a moment before, so nothing listens there and the
        // connection is refused.
        r.url = QStringLiteral("http://127.0.0.1:%1/").arg(ScriptedPeer::closedPort());
        EXPECT_TRUE(neverConnected(r));
    }
    {
        ScriptedPeer peer;  // cut short: 100 bytes announced, 10 sent
        peer.push({ScriptedPeer::Action::Reply, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789"});
        EXPECT_FALSE(neverConnected(request(peer, "GET", "/")));
    }
    {
        ScriptedPeer peer;
        // The peer reads the whole request and then closes without a byte of reply.
        peer.push({ScriptedPeer::Action::Close, {}});
        EXPECT_FALSE(neverConnected(request(peer, "GET", "/")));
    }
    {
        ScriptedPeer peer;
        // The connection worked and the bytes arrived, but they hold no status line, so this is
        // not the never-connected case.
        peer.push({ScriptedPeer::Action::Reply, "this is not HTTP at all\r\n\r\n"});
        EXPECT_FALSE(neverConnected(request(peer, "GET", "/")));
    }
}

TEST(HttpClient, SilencePastTheReadTimeOutRaisesTimeout) {
    ScriptedPeer peer;
    // The peer takes the request and keeps the connection open without answering until it is
    // destroyed.
    peer.push({ScriptedPeer::Action::Hang, {}});
    http::Request r = request(peer, "POST", "/");
    r.body = "{}";
    // Shorter than the helper's 2 s, so the test ends soon. Another exception type would escape
    // the handler below and fail the test.
    r.readTimeoutMs = 300;
    try {
        http::send(r);
        FAIL() << "no time-out";
    } catch (const EHttpTimeout& e) {
        EXPECT_STREQ(e.className(), "EHttpTimeout");
    }
}

// A peer that sends more than the request allows is cut off, whether it announces the length,
// sends the body without one, or in chunks; the refusal names the limit.
TEST(HttpClient, RefusesAReplyBeyondItsLimit) {
    // One byte more than the limit of 1000 used by most cases.
    const QByteArray big(1001, 'x');
    // The chunk sizes are hex: 1f4 is 500 and 1f5 is 501. Each chunk alone is below the limit and
    // only their sum of 1001 exceeds it, so the client has to keep a running total.
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1f4\r\n" + big.left(500) +
                               "\r\n1f5\r\n" + big.left(501) + "\r\n0\r\n\r\n";
    // The first case announces 60 MB but sends ten bytes, so the refusal must come from the
    // announced length and not from counting. The last one shows that a body of exactly the limit
    // is accepted.
    const struct {
        const char* name;
        QByteArray reply;
        qint64 limit;
        bool refused;
    } cases[] = {
        {"60 MB announced, default limit", "HTTP/1.1 200 OK\r\nContent-Length: 62914560\r\n\r\n0123456789",
         http::kReplyLimit, true},
        {"announced", ScriptedPeer::response(200, big), 1000, true},
        {"no length, closed at the end", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + big, 1000, true},
        {"chunked", chunked, 1000, true},
        {"exactly the limit", ScriptedPeer::response(200, big.left(1000)), 1000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new peer for each case, so no step or connection carries over.
        ScriptedPeer peer;
        peer.push({ScriptedPeer::Action::Reply, c.reply});
        http::Request r = request(peer, "GET", "/");
        r.replyLimit = c.limit;
        if (!c.refused) {
            EXPECT_EQ(http::send(r).body, big.left(1000));
            continue;
        }
        try {
            http::send(r);
            ADD_FAILURE() << "accepted";
        } catch (const EHttpReplyTooLarge& e) {
            EXPECT_STREQ(e.className(), "EHttpReplyTooLarge");
            EXPECT_TRUE(e.message().contains(QString::number(c.limit))) << e.message().toStdString();
        }
    }
}

TEST(HttpClient, StreamsTheBodyIntoItsSink) {
    ScriptedPeer peer;
    const QByteArray body(300000, 'z');
    peer.push({ScriptedPeer::Action::Reply, ScriptedPeer::response(200, body, "application/pdf")});
    QBuffer sink;
    // The sink is opened by the caller and must stay alive until send returns.
    sink.open(QIODevice::WriteOnly);
    http::Request r = request(peer, "GET", "/");
    r.bodySink = &sink;
    const http::Response resp = http::send(r);
    EXPECT_EQ(resp.status, 200);
    // With a sink set, the body goes there alone and the response keeps only the status and
    // headers.
    EXPECT_TRUE(resp.body.isEmpty());
    EXPECT_EQ(sink.data(), body);
}
