/*
 * Runs each dialog test against a live sandbox server holding demo data, with the module state
 * pointed at it. Key and mouse events drive the dialog, its requests reach the server through the
 * module's database object, and the test reads the outcome back by SQL from the server's tables,
 * the request log included. SetUp must finish before a dialog is used, since the module state gets
 * its connection there.
 */
#include "DialogTest.h"

#include "app/plugin/module/ModuleState.h"
#include "sandbox/TestPeer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTimer>
#include <QtTest/QTest>

void DialogTest::SetUp() {
    TempDirTest::SetUp();
    setCurrentClock(&clock);
    // The server is built inside the callback because its address is known only there; the address
    // returned then goes into the module's base URL.
    const std::string address = sandbox::onLoopbackAddress([this](const std::string& a) {
        sandbox::ServerOptions o;
        o.backendAddress = a;
        o.dataDir = path(QStringLiteral("data")).toStdString();
        o.seedDemo = true;
        o.now = "2026-03-10T12:00:00";
        server = std::make_unique<sandbox::Server>(o);
        server->start();
    });
    // The module's state as the configuration leaves it for the demo store.
    ModuleState& m = moduleState();
    m.tenant = QStringLiteral("lojademo");
    m.db = std::make_unique<TDB>(QString::fromStdString(sandbox::backendBaseUrl(address)), QStringLiteral("admin"),
                                 QString::fromLatin1(sandbox::kDefaultPassword), QStringLiteral("Korvane"));
    m.resultSet = std::make_unique<TResultSet>();
}

void DialogTest::TearDown() {
    // The module's connection goes before the server it points at, and the clock last.
    ResetModuleStateForTests();
    server.reset();
    setCurrentClock(nullptr);
}

std::vector<sandbox::Json> DialogTest::query(const std::string& sql, const std::vector<sandbox::Json>& params) {
    return server->db().query(sql, params);
}

const QString DialogTest::kBeyondTheLimit =
    QStringLiteral("A resposta do servidor passou do limite de 1 MB e a lista não foi carregada.");

void DialogTest::replyBeyondTheLimit(const std::string& route) {
    moduleState().db->ReplyLimit = qint64(1) << 20;
    sandbox::BackendFault f;
    f.route = route;
    f.status = 200;
    f.contentType = "application/json";
    // Valid JSON reporting success, so only its size can make it fail: 3 << 19 is 1,572,864 bytes
    // of padding against a limit of 1 << 20, or 1,048,576.
    f.body = R"({"success":true,"code":200,"count":0,"data":[],"padding":")" + std::string(3 << 19, 'x') + "\"}";
    sandbox::addBackendFault(server->db(), f);
}

int DialogTest::requestCount() {
    return int(query("SELECT count(*) AS n FROM request_log")[0]["n"].get<long long>());
}

std::string DialogTest::customerCreationBody() {
    const auto post = query("SELECT route, body FROM request_log WHERE verb = 'POST'");
    // ASSERT_EQ cannot be used in a function that returns a value.
    if (post.size() != 1u) {
        ADD_FAILURE() << post.size() << " creations sent";
        return {};
    }
    EXPECT_EQ(post[0]["route"], "/system/1007/lojademo/customernfce");
    const std::string body = post[0]["body"];
    EXPECT_EQ(body.find("\"iD\""), std::string::npos) << body;
    EXPECT_NE(body.find("\"message\":\"Gravando Novo Cliente\""), std::string::npos) << body;
    return body;
}

int DialogTest::execWith(QDialog& dialog, const std::function<void()>& script) {
    // Queued before exec() blocks, and run by exec()'s own event loop. A dialog that never becomes
    // active still gets its script, which may close it.
    QTimer::singleShot(0, &dialog, [&dialog, script] {
        if (!QTest::qWaitForWindowActive(&dialog)) ADD_FAILURE() << "the dialog did not become active";
        script();
        if (dialog.isVisible()) {
            ADD_FAILURE() << "the script left the dialog open";
            // Without this exec() would not return and the test would hang.
            dialog.reject();
        }
    });
    return dialog.exec();
}

void DialogTest::clickRow(QAbstractItemView* view, int row) {
    // visualRect is in viewport coordinates, so the click goes to the viewport, not the view.
    const QRect r = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
}

void DialogTest::doubleClickRow(QAbstractItemView* view, int row) {
    const QRect r = view->visualRect(view->model()->index(row, 0));
    // What a real double click delivers: press, release, double click, release.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, r.center());
}
