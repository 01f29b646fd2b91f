// Why a look-up gave nothing a screen can take, as the operator is told it.
#include "DialogTest.h"

#include "app/backend/Routes.h"
#include "app/plugin/module/ModuleState.h"
#include "app/screens/SharedBackend.h"
#include "sandbox/TestPeer.h"

namespace {

class SharedBackendTest : public DialogTest {};

TEST_F(SharedBackendTest, FailedReadNamesWhyTheReplyCannotBeTaken) {
    const struct {
        const char* name;
        int status;  // 0: the route's own reply
        const char* body;
        bool drop;
        const char* why;
    } cases[] = {
        {"the list", 0, "", false, ""},
        {"an error status", 503, "Service Unavailable", false, "o servidor respondeu com o status HTTP 503"},
        {"no JSON", 200, "<html>ok</html>", false, "a resposta do servidor não pôde ser lida"},
        {"an envelope without its members", 200, "{}", false, "a resposta do servidor não pôde ser lida"},
        {"nothing", 200, "", false, "o servidor não enviou resposta"},
        {"a refusal", 200, R"({"success":false,"code":200,"message":"negado"})", false, "o servidor recusou a consulta"},
        {"a dropped connection", 0, "", true, "a conexão com o servidor falhou ou foi interrompida"},
    };
    TDB& db = *moduleState().db;
    // The plain case comes first, so its request goes out before this loop has registered any
    // fault. Its empty reason stands for a reply the screen can take.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A dropped connection has status 0 too, hence the second condition. With status 0 and no
        // drop nothing is registered, and the route answers for itself.
        if (c.status != 0 || c.drop) {
            sandbox::BackendFault f;
            f.route = "%/salers/%";
            f.status = c.status;
            f.body = c.body;
            f.dropConnection = c.drop;
            sandbox::addBackendFault(server->db(), f);
        }
        const JsonPtr reply = db.Get(FormatRoute(Routes::Salers, {QStringLiteral("lojademo")}));
        // toStdString gives UTF-8, so the accented sentences compare byte for byte with the
        // literals of the table.
        EXPECT_EQ(FailedRead(db, reply).toStdString(), c.why);
    }
    // No server where the client looks.
    TDB nowhere(QStringLiteral("http://127.0.0.1:1/korvane/v1/tavrune/index.php"), QStringLiteral("admin"),
                QStringLiteral("x"), QStringLiteral("Korvane"));
    // Here the connection cannot even be opened, which has a sentence of its own, apart from the
    // one for a connection dropped later. The Get is an argument, so it has ended before
    // FailedRead starts.
    EXPECT_EQ(FailedRead(nowhere, nowhere.Get(FormatRoute(Routes::ViewIssuer, {QStringLiteral("lojademo")}))).toStdString(),
              "não foi possível conectar ao servidor");
}

}  // namespace
