/*
 * Opens the plugin's main window through RunCallProc against a live sandbox backend and checks
 * what it loads. The settings file in the temporary directory leads the module to the sandbox, and
 * the sandbox's request log shows which routes were called and in what order. A fixed clock
 * decides the dates of the document list.
 */
#include "app/plugin/module/ModuleState.h"
#include "app/screens/CallProc.h"
#include "app/screens/TFormPrincipal.h"
#include "platform/DateTime.h"
#include "platform/ui/TestPrompter.h"
#include "sandbox/TestPeer.h"
#include "tests/support/TempDir.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <gtest/gtest.h>

namespace {
class CallProcBackendTest : public testsupport::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        sb = std::make_unique<sandbox::InProcessSandbox>(path("data").toStdString());
        // The settings name neither user nor realm, so this digest has to be built from the
        // module's defaults for them, together with the sandbox's password.
        const QByteArray ha1 = QCryptographicHash::hash(
            QByteArray("admin:Korvane:") + sandbox::kDefaultPassword, QCryptographicHash::Md5).toHex();
        writeFile("C/Qarvo/Bin/Qarvo.ini", "[General]\r\nHost=" + QByteArray::fromStdString(sb->address()) +
                                              "\r\nStoreDefault=LojaDemo\r\nBackendHA1=" + ha1 + "\r\n");
        // The variable stands in for drive C and must be set before the module looks for its
        // settings. The reset matters as much: the backend client is made once and kept, so one
        // left from another test would still point at that test's host.
        qputenv("PDV_DRIVE_C", path("C").toUtf8());
        ResetModuleStateForTests();
        setCurrentClock(&clock);
        host.resize(800, 600);
        host.show();
    }
    void TearDown() override {
        // The window is deleted while the host, the clock and the sandbox still exist, since they
        // are members and go later.
        if (moduleState().mainWindow) delete moduleState().mainWindow.data();
        qunsetenv("PDV_DRIVE_C");
    }
    TFormPrincipal* form() { return qobject_cast<TFormPrincipal*>(moduleState().mainWindow.data()); }
    std::vector<std::string> routes() {
        std::vector<std::string> r;
        // Ordering by id gives the requests as they were logged, which lets a test compare the
        // whole sequence.
        for (const auto& row : sb->db().query("SELECT route FROM request_log WHERE server = 'backend' ORDER BY id"))
            r.push_back(row["route"].get<std::string>());
        return r;
    }

    FakeClock clock{EncodeDateTime(2026, 5, 20, 9, 30, 0, 0)};
    std::unique_ptr<sandbox::InProcessSandbox> sb;
    ui::TestPrompter prompter;
    QWidget host;
};
}

TEST_F(CallProcBackendTest, LoadsIssuersSalespeopleAndTodaysList) {
    RunCallProc("Clientes", &host, 1, "caixa");
    TFormPrincipal* f = form();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    ASSERT_EQ(f->eEmitente->count(), 2);
    EXPECT_EQ(f->eEmitente->currentIndex(), 0);
    // The combo box carries the issuer record as an untyped pointer, so the cast must name the
    // type that the form stored there.
    auto* issuer = static_cast<TDFeIssuer*>(f->eEmitente->currentData().value<void*>());
    ASSERT_NE(issuer, nullptr);
    EXPECT_EQ(issuer->ID, 1);
    EXPECT_EQ(issuer->CorporateCode, "12345678000195");
    EXPECT_EQ(issuer->CodeCity, 3550308);
    EXPECT_EQ(issuer->State, "SP");
    EXPECT_EQ(f->eEmitente->currentText(), issuer->Name);

    ASSERT_EQ(f->eVendedor->count(), 4);  // TODOS and the salespeople who sell
    EXPECT_EQ(f->eVendedor->currentText(), "TODOS");
    EXPECT_EQ(f->eVendedor->itemText(1), "ANA");
    EXPECT_EQ(static_cast<TSaler*>(f->eVendedor->itemData(1).value<void*>())->SocialCode, "14725836982");

    // Issuers, salespeople and documents are each asked for once and in this order. Both ends of
    // the date range are the clock's day.
    EXPECT_EQ(routes(), std::vector<std::string>({"/system/1000/lojademo/viewissuer",
                                                   "/system/1004/lojademo/salers/storySaler/equals/S",
                                                   "/system/1005/lojademo/viewnfce/date/between/2026-05-20/2026-05-20"}));
}

TEST_F(CallProcBackendTest, AFailureOnTheWayIsShownAndTheWindowStays) {
    // The answer counts as a success but its record has no id, so the failure comes from reading
    // the record and not from the connection.
    sb->db().exec("INSERT INTO backend_fault (verb, route, status, body, contentType) VALUES (?, ?, ?, ?, ?)",
                  {"GET", "%/viewissuer", 200,
                   R"({"success":true,"code":200,"count":1,"datatype":"viewissuer","data":[{"name":"SEM ID"}]})",
                   "application/json"});
    prompter.expect(ui::PromptKind::Information, "Value 'id' not found");
    RunCallProc("Clientes", &host, 1, "caixa");
    ASSERT_NE(form(), nullptr);
    // The window stays inside the host even though its loading was cut short.
    EXPECT_EQ(form()->parentWidget(), &host);
    EXPECT_EQ(routes().size(), 1u);  // nothing after the failing step
}
