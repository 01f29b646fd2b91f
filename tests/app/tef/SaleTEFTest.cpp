// A whole sale on the sale screen paid by card through the process's TEF adapter, with the
// simulated payment manager stepping from a timer: it only answers while the adapter lets the
// screen's event loop run during the component's waits.
#include "tests/app/screens/SaleFixture.h"

#include "app/plugin/module/ModuleState.h"
#include "app/tef/HandleTEF.h"
#include "platform/memtable/MemTable.h"
#include "sandbox/Database.h"
#include "tests/tef/core/SimuladorGP.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {
const int kCredit = 1;
const int kMastercard = 1;
}  // namespace

// Simulator and sale screen share one thread and meet only through the request, response and
// status files under the test's own C directory. The timer is declared before the simulator, so
// the simulator is destroyed first; that is why TearDown has to stop the timer.
class SaleTEFTest : public SaleFixture {
protected:
    void SetUp() override {
        SaleFixture::SetUp();
        // Must name the same directory whose TEF_DIAL paths the simulator receives below, or
        // requests and answers would never meet.
        qputenv("PDV_DRIVE_C", path("C").toLocal8Bit());
        QDir().mkpath(path("C/TEF_DIAL/req"));
        QDir().mkpath(path("C/TEF_DIAL/resp"));
        QDir().mkpath(path("bin/TEF"));
        sandbox::Json tef = {{"enterprise", "lojademo"}, {"gP", "gpTefDial"}, {"gPAuto", false},
                             {"multiCards", false},      {"waitSleep", 100},    {"sTS", 7}};
        sb->db().setSetting("jobs_config", sandbox::Json{{"tEF", sandbox::Json::array({tef})}}.dump());
        sim = std::make_unique<SimuladorGP>(path("C/TEF_DIAL/req/intpos.001"), path("C/TEF_DIAL/resp/intpos.001"),
                                            path("C/TEF_DIAL/resp/intpos.sts"));
        // An interval of zero makes the simulator take a step on each pass of the event loop.
        QObject::connect(&manager, &QTimer::timeout, [this] { sim->passo(); });
        manager.start(0);

        moduleState().tef = "INTEGRADO";
        // The factory has to be registered before CreateTefAdapter runs, and the settings are
        // already stored by then.
        SetTefAdapterFactory(&CreateHandleTEF);
        moduleState().tefAdapter = CreateTefAdapter();
    }
    void TearDown() override {
        manager.stop();
        // The factory and the environment variable belong to the process, so both are reset to
        // keep them from reaching the next test.
        SetTefAdapterFactory(nullptr);
        SaleFixture::TearDown();
        qunsetenv("PDV_DRIVE_C");
    }
    // Headers of the requests received so far, in order; the list is never cleared, so counts
    // taken from it accumulate over a test.
    QStringList headers() {
        QStringList h;
        for (const auto& p : sim->pedidos) h << p.at("000-000");
        return h;
    }
    // Return moves the focus from payment type to card brand to amount, and a failed focus check
    // leaves only this helper, not the calling test.
    void pay(const QString& amount) {
        form->ePagamento->setFocus();
        form->ePagamento->setCurrentIndex(kCredit);
        key(Qt::Key_Return);
        ASSERT_EQ(QApplication::focusWidget(), form->eBandeira);
        form->eBandeira->setCurrentIndex(kMastercard);
        key(Qt::Key_Return);
        ASSERT_EQ(QApplication::focusWidget(), form->eValor);
        // Selected so that the typed amount replaces whatever the field already holds.
        form->eValor->selectAll();
        type(amount);
        key(Qt::Key_Return);
    }

    QTimer manager;
    std::unique_ptr<SimuladorGP> sim;
};

TEST_F(SaleTEFTest, IntegratedCardPaymentIsFinalBeforeTheNFCeIsIssued) {
    bool approve = false;
    // Captures the flag by reference, so setting it later changes the next answer without a new
    // script.
    sim->setRoteiro([&](const SimuladorGP::Resposta& p) {
        if (approve) return SimuladorGP::aprovada(p, "7001");
        return SimuladorGP::Resposta{{"000-000", p.at("000-000")}, {"001-000", p.at("001-000")}, {"009-000", "FF"},
                                     {"030-000", "TRANSACAO NEGADA"}, {"999-999", "0"}};
    });
    open();
    EXPECT_TRUE(form->mnTEFAdm->isEnabled());
    EXPECT_TRUE(headers().contains("ATV"));

    sell("1001", "2", "25,00");
    closeWithoutIdentifying();
    prompter.verify();
    ASSERT_DOUBLE_EQ(form->AmountDue(), 50.0);

    // Registered before paying, since the refusal is shown while pay is still running.
    prompter.expect(ui::PromptKind::Information, "TRANSACAO NEGADA");
    pay("50");
    prompter.verify();
    EXPECT_EQ(form->tbPagamentos->recordCount(), 0);
    EXPECT_FALSE(form->NFCeIssued());

    approve = true;
    pay("50");
    EXPECT_TRUE(form->NFCeIssued());
    // The 7001 given to the simulated approval must come out in the job's payment, here the first
    // entry because the refused card left no record.
    const auto card = lastJobParam("CreateNFCe")["payment"][0];
    EXPECT_EQ(card["int"], "tiPagIntegrado");
    EXPECT_EQ(card["aut"], "7001");
    // Confirmed to the manager at once: nothing pending, nothing to undo at the next start.
    EXPECT_EQ(headers().count("CNF"), 1);
    EXPECT_EQ(headers().count("NCN"), 0);
    EXPECT_TRUE(QDir(path("bin/TEF")).entryList({"*.tef"}, QDir::Files).isEmpty());

    // After the sale, the administrative function's voucher prints and is confirmed.
    form->btClose->click();
    form->mnTEFAdm->trigger();
    EXPECT_EQ(headers().count("ADM"), 1);
    // One from the sale plus one from the voucher.
    EXPECT_EQ(headers().count("CNF"), 2);
    EXPECT_EQ(headers().count("NCN"), 0);

    form->close();
    EXPECT_EQ(form->eDisplay->text(), "Finalizado");
}
