// Posting jobs to the DFe service and downloading its files, against a scripted peer.
#include "app/backend/DFeClasses.h"
#include "app/backend/Downloads.h"
#include "platform/http/HttpClient.h"
#include "tests/platform/http/ScriptedPeer.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <gtest/gtest.h>

using testsupport::ScriptedPeer;

namespace {
// The key is 44 digits long and holds kCnpj after its first six. The download tests still pass the
// month and the CNPJ as separate arguments, and the URLs they expect are built from those.
const QString kKey = QStringLiteral("35181112345678000195650010000000151000000150");
const QString kCnpj = QStringLiteral("12345678000195");

// Aims a job at the scripted peer by taking its port at run time. Module is written to without
// being allocated, so it has to exist as soon as a TJobRequest is constructed. Param is left at
// its default; a test that needs one sets it on the result.
TJobRequest job(const ScriptedPeer& peer, const char* name, const char* proc) {
    TJobRequest j;
    j.Host = QStringLiteral("127.0.0.1");
    j.Port = peer.port();
    j.Module->Name = QString::fromLatin1(name);
    j.Module->Proc = QString::fromLatin1(proc);
    return j;
}
}  // namespace

TEST(JobRequest, PostsTheJobToTheServiceRoot) {
    ScriptedPeer peer;
    // The byte E9 is é in ISO-8859-1 but is not valid by itself in UTF-8, so Motive matches only
    // if the charset in the Content-Type header is honoured.
    peer.push({ScriptedPeer::Action::Reply,
               ScriptedPeer::response(200, "{\"stat\":135,\"motive\":\"Cancelamento registrado \xE9\"}",
                                      "application/json; charset=iso-8859-1")});
    TDFeCancelParam param;
    param.Key = kKey;
    param.Protocol = QStringLiteral("135180000000001");
    param.Justify = QStringLiteral("Erro na digitação do item");
    param.Enterprise = QStringLiteral("loja");
    TJobRequest j = job(peer, "nfce", "Cancel");
    // Param is a string that contains JSON, not a nested object, which is why its quotes show up
    // escaped in the body checked below.
    j.Module->Param = param.ToJsonString();
    const auto reply = JsonToObject<TDFeBasicResponse>(j.Execute());
    EXPECT_EQ(reply->Stat, 135);
    EXPECT_EQ(reply->Motive, QStringLiteral("Cancelamento registrado é"));  // decoded by the declared charset

    const auto seen = peer.requests();
    // ASSERT stops the test here if the count is wrong, because seen[0] is indexed next. The count
    // of one also proves that the job was not posted twice.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].target, "/");
    EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
    EXPECT_EQ(seen[0].header("Authorization"), "");
    // The job is serialised again after Execute, so this also requires that executing it leaves
    // its JSON form unchanged.
    EXPECT_EQ(seen[0].body, j.ToJsonBytes());
    EXPECT_TRUE(seen[0].body.startsWith("{\"module\":{\"name\":\"nfce\",\"proc\":\"Cancel\",\"param\":\"{\\\"key\\\":"));
    // The port is a bare number at the very end of the object, so the order module, host, port is
    // part of what is checked.
    EXPECT_TRUE(seen[0].body.endsWith(QStringLiteral(",\"host\":\"127.0.0.1\",\"port\":%1}").arg(peer.port()).toLatin1()));
}

TEST(JobRequest, FailuresRaiseToTheCaller) {
    {
        ScriptedPeer peer;
        // The body is valid JSON, yet it must not come back as a reply: a status of 500 raises,
        // and the message is the status line instead of the body.
        peer.reply(500, "{\"stat\":999}");
        TJobRequest j = job(peer, "nfce", "Status");
        try {
            j.Execute();
            // Reached only when Execute returns normally. FAIL also leaves the test function, so
            // the blocks after it would not run.
            FAIL();
        } catch (const EHttpProtocolError& e) {
            EXPECT_EQ(e.status(), 500);
            EXPECT_EQ(e.message(), QStringLiteral("HTTP/1.1 500 Internal Server Error"));
        }
    }
    {
        TJobRequest j;
        j.Host = QStringLiteral("127.0.0.1");
        j.Port = ScriptedPeer::closedPort();
        EXPECT_THROW(j.Execute(), EHttpError);
    }
    {
        ScriptedPeer peer;
        // The connection is accepted at HTTP level but ends with no reply, which must raise as
        // well and not yield an empty text.
        peer.push({ScriptedPeer::Action::Close, {}});
        EXPECT_THROW(job(peer, "tef", "Config").Execute(), EHttpError);
    }
    {
        ScriptedPeer peer;
        // The exchange itself succeeds and Execute hands back the text unparsed. The array is
        // refused only when JsonToObject tries to read it into an object.
        peer.reply(200, "[{\"stat\":100}]");
        const QString text = job(peer, "nfce", "Status").Execute();
        EXPECT_THROW(JsonToObject<TDFeBasicResponse>(text), EConvertError);
        EXPECT_THROW(JsonToObject<TJobs>(text), EConvertError);
    }
}

// A service that takes the job and stays silent ends the wait at the reply time-out, as a failure
// that says nothing of whether the job arrived (not EHttpNotConnected).
TEST(JobRequest, ASilentServiceEndsInATimeOut) {
    ScriptedPeer peer;
    peer.push({ScriptedPeer::Action::Hang, {}});
    TJobRequest j = job(peer, "nfce", "CreateNFCe");
    j.Timeouts.Reply = 200;
    try {
        j.Execute();
        FAIL() << "no time-out";
    } catch (const EHttpNotConnected&) {
        FAIL() << "told as never sent";
    } catch (const EHttpTimeout&) {
    }
    // The peer did receive the job, and only once: a resend after the time-out could make the
    // service carry out the same job twice.
    EXPECT_EQ(peer.requests().size(), 1u);
}

// Adds nothing to TempDirTest; it only names the suite and gives it the path, writeFile and
// readFile helpers.
class Downloads : public testsupport::TempDirTest {};

TEST_F(Downloads, BuildTheServiceUrlsAndWriteTheWholeReply) {
    ScriptedPeer peer;
    peer.push({ScriptedPeer::Action::Reply, ScriptedPeer::response(200, "<nfeProc>\xC3\xA9</nfeProc>", "application/xml")});
    // The length is given because the body contains a zero byte, where a plain C string would end.
    // It is 9 bytes of header line plus 2, so 11.
    peer.push({ScriptedPeer::Action::Reply, ScriptedPeer::response(200, QByteArray("%PDF-1.4\n\x00\xFF", 11), "application/pdf")});
    // An existing file shows that a successful download replaces the old content instead of
    // failing or appending.
    writeFile(QStringLiteral("nfce.xml"), "old");
    EXPECT_TRUE(DownloadXML(peer.baseUrl(), kKey, path(QStringLiteral("nfce.xml")), QStringLiteral("201811"), kCnpj));
    EXPECT_EQ(readFile(QStringLiteral("nfce.xml")), "<nfeProc>\xC3\xA9</nfeProc>");
    EXPECT_TRUE(DownloadPDF(peer.baseUrl(), kKey, path(QStringLiteral("k.pdf")), QStringLiteral("201811"), kCnpj));
    EXPECT_EQ(readFile(QStringLiteral("k.pdf")), QByteArray("%PDF-1.4\n\x00\xFF", 11));

    const auto seen = peer.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].method, "GET");
    // The kind of file appears three times in the target: as the folder, in the suffix after the
    // key and as the type parameter. All three have to change together, as the PDF line below
    // shows.
    EXPECT_EQ(seen[0].target, "/?path=dfe&file=/xml/12345678000195/NFCe/201811/" + kKey.toLatin1() + "-nfe.xml&type=xml");
    EXPECT_EQ(seen[1].target, "/?path=dfe&file=/pdf/12345678000195/NFCe/201811/" + kKey.toLatin1() + "-nfe.pdf&type=pdf");
}

TEST_F(Downloads, FailuresRaiseAndLeaveTheOldFile) {
    ScriptedPeer peer;
    peer.push({ScriptedPeer::Action::Reply, ScriptedPeer::response(404, "not here", "text/plain")});
    // The header promises 1000 bytes and only the 9 of <nfeProc> follow. A cut-off body must
    // raise, even though its start looks like the right XML.
    peer.push({ScriptedPeer::Action::Reply, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n<nfeProc>"});
    writeFile(QStringLiteral("nfce.xml"), "old");
    const QString file = path(QStringLiteral("nfce.xml"));
    EXPECT_THROW(DownloadXML(peer.baseUrl(), kKey, file, QStringLiteral("201811"), kCnpj), EHttpProtocolError);
    EXPECT_THROW(DownloadXML(peer.baseUrl(), kKey, file, QStringLiteral("201811"), kCnpj), EHttpError);
    EXPECT_EQ(readFile(QStringLiteral("nfce.xml")), "old");

    // Values that would change the path are refused before anything is asked.
    const struct {
        // Each row spoils one value and keeps the other two good. The first key is one digit
        // short; the second is 25 + 19 = 44 characters, so a length check alone would let it
        // through. The last CNPJ likewise has the right 14 characters but ends in a letter.
        QString key, yearMonth, cnpj;
    } bad[] = {{kKey.left(43), QStringLiteral("201811"), kCnpj},
               {QStringLiteral("../../../../etc/passwd%00") + kKey.left(19), QStringLiteral("201811"), kCnpj},
               {kKey, QStringLiteral("2018-11"), kCnpj},
               {kKey, QStringLiteral("201811"), QStringLiteral("12.345.678/0001-95")},
               {kKey, QStringLiteral("201811"), QStringLiteral("1234567800019a")}};
    for (const auto& b : bad) {
        EXPECT_THROW(DownloadXML(peer.baseUrl(), b.key, file, b.yearMonth, b.cnpj), EDownloadError);
        EXPECT_THROW(DownloadPDF(peer.baseUrl(), b.key, file, b.yearMonth, b.cnpj), EDownloadError);
    }
    // Still the two requests from above: the ten refused calls, five rows for each of the two
    // functions, never reached the peer.
    EXPECT_EQ(peer.requests().size(), 2u);
    EXPECT_EQ(readFile(QStringLiteral("nfce.xml")), "old");
}

// A body that is not of the file's kind (an error reply, a web page) is refused and not written;
// an XML may start with a byte-order mark and blanks.
TEST_F(Downloads, ABodyNotOfTheFilesKindIsRefusedAndLeavesTheOldFile) {
    const struct {
        bool xml;
        QByteArray body;
        // Whether the body is accepted. The HTML rows start with < too, one of them after blanks
        // and in capitals, so finding the first < is not enough to tell an XML.
        bool kept;
    } cases[] = {
        {true, "{\"success\":false,\"message\":\"arquivo nao encontrado\"}", false},
        {true, "<!DOCTYPE html><html><body>404</body></html>", false},
        {true, "\r\n  <HTML><body>erro</body></HTML>", false},
        {true, "", false},
        {true, "\xEF\xBB\xBF<?xml version=\"1.0\"?><nfeProc/>", true},
        {true, "\r\n <nfeProc versao=\"4.00\"/>", true},
        {false, "<html><body>erro</body></html>", false},
        {false, "", false},
    };
    for (const auto& c : cases) {
        ScriptedPeer peer;
        // Status and content type are the same for every row, so only the body can decide whether
        // it is kept.
        peer.push({ScriptedPeer::Action::Reply, ScriptedPeer::response(200, c.body, "application/octet-stream")});
        const QString name = c.xml ? QStringLiteral("nfce.xml") : QStringLiteral("k.pdf");
        writeFile(name, "old");
        const QString file = path(name);
        // Wrapped in a lambda so that the same call can run under EXPECT_TRUE for a kept body and
        // inside the try block for a refused one.
        auto fetch = [&] {
            return c.xml ? DownloadXML(peer.baseUrl(), kKey, file, QStringLiteral("201811"), kCnpj)
                         : DownloadPDF(peer.baseUrl(), kKey, file, QStringLiteral("201811"), kCnpj);
        };
        if (c.kept) {
            EXPECT_TRUE(fetch()) << c.body.toStdString();
            // The byte-order mark and leading blanks are skipped only for the check; they are
            // still written to the file.
            EXPECT_EQ(readFile(name), c.body);
            continue;
        }
        try {
            fetch();
            ADD_FAILURE() << "kept: " << c.body.toStdString();
        } catch (const EDownloadError& e) {
            EXPECT_EQ(e.message(), (c.xml ? QStringLiteral("O arquivo recebido não é um XML e não foi gravado: ")
                                          : QStringLiteral("O arquivo recebido não é um PDF e não foi gravado: ")) +
                                       file);
        }
        EXPECT_EQ(readFile(name), "old") << c.body.toStdString();
    }
    // The rows share two names, nfce.xml and k.pdf, so a third entry could only be a leftover.
    // Hidden files are listed too, so that a dot-named one would count.
    EXPECT_EQ(QDir(path()).entryList(QDir::Files | QDir::Hidden).size(), 2);  // no temporary copy left
}

// Downloads may be larger than a reply of the service, but never unbounded; a refused one
// leaves the old file.
TEST_F(Downloads, StreamLargeFilesToDiskWithinTheirLimit) {
    ScriptedPeer peer;
    // 6 << 20 is 6,291,456 bytes, to which the 9 bytes of the PDF header line are added.
    const QByteArray pdf = "%PDF-1.4\n" + QByteArray(6 << 20, 'p');  // beyond a service reply's limit
    peer.push({ScriptedPeer::Action::Reply, ScriptedPeer::response(200, pdf, "application/pdf")});
    EXPECT_TRUE(DownloadPDF(peer.baseUrl(), kKey, path(QStringLiteral("k.pdf")), QStringLiteral("201811"), kCnpj));
    EXPECT_EQ(readFile(QStringLiteral("k.pdf")), pdf);

    writeFile(QStringLiteral("k.pdf"), "old");
    // The last argument lowers the limit for this call to 1 << 20, or 1,048,576 bytes, which the
    // body of about six times that size exceeds.
    EXPECT_THROW(DownloadPDF(peer.baseUrl(), kKey, path(QStringLiteral("k.pdf")), QStringLiteral("201811"), kCnpj,
                             1 << 20),
                 EHttpReplyTooLarge);
    EXPECT_EQ(readFile(QStringLiteral("k.pdf")), "old");
    EXPECT_EQ(QDir(path()).entryList(QDir::Files), QStringList{QStringLiteral("k.pdf")});  // no temporary copy left
}
