/*
 * Drives the sale screen by keystrokes against servers running in the same process, then reads
 * their database to see what reached them. SetUp builds the module state on a sandbox of its own
 * or, in a child process, on the parent's servers; TearDown puts the process-wide state back. A
 * test calls open before the keyboard helpers, since they work on form. The log and table queries
 * go through sb, which only a run that owns its sandbox creates.
 */
#include "SaleFixture.h"

#include "app/backend/BackendSettings.h"
#include "app/plugin/module/ModuleState.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QtTest/QTest>

void SaleFixture::SetUp() {
    TempDirTest::SetUp();
    setCurrentClock(&clock);
    if (childOf().isEmpty()) {
        // The issue journal lives beside the host's ini.
        qputenv("PDV_DRIVE_C", path(QStringLiteral("C")).toUtf8());
        sb = std::make_unique<sandbox::InProcessSandbox>(path(QStringLiteral("data")).toStdString(), true,
                                                         "2026-03-10T12:00:00");
        startModule(QString::fromStdString(sb->address()), sb->dfePort());
    } else {
        // A child of a parent test: its servers and folders are the parent's.
        const QStringList parent = childOf().split(u' ');
        // The variable holds backend URL, DFe host and port, split at spaces: "B H 9000" gives
        // backendUrl B, hostDFe H and port 9000.
        startModule(parent.value(1), parent.value(2).toInt(), parent.value(0));
    }
    setProcessImageDirForTests(path(QStringLiteral("bin")));
    PrintDANFE = nullptr;
    PrintTEFVouchers = nullptr;
}

// Empty when the variable is unset, which means this process owns its servers. It is read afresh
// on each call, so it must not change between SetUp and TearDown.
QString SaleFixture::childOf() { return qEnvironmentVariable("PDV_SALE_CHILD_OF"); }

void SaleFixture::startModule(const QString& hostDFe, int port, const QString& backendUrl) {
    ResetModuleStateForTests();
    ModuleState& m = moduleState();
    m.tenant = QStringLiteral("lojademo");
    m.hostDFe = hostDFe;
    m.port = port;
    m.tef = QStringLiteral("NÃO INTEGRADO");
    m.hostUser = QStringLiteral("CAIXA");
    // An empty backendUrl falls back to the sandbox, so sb must exist by then.
    m.db = std::make_unique<TDB>(backendUrl.isEmpty() ? QString::fromStdString(sb->backendUrl()) : backendUrl,
                                 QStringLiteral("admin"), QString::fromLatin1(sandbox::kDefaultPassword),
                                 QStringLiteral("Korvane"));
    m.resultSet = std::make_unique<TResultSet>();
}

void SaleFixture::TearDown() {
    // The screen goes first, while the module state and the servers it was built on still exist.
    if (form) {
        prompter.verify();
        delete form.data();
    }
    PrintDANFE = danfePrinter;
    PrintTEFVouchers = voucherPrinter;
    DFeTimeouts() = TDFeTimeouts();
    ResetModuleStateForTests();
    setProcessImageDirForTests(QString());
    sb.reset();
    setCurrentClock(nullptr);
    if (childOf().isEmpty()) qunsetenv("PDV_DRIVE_C");
}

sandbox::Json SaleFixture::issuerRow() {
    // A child has no sandbox to query, so the parent passes the row as JSON text.
    if (!childOf().isEmpty()) return sandbox::Json::parse(qEnvironmentVariable("PDV_SALE_CHILD_ISSUER").toStdString());
    return query("SELECT * FROM issuer WHERE id = 1").at(0);
}

TDFeIssuer SaleFixture::issuer() {
    TDFeIssuer issuer;
    issuer.ID = 1;
    const auto row = issuerRow();
    issuer.CorporateCode = QString::fromStdString(row["corporateCode"].get<std::string>());
    issuer.IE = QString::fromStdString(row["ie"].get<std::string>());
    issuer.Name = QString::fromStdString(row["name"].get<std::string>());
    issuer.State = QString::fromStdString(row["state"].get<std::string>());
    issuer.CodeCity = row["codeCity"].get<int>();
    issuer.CRT = row["crt"].get<int>();
    return issuer;
}

TformPDV& SaleFixture::open() {
    form = new TformPDV(issuer());
    // Closing the screen must not delete it: tests may still inspect it, and TearDown deletes it.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->resize(1024, 700);
    form->show();
    QApplication::setActiveWindow(form);
    EXPECT_TRUE(QTest::qWaitForWindowActive(form));
    return *form;
}

namespace {
// A modal dialog that closed may leave no window active offscreen: the keys go to the screen.
QWidget* target(TformPDV* form) {
    // With a dialog open this is the dialog's widget, so type and key reach whatever has the
    // focus.
    if (QWidget* w = QApplication::focusWidget()) return w;
    QApplication::setActiveWindow(form);
    return form->focusWidget() ? form->focusWidget() : form;
}
}  // namespace

void SaleFixture::type(const QString& text) { QTest::keyClicks(target(form), text); }

void SaleFixture::key(int k) { QTest::keyClick(target(form), Qt::Key(k)); }

void SaleFixture::enterIn(QWidget* w, const QString& text) {
    if (!QApplication::activeWindow()) QApplication::setActiveWindow(form);
    w->setFocus();  // an edit selects its text: what is typed replaces it
    QTest::keyClicks(w, text);
    QTest::keyClick(w, Qt::Key_Return);
}

// sell("789", "2", "") types 789 and Return, 2 and Return, then two bare Returns: an empty
// quantity or price leaves what the screen proposes. A failed ASSERT leaves only this helper; the
// calling test goes on.
void SaleFixture::sell(const QString& code, const QString& quantity, const QString& price) {
    enterIn(form->eCodigo, code);
    ASSERT_EQ(QApplication::focusWidget(), form->eQuantidade) << code.toStdString();
    if (!quantity.isEmpty()) type(quantity);
    key(Qt::Key_Return);
    if (!price.isEmpty()) type(price);
    key(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), form->eTotalItem);
    key(Qt::Key_Return);
}

void SaleFixture::closeWithoutIdentifying() {
    // Queued before the key, because keyClick handles F3 before it returns.
    prompter.expectQuestion("Deseja identificar o vendedor?", false)
        .expectQuestion("Deseja identificar o Cliente?", false);
    key(Qt::Key_F3);
}

void SaleFixture::payCash(const QString& amount) {
    form->ePagamento->setFocus();
    // Chosen by position, so reordering the list changes how this pays.
    form->ePagamento->setCurrentIndex(0);
    key(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), form->eValor);
    type(amount);
    key(Qt::Key_Return);
}

std::vector<sandbox::Json> SaleFixture::query(const std::string& sql, const std::vector<sandbox::Json>& params) {
    return sb->db().query(sql, params);
}

int SaleFixture::requests(const std::string& routeLike, const std::string& verb) {
    // routeLike is a LIKE pattern: "/x/%" counts "/x/7" but not "/x". Without a wildcard the whole
    // route must match.
    return int(query("SELECT count(*) AS n FROM request_log WHERE server = 'backend' AND verb = ? AND route LIKE ?",
                     {verb, routeLike})[0]["n"].get<long long>());
}

sandbox::Json SaleFixture::lastJobParam(const std::string& proc) {
    for (const auto& row : query("SELECT body FROM request_log WHERE server = 'dfe' ORDER BY id DESC")) {
        // With exceptions off, a body that isn't JSON yields a discarded value, which fails
        // is_object and is skipped. Rows come newest first, so the first match is the last job.
        const auto job = sandbox::Json::parse(row["body"].get<std::string>(), nullptr, false);
        if (job.is_object() && job["module"]["proc"] == proc)
            return sandbox::Json::parse(job["module"]["param"].get<std::string>());
    }
    ADD_FAILURE() << "no job " << proc;
    return {};
}

