// The TEF adapter with the sandbox's DFe service handing out the TEF settings and the
// simulated payment manager answering through the TEF_DIAL exchange folders. The manager takes
// one step whenever the component waits, which the adapter reports as "Aguardar Resposta...".
#include "app/screens/IssueJournal.h"
#include "app/tef/HandleTEF.h"
#include "tef/core/TefFiles.h"
#include "tef/clients/TulkTEFDBanese.h"
#include "tef/clients/TulkTEFDCliSiTef.h"
#include "tef/clients/TulkTEFDTicketCar.h"
#include "platform/DateTime.h"
#include "platform/Paths.h"
#include "platform/ui/TestPrompter.h"
#include "sandbox/Database.h"
#include "sandbox/TestPeer.h"
#include "tests/support/TempDir.h"
#include "tests/tef/core/SimuladorGP.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QWidget>
#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

const QString kTenant = QStringLiteral("lojademo");

// The settings are an array under "tEF", one entry for each tenant; an empty object in its place
// is how a test leaves the tenant without settings.
sandbox::Json tefConfig(const sandbox::Json& tef) {
    sandbox::Json config = sandbox::Json::object();
    config["tEF"] = sandbox::Json::array({tef});
    return config;
}

// The entry's name differs from kTenant in case, and it is still the one found for that tenant.
// The sleep of 100 and the 7 are looked for again in the component after a preparation, so a
// change here must be made there too.
sandbox::Json dialSettings() {
    return {{"enterprise", "LOJADEMO"}, {"gP", "gpTefDial"}, {"gPAuto", false},
            {"multiCards", true},       {"waitSleep", 100},    {"sTS", 7}};
}

// An approval in three installments.
SimuladorGP::Resposta parcelada(const SimuladorGP::Resposta& pedido, const QString& nsu, const QString& rede) {
    // Starts from the simulator's plain approval, which already echoes the request, and lays the
    // network and the installments over it.
    SimuladorGP::Resposta r = SimuladorGP::aprovada(pedido, nsu);
    r["010-000"] = rede;
    // This count comes back as Parcela in the payment tests. It has to agree with the loop below,
    // which adds one group of 019, 020 and 021 fields for each installment.
    r["018-000"] = "3";
    for (int p = 1; p <= 3; ++p) {
        // The installment number is padded to three digits, so p = 2 fills 019-002, 020-002 and
        // 021-002.
        const QString k = QStringLiteral("-%1").arg(p, 3, 10, QLatin1Char('0'));
        r["019" + k] = QStringLiteral("1%1012027").arg(p);
        r["020" + k] = "1000";
        r["021" + k] = nsu;
    }
    return r;
}

}  // namespace

// Joins a real adapter to an in-process service and a simulated manager, with every folder below
// the test's temporary directory. Nothing runs in parallel with the manager: a payment blocks in
// the adapter's wait, the wait calls OnResponse, and that call moves the simulator on until the
// answer is there.
class HandleTEFTest : public testsupport::TempDirTest {
protected:
    // The drive, the program's folder and the clock are process-wide, so they are set before the
    // adapter exists and taken back in TearDown. No preparation happens here, since several tests
    // need an adapter that has not been started or other settings first.
    void SetUp() override {
        TempDirTest::SetUp();
        qputenv("PDV_DRIVE_C", path("C").toLocal8Bit());
        // The exchange folders have to exist before a preparation: without them the manager does
        // not start, which one test brings about by removing them.
        QDir().mkpath(path("C/TEF_DIAL/req"));
        QDir().mkpath(path("C/TEF_DIAL/resp"));
        // The component keeps the backups of unconfirmed transactions here, and backups() lists
        // them.
        QDir().mkpath(path("bin/TEF"));
        setProcessImageDirForTests(path("bin") + "/");
        sb = std::make_unique<sandbox::InProcessSandbox>(path("sb").toStdString());
        setJobs(tefConfig(dialSettings()));
        // With the fake clock the waits cost no real time, and tests can measure them exactly.
        setCurrentClock(&clock);
        sim = std::make_unique<SimuladorGP>(path("C/TEF_DIAL/req/intpos.001"), path("C/TEF_DIAL/resp/intpos.001"),
                                            path("C/TEF_DIAL/resp/intpos.sts"));
        int nsu = 100;
        // The script owns its counter, which moves once per answer it is asked for. The first
        // payment gets 101 and CIELO as an odd number, the second 102 and REDE; the start and the
        // confirmation between them use up no number.
        sim->setRoteiro([nsu](const SimuladorGP::Resposta& p) mutable {
            ++nsu;
            return parcelada(p, QString::number(nsu), nsu % 2 ? "CIELO" : "REDE");
        });

        tef = std::make_unique<THandleTEF>();
        tef->ServiceHost = QString::fromStdString(sb->address());
        tef->ServicePort = sb->dfePort();
        // A test that replaces this callback also takes the simulator's step away. It must call
        // passo itself if the manager is to go on, or leave it out to have a silent one.
        tef->OnResponse = [this](TEFAdapter& sender, const QString& text) {
            EXPECT_EQ(&sender, tef.get());
            responses << text;
            if (text.startsWith(QLatin1String("Aguardar Resposta"))) sim->passo();
        };
        tef->OnMessageOp = [this](TEFAdapter&, const QString& text) { operatorTexts << text; };
        tef->OnMessageCli = [this](TEFAdapter&, const QString& text) { customerTexts << text; };
    }
    // The adapter goes first, while the clock, the folders and the drive it was built on are still
    // in place. Each global is then reset, so that the next test does not inherit a pointer to
    // this fixture's clock or a path that is gone.
    void TearDown() override {
        tef.reset();
        setCurrentClock(nullptr);
        setProcessImageDirForTests(QString());
        qunsetenv("PDV_DRIVE_C");
    }

    void setJobs(const sandbox::Json& jobs) { sb->db().setSetting("jobs_config", jobs.dump()); }
    // An empty list means that no transaction is left for a later start to settle.
    QStringList backups() { return QDir(path("bin/TEF")).entryList({"*.tef"}, QDir::Files); }
    // The commands in the order the manager received them, which lets a test ask what came last or
    // how often one was sent.
    QStringList headers() {
        QStringList h;
        for (const auto& p : sim->pedidos) h << p.at("000-000");
        return h;
    }
    // The message is compared as well as the throw, because a payment can also fail for reasons
    // that have nothing to do with a missing initialisation.
    void expectPaymentRefused() {
        TAutorization a;
        try {
            tef->Payment(kTenant, "03", a, "1", 5);
            ADD_FAILURE() << "paid without an initialised manager";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), "TEF não inicializado.");
        }
    }
    // How many of one Esc the operator presses reach a screen.
    static int escsQueChegamATela() {
        // The count is 1 when keys pass freely and 0 when something installed on the application
        // still swallows Esc, since application filters run before those of the widget. That is
        // how the tests find out whether a finished wait has let go of the keyboard.
        QWidget screen;
        int escs = 0;
        struct Teclas : QObject {
            int& n;
            explicit Teclas(int& c) : n(c) {}
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) ++n;
                // The filter just counts; returning false lets the key travel on to the widget.
                return false;
            }
        } teclas(escs);
        screen.installEventFilter(&teclas);
        // The event queue takes ownership and deletes the event, so it has to come from the heap.
        QCoreApplication::postEvent(&screen, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        QCoreApplication::processEvents();
        return escs;
    }
    // Works on a copy without the wait texts, whose number depends on how many polls a test
    // happens to need. What remains can be compared as an exact list.
    QStringList statusTexts() {
        QStringList s = responses;
        s.removeIf([](const QString& t) { return t.startsWith(QLatin1String("Aguardar Resposta")); });
        return s;
    }

    // Declared first and therefore destroyed last, so the clock outlives the sandbox, the
    // simulator and the adapter.
    FakeClock clock{EncodeDateTime(2026, 12, 29, 10, 0, 0, 0)};
    std::unique_ptr<sandbox::InProcessSandbox> sb;
    std::unique_ptr<SimuladorGP> sim;
    std::unique_ptr<THandleTEF> tef;
    ui::TestPrompter prompter;
    QStringList responses, operatorTexts, customerTexts;
    // Filled by a script while a payment is under way and compared once the payment has returned.
    QString seen;
};

TEST_F(HandleTEFTest, PreparationReadsTheTenantsSettingsAndStartsTheManager) {
    tef->PrepareTEFConp(kTenant);
    EXPECT_EQ(statusTexts(), (QStringList{"Inicializar", "Gerenciador Padrão Ativado"}));
    // Tag is 1 once a manager is initialised and 0 before that, after EndTEF and after a
    // preparation that failed.
    EXPECT_EQ(tef->Tag(), 1);
    // -1 stands for no approved payment since the preparation; the first approval makes it 0, the
    // second 1.
    EXPECT_EQ(tef->IndiceTransacaoTef(), -1);
    ASSERT_TRUE(tef->Jobs());
    EXPECT_EQ(tef->Jobs()->GetTEF(kTenant).GP, "gpTefDial");
    TTulkTEFD& c = tef->CompTEF();
    EXPECT_FALSE(c.AutoFinalizarCupom());
    EXPECT_TRUE(c.CHQEmGerencial);
    EXPECT_FALSE(c.AutoAtivarGP);
    EXPECT_TRUE(c.MultiplosCartoes());
    EXPECT_EQ(c.EsperaSleep(), 100);
    EXPECT_EQ(c.EsperaSTS(), 7);
    EXPECT_TRUE(headers().contains("ATV"));
    EXPECT_GT(clock.sleptMsec(), 0);  // the polls waited on the fake clock only
}

// No preparation runs here, so these clients have to be there from the adapter's construction. The
// cast fails for a missing client as well as for one of another class.
TEST_F(HandleTEFTest, TheComponentCarriesTheLibraryAndCommandFileClients) {
    TTulkTEFD& c = tef->CompTEF();
    EXPECT_NE(dynamic_cast<TTulkTEFDCliSiTef*>(c.Cliente(gpCliSiTef)), nullptr);
    EXPECT_NE(dynamic_cast<TTulkTEFDBanese*>(c.Cliente(gpBanese)), nullptr);
    EXPECT_NE(dynamic_cast<TTulkTEFDTicketCar*>(c.Cliente(gpTicketCar)), nullptr);
}

TEST_F(HandleTEFTest, ApprovedPaymentsAreConfirmedAtOnceEachWithItsOwnTransaction) {
    tef->PrepareTEFConp(kTenant);
    TAutorization first, second;
    tef->Payment(kTenant, "03", first, "121", 25.5);
    EXPECT_TRUE(first.Success);
    EXPECT_EQ(first.Code, "101");
    EXPECT_EQ(first.Rede, "CIELO");
    EXPECT_EQ(first.Parcela, 3);
    EXPECT_TRUE(first.CorporateCode.isEmpty());
    EXPECT_TRUE(first.Via1.isEmpty());
    // The amount is written with two decimals and the regional comma, so 25.5 appears as 25,50.
    EXPECT_TRUE(statusTexts().contains("Pagamento [Cartao:25,50][NSU:101][Rede:CIELO]"));
    // Confirmed to the manager before the NFC-e exists: nothing left to undo.
    EXPECT_EQ(headers().last(), "CNF");
    EXPECT_EQ(sim->pedidos.last().at("012-000"), "101");
    EXPECT_TRUE(backups().isEmpty());
    // The answer file must be gone too, or the next request could find an old answer waiting.
    EXPECT_FALSE(QFile::exists(path("C/TEF_DIAL/resp/intpos.001")));
    EXPECT_EQ(tef->CompTEF().RespostasPendentes().Count(), 0);

    tef->Payment(kTenant, "03", second, "121", 1234.5);
    EXPECT_TRUE(second.Success);
    EXPECT_EQ(second.Code, "102");
    EXPECT_EQ(second.Rede, "REDE");
    EXPECT_TRUE(statusTexts().contains("Pagamento [Cartao:1.234,50][NSU:102][Rede:REDE]"));
    // The index counts from zero and grows with each approval, so the second card of the sale has
    // 1.
    EXPECT_EQ(tef->IndiceTransacaoTef(), 1);
    EXPECT_EQ(headers().count("CNF"), 2);
    EXPECT_EQ(headers().count("NCN"), 0);

    // The last command by now is a confirmation, so the payment request is searched for from the
    // end.
    const SimuladorGP::Resposta crt = sim->pedidos[headers().lastIndexOf("CRT")];
    EXPECT_EQ(crt.at("002-000"), "121");
    // The amount travels in cents without a separator: 1234.5 becomes 123450.
    EXPECT_EQ(crt.at("003-000"), "123450");

    // A new sale's preparation starts counting again.
    tef->PrepareTEFConp(kTenant);
    EXPECT_EQ(tef->IndiceTransacaoTef(), -1);
}

TEST_F(HandleTEFTest, DeclinedPaymentReportsItAndFillsNothing) {
    // A status in 009-000 other than zero makes this a refusal, and the text in 030-000 is what
    // the operator gets in a box.
    sim->setRoteiro([](const SimuladorGP::Resposta& p) {
        return SimuladorGP::Resposta{{"000-000", p.at("000-000")}, {"001-000", p.at("001-000")}, {"009-000", "FF"},
                                     {"030-000", "TRANSACAO NEGADA"}, {"999-999", "0"}};
    });
    tef->PrepareTEFConp(kTenant);
    prompter.expect(ui::PromptKind::Information, "TRANSACAO NEGADA");
    TAutorization a;
    // A value left from an earlier use shows that Payment empties the record, instead of merely
    // not filling it.
    a.Code = "stale";
    tef->Payment(kTenant, "03", a, "7", 10);
    EXPECT_FALSE(a.Success);
    EXPECT_TRUE(a.Code.isEmpty());
    EXPECT_TRUE(a.Rede.isEmpty());
    EXPECT_EQ(a.Parcela, 0);
    EXPECT_EQ(statusTexts().last(), "Transação Negada");
    EXPECT_FALSE(headers().contains("CNF"));
    EXPECT_TRUE(backups().isEmpty());
    // A refused card does not count, so the index stays where the preparation put it.
    EXPECT_EQ(tef->IndiceTransacaoTef(), -1);
}

TEST_F(HandleTEFTest, AdministrationPreparesAgainAndRunsTheManagersFunction) {
    sim->setRoteiro([](const SimuladorGP::Resposta& p) { return SimuladorGP::aprovada(p, "900"); });
    // Called without a preparation of its own: the "Inicializar" among the texts shows that
    // Administration does one itself.
    tef->Administration(kTenant);
    EXPECT_TRUE(headers().contains("ADM"));
    EXPECT_EQ(statusTexts().first(), "Inicializar");
    EXPECT_EQ(statusTexts().last(), "Administrativo TEF");
}

TEST_F(HandleTEFTest, AdministrationAfterASalePrintsItsVoucher) {
    tef->PrepareTEFConp(kTenant);
    TAutorization a;
    tef->Payment(kTenant, "03", a, "1", 20);
    ASSERT_TRUE(a.Success);
    tef->SaleEnded();
    // Both records are emptied, so the vouchers and commands checked below can come only from the
    // administrative function and not from the sale's card.
    responses.clear();
    sim->pedidos.clear();
    tef->Administration(kTenant);
    // The voucher prints as a report and the manager's function is confirmed, not undone.
    EXPECT_EQ(statusTexts().filter(QStringLiteral("GERENCIAL:")).size(), 2);  // both copies
    EXPECT_TRUE(headers().contains("CNF"));
    EXPECT_FALSE(headers().contains("NCN"));
    EXPECT_EQ(statusTexts().last(), "Administrativo TEF");
    EXPECT_TRUE(backups().isEmpty());
}

TEST_F(HandleTEFTest, AdministrationStraightAfterACardPrintsItsVoucherAndConfirms) {
    // Right after an authorised card, and in an open sale after a declined one, with nothing
    // of the sale still to confirm.
    for (const bool aprovado : {true, false}) {
        SCOPED_TRACE(aprovado);
        tef->PrepareTEFConp(kTenant);
        int nsu = 300;
        // The script refers to this round's counter and flag, so it is good for this round only
        // and the next one installs its own.
        sim->setRoteiro([&](const SimuladorGP::Resposta& p) {
            // Only the card request is refused. The administrative request that follows goes on to
            // the approval, so both rounds expect the same two copies and one confirmation.
            if (p.at("000-000") == QLatin1String("CRT") && !aprovado)
                return SimuladorGP::Resposta{{"000-000", "CRT"}, {"001-000", p.at("001-000")}, {"009-000", "5"},
                                             {"999-999", "0"}};
            return SimuladorGP::aprovada(p, QString::number(++nsu));
        });
        TAutorization a;
        tef->Payment(kTenant, "03", a, "1", 20);
        ASSERT_EQ(a.Success, aprovado);
        responses.clear();
        sim->pedidos.clear();
        tef->Administration(kTenant);
        EXPECT_EQ(statusTexts().filter(QStringLiteral("GERENCIAL:")).size(), 2);
        EXPECT_TRUE(headers().contains("CNF"));
        EXPECT_FALSE(headers().contains("NCN"));
        EXPECT_TRUE(backups().isEmpty());
    }
}

TEST_F(HandleTEFTest, EscStopsAWaitFromItsFirstSecond) {
    tef->PrepareTEFConp(kTenant);
    // An empty answer keeps the manager silent, so without the key the wait would go on to its
    // limit.
    sim->setRoteiro([](const SimuladorGP::Resposta&) { return SimuladorGP::Resposta(); });  // never answers
    QWidget screen;
    const TDateTime start = Now();
    bool pressed = false;
    tef->OnResponse = [&](TEFAdapter&, const QString& text) {
        if (!text.startsWith(QLatin1String("Aguardar Resposta"))) return;
        EXPECT_EQ(text, THandleTEF::WaitText());  // the operator learns how to stop it
        sim->passo();
        // Date differences are in days, hence the factor 86400 to get seconds. The flag limits the
        // test to a single key, pressed after one second on the fake clock.
        if (!pressed && (Now() - start) * 86400.0 >= 1.0) {
            pressed = true;
            // Posting only queues the key. It is delivered when the adapter handles events inside
            // its wait, which is the path under test.
            QCoreApplication::postEvent(&screen, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        }
    };
    TAutorization a;
    EXPECT_THROW(tef->Payment(kTenant, "03", a, "1", 20), ETulkTEFDArquivo);
    const double took = (Now() - start) * 86400.0;
    EXPECT_GE(took, 1.0);
    // Less than a second may pass between the key and the end of the wait.
    EXPECT_LT(took, 2.0);
    EXPECT_FALSE(a.Success);
    EXPECT_TRUE(pressed);
    // The wait ended with an exception, and the keyboard has to be released on that way out as
    // well.
    EXPECT_EQ(escsQueChegamATela(), 1);
}

TEST_F(HandleTEFTest, EndDeinitialisesOnlyAnInitialisedManager) {
    // Ending an adapter that was never prepared does nothing and reports nothing. The second call
    // after a real end behaves the same, which is why "Finalizado" is counted once below.
    tef->EndTEF(kTenant);
    EXPECT_TRUE(responses.isEmpty());
    EXPECT_EQ(tef->Tag(), 0);

    tef->PrepareTEFConp(kTenant);
    tef->EndTEF(kTenant);
    EXPECT_EQ(statusTexts().last(), "Finalizado");
    EXPECT_EQ(tef->Tag(), 0);
    EXPECT_FALSE(tef->CompTEF().Inicializado(gpTefDial));
    tef->EndTEF(kTenant);
    EXPECT_EQ(statusTexts().count("Finalizado"), 1);

    expectPaymentRefused();
}

TEST_F(HandleTEFTest, PaymentBeforeAnyPreparationFails) {
    expectPaymentRefused();
    // The refusal comes before anything is written, so the manager sees no request at all.
    EXPECT_TRUE(sim->pedidos.isEmpty());
}

TEST_F(HandleTEFTest, SettingsTheComponentRefusesFailThePreparation) {
    struct Case {
        const char* name;
        sandbox::Json jobs;
        QString message;
    };
    sandbox::Json tooFast = dialSettings();
    // One case sits below the minimum of 10 on purpose. The tenant without settings meets the same
    // check, because an absent entry brings no usable sleep either.
    tooFast["waitSleep"] = 5;
    const std::vector<Case> cases = {
        {"tenant without TEF settings", sandbox::Json::object(), "Valor mínimo de EsperaSleep deve ser: 10"},
        {"sleep too short", tefConfig(tooFast), "Valor mínimo de EsperaSleep deve ser: 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setJobs(c.jobs);
        // A new adapter for each case keeps one failed preparation from affecting the next. It
        // needs the service's address copied, as only the fixture's adapter was given it.
        THandleTEF fresh;
        fresh.ServiceHost = tef->ServiceHost;
        fresh.ServicePort = tef->ServicePort;
        try {
            fresh.PrepareTEFConp(kTenant);
            ADD_FAILURE() << "prepared";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_EQ(fresh.Tag(), 0);
    }
    EXPECT_TRUE(sim->pedidos.isEmpty());
}

TEST_F(HandleTEFTest, AServiceReplyThatIsNoObjectFailsBeforeTheManagerIsTouched) {
    sandbox::addDfeFault(sb->db(), "Config", "notjson");
    EXPECT_THROW(tef->PrepareTEFConp(kTenant), Exception);
    EXPECT_EQ(tef->Tag(), 0);
    // Not even "Inicializar" is reported: the settings are read before the component is asked for
    // anything.
    EXPECT_TRUE(responses.isEmpty());
    EXPECT_TRUE(sim->pedidos.isEmpty());
}

TEST_F(HandleTEFTest, AManagerThatCannotStartIsReportedAndBlocksPayments) {
    // Unlike refused settings, a manager that cannot start makes no exception. The preparation
    // returns, the reason arrives as the last text, and the payment is where the failure stops the
    // operator.
    QDir(path("C/TEF_DIAL")).removeRecursively();
    tef->PrepareTEFConp(kTenant);
    ASSERT_FALSE(responses.isEmpty());
    EXPECT_NE(responses.last(), "Gerenciador Padrão Ativado");
    EXPECT_FALSE(responses.last().isEmpty());
    expectPaymentRefused();
}

TEST_F(HandleTEFTest, AManagerNameThatIsNoManagerIsReportedAsSuch) {
    for (const char* name : {"gpInexistente", "gpNenhum", ""}) {
        SCOPED_TRACE(name);
        sandbox::Json settings = dialSettings();
        settings["gP"] = name;
        setJobs(tefConfig(settings));
        responses.clear();
        tef->PrepareTEFConp(kTenant);
        // The list is compared whole, so the unknown name must be the only text, with no
        // "Inicializar" before it. The empty name and "gpNenhum" are treated like an invented one.
        EXPECT_EQ(statusTexts(), QStringList{QStringLiteral("Gerenciador Padrão desconhecido: \"%1\"").arg(name)});
        EXPECT_EQ(tef->Tag(), 0);
        expectPaymentRefused();
    }
    EXPECT_TRUE(sim->pedidos.isEmpty());
}

TEST_F(HandleTEFTest, MessagesReachTheirCallbacks) {
    // -1 is a marker: showing or removing a message must leave the result alone, while the boxes
    // further down have to write their answer into it. A removal arrives at the callback as an
    // empty text.
    int result = -1;
    tef->DoExibeMensagem(opmExibirMsgOperador, "PASSE O CARTAO", result);
    tef->DoExibeMensagem(opmRemoverMsgOperador, "", result);
    tef->DoExibeMensagem(opmExibirMsgCliente, "DIGITE A SENHA", result);
    tef->DoExibeMensagem(opmRemoverMsgCliente, "", result);
    EXPECT_EQ(operatorTexts, (QStringList{"PASSE O CARTAO", ""}));
    EXPECT_EQ(customerTexts, (QStringList{"DIGITE A SENHA", ""}));
    EXPECT_EQ(result, -1);

    prompter.expect(ui::PromptKind::Information, "CARTAO INVALIDO");
    tef->DoExibeMensagem(opmOK, "CARTAO INVALIDO", result);
    EXPECT_EQ(result, 1);
    prompter.expectQuestion("Confirma?", false);
    tef->DoExibeMensagem(opmYesNo, "Confirma?", result);
    // A refused question gives 7 and an accepted one mrYes, so callers can tell both from the
    // untouched -1.
    EXPECT_EQ(result, 7);
    prompter.expectQuestion("Confirma?", true);
    tef->DoExibeMensagem(opmYesNo, "Confirma?", result);
    EXPECT_EQ(result, mrYes);
}

TEST_F(HandleTEFTest, TearOffCountdownCountsThreeSecondsOnTheClock) {
    const int64_t before = clock.sleptMsec();
    int result = 0;
    tef->DoExibeMensagem(opmDestaqueVia, "Destaque a 1a via", result);
    EXPECT_GE(clock.sleptMsec() - before, 3000);
    // The bound leaves room for the length of the polls: three seconds are required, and up to 0.6
    // more are accepted.
    EXPECT_LT(clock.sleptMsec() - before, 3600);
    QStringList shown;
    // The countdown repeats its text at each poll. Neighbouring repeats are folded into one, so
    // the test fixes the order of the texts and not the number of polls.
    for (const QString& t : operatorTexts)
        if (shown.isEmpty() || shown.last() != t) shown << t;
    EXPECT_EQ(shown, (QStringList{"Destaque a 1a via", "Destaque a 1a via 3", "Destaque a 1a via 2",
                                  "Destaque a 1a via 1", "Destaque a 1a via 0", "Destaque a 1a via"}));
}

TEST_F(HandleTEFTest, CountdownEndsWithThePlainMessageWhenAnEventFails) {
    int calls = 0;
    tef->OnMessageOp = [&](TEFAdapter&, const QString& text) {
        operatorTexts << text;
        // The text is recorded before the throw, and only the third call throws. The call that
        // puts the plain message back therefore succeeds, and the exception still reaches the
        // caller.
        if (++calls == 3) throw Exception("falhou");
    };
    int result = 0;
    EXPECT_THROW(tef->DoExibeMensagem(opmDestaqueVia, "Destaque", result), Exception);
    EXPECT_EQ(operatorTexts.last(), "Destaque");
}

TEST_F(HandleTEFTest, AnswersAsTheMissingFiscalPrinter) {
    QString state;
    tef->DoInfoECF(ineEstadoECF, state);
    EXPECT_EQ(state, "L");  // before any payment the printer is free

    // The questions are asked from inside the script, which runs while the payment waits, because
    // the answers are different then: the state is "P" and no longer "L", and the subtotal is the
    // card's amount.
    sim->setRoteiro([this](const SimuladorGP::Resposta& p) {
        QString subtotal, estado, total;
        tef->DoInfoECF(ineSubTotal, subtotal);
        tef->DoInfoECF(ineEstadoECF, estado);
        tef->DoInfoECF(ineTotalAPagar, total);
        seen = subtotal + "|" + estado + "|" + total;
        return SimuladorGP::aprovada(p, "55");
    });
    tef->PrepareTEFConp(kTenant);
    TAutorization a;
    tef->Payment(kTenant, "03", a, "9", 25.5);
    EXPECT_EQ(seen, "25,5|P|0");

    responses.clear();
    TTulkTEFDResp& resp = tef->CompTEF().Resp();
    int ret = -1;
    // Closing the coupon and closing the report are accepted without a text, so their lists are
    // empty while the result is still 1.
    const std::vector<std::pair<TTulkTEFDOperacaoECF, QStringList>> commands = {
        {opeAbreGerencial, {"Abre Gerencial"}},  {opePulaLinhas, {"PulaLinhas"}},
        {opeSubTotalizaCupom, {"Sub Totaliza"}}, {opeImprimePagamentos, {"ImprimePagamentos"}},
        {opeFechaCupom, {}},                     {opeFechaGerencial, {}},
    };
    for (const auto& [op, texts] : commands) {
        SCOPED_TRACE(IdentificadorOperacaoECF(op).toStdString());
        responses.clear();
        // Put back to -1 each time, so that a command which forgot its result could not pass on
        // the 1 of the one before.
        ret = -1;
        tef->DoComandaECF(op, resp, ret);
        EXPECT_EQ(ret, 1);
        EXPECT_EQ(responses, texts);
    }

    responses.clear();
    tef->DoComandaECFImprimeVia(trGerencial, 1, {"LINHA 1", "LINHA 2"}, ret);
    tef->DoComandaECFImprimeVia(trVinculado, 2, {"VIA"}, ret);
    // The lines of a voucher come as one text joined by CR LF, with the kind of report in front.
    EXPECT_EQ(responses, (QStringList{"GERENCIAL:LINHA 1\r\nLINHA 2", "VINCULADO:VIA"}));
    EXPECT_EQ(ret, 1);

    // A callback that throws must not break out of the printing commands. It becomes result 0, by
    // which the component learns that printing failed.
    tef->OnResponse = [](TEFAdapter&, const QString&) { throw Exception("display gone"); };
    tef->DoComandaECF(opeAbreGerencial, resp, ret);
    EXPECT_EQ(ret, 0);
    tef->DoComandaECFImprimeVia(trVinculado, 1, {"VIA"}, ret);
    EXPECT_EQ(ret, 0);
}

TEST(HandleTEFFactory, TheLibrarysFactoryMakesTheAdapter) {
    SetTefAdapterFactory(&CreateHandleTEF);
    std::unique_ptr<TefAdapterSlot> slot = CreateTefAdapter();
    // The factory is process-wide and is taken back before the checks, so a failing check cannot
    // leave it behind. The adapter already made is not affected, and the next one made is no
    // longer a TEFAdapter.
    SetTefAdapterFactory(nullptr);
    EXPECT_NE(dynamic_cast<THandleTEF*>(slot.get()), nullptr);
    EXPECT_EQ(dynamic_cast<TEFAdapter*>(CreateTefAdapter().get()), nullptr);
}

// The stand-in payment library beside the program, answering the tenant that chose it.
class HandleTEFCliSiTefTest : public HandleTEFTest {
protected:
    // The base comes first, since it creates the folders the library is copied into and stores the
    // settings this one replaces. Each test then writes the script before it pays.
    void SetUp() override {
        HandleTEFTest::SetUp();
        ASSERT_TRUE(QFile::copy(QStringLiteral(CLISITEF_TESTE), path("bin/CliSiTef32I.so")));
        qputenv("CLISITEF_SCRIPT", path("script.txt").toLocal8Bit());
        qputenv("CLISITEF_LOG", path("chamadas.txt").toLocal8Bit());
        sandbox::Json s = dialSettings();
        s["gP"] = "gpCliSiTef";
        setJobs(tefConfig(s));
    }
    void TearDown() override {
        // The adapter is destroyed by the base while the library's variables are still set; they
        // are removed afterwards.
        HandleTEFTest::TearDown();
        for (const char* v : {"CLISITEF_SCRIPT", "CLISITEF_LOG"}) qunsetenv(v);
    }
    // Gives the calls the library logged whose line begins with the prefix. The prefix becomes
    // part of a regular expression, so a special character in it would have to be escaped.
    QStringList chamadas(const QString& prefixo) {
        return QString::fromLatin1(readFile("chamadas.txt")).split('\n').filter(QRegularExpression("^" + prefixo));
    }
};

TEST_F(HandleTEFCliSiTefTest, TheLibrarysFieldsGoUnansweredAndItsMenusCancelTheFunction) {
    tef->PrepareTEFConp(kTenant);
    EXPECT_EQ(tef->Tag(), 1);
    // Being unable to activate the library locally is only reported: the Tag above is 1 all the
    // same, and payments go ahead.
    EXPECT_EQ(statusTexts(), (QStringList{"Inicializar", "CliSiTef não pode ser ativado localmente"}));

    writeFile("script.txt", "INICIA|10000\n30|512|4|4|Ultimos digitos\n21|0|0|0|1:Credito;2:Debito\nFIM|0\n");
    TAutorization a;
    tef->Payment(kTenant, "03", a, "7", 25.5);
    EXPECT_FALSE(a.Success);
    EXPECT_EQ(statusTexts().last(), "Transação Negada");
    // No box: the field goes back empty, the menu as a cancellation.
    EXPECT_EQ(chamadas("Continua"), (QStringList{"Continua|0|", "Continua|0|", "Continua|-1|"}));
    EXPECT_TRUE(chamadas("Finaliza").isEmpty());
    EXPECT_FALSE(tef->CompTEF().AguardandoResposta());

    // A dialogue with a field only still pays, and the payment is confirmed at once.
    writeFile("script.txt", "INICIA|10000\n30|500|0|4|Codigo do supervisor\n0|134|0|0|123456\n"
                            "0|156|0|0|REDECARD\n0|121|0|0|VIA CLIENTE\nFIM|0\n");
    tef->Payment(kTenant, "03", a, "8", 25.5);
    EXPECT_TRUE(a.Success);
    EXPECT_EQ(a.Code, "123456");
    EXPECT_EQ(a.Rede, "REDECARD");
    ASSERT_EQ(chamadas("Finaliza").size(), 1);
    // The 1 confirms the transaction and the 8 is the coupon number given to Payment.
    EXPECT_TRUE(chamadas("Finaliza").at(0).startsWith("Finaliza|1|8|"));
    EXPECT_TRUE(tef->CompTEF().RespostasPendentes().isEmpty());
}

TEST_F(HandleTEFCliSiTefTest, EscReachesTheScreensAgainAfterThePayment) {
    tef->PrepareTEFConp(kTenant);
    // The library waits (command 23) before it ends the function.
    writeFile("script.txt", "INICIA|10000\n23|0|0|0|\n0|134|0|0|123456\n0|121|0|0|VIA\nFIM|0\n");
    TAutorization a;
    tef->Payment(kTenant, "03", a, "8", 25.5);
    ASSERT_TRUE(a.Success);
    EXPECT_EQ(escsQueChegamATela(), 1);
}

// The library waits a moment at a time, with a message between its waits; the operator's Esc,
// held down, stops the payment whatever the library shows meanwhile.
TEST_F(HandleTEFCliSiTefTest, EscStopsAPaymentWhoseWaitsComeBetweenMessages) {
    // The script ends in an approval after its twenty waits, so a key that went unnoticed would
    // show as a successful payment.
    tef->PrepareTEFConp(kTenant);
    QByteArray script = "INICIA|10000\n";
    for (int i = 0; i < 20; ++i) script += "23|0|0|0|\n1|0|0|0|AGUARDE\n";
    writeFile("script.txt", script + "0|134|0|0|123456\n0|121|0|0|VIA\nFIM|0\n");
    QWidget screen;
    tef->OnResponse = [&](TEFAdapter&, const QString& text) {
        // A new key is queued at every wait text, as a key held down would do, so the stop does
        // not depend on which wait happens to see it.
        if (text.startsWith(QLatin1String("Aguardar Resposta")))
            QCoreApplication::postEvent(&screen, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    };
    TAutorization a;
    tef->Payment(kTenant, "03", a, "8", 25.5);
    EXPECT_FALSE(a.Success);
    // Several keys may be queued by then, but the library is told to cancel once.
    EXPECT_EQ(chamadas("Continua").filter("Continua|-1|").size(), 1);
    EXPECT_TRUE(chamadas("Finaliza").isEmpty());
    EXPECT_EQ(escsQueChegamATela(), 1);
}

// A card whose confirmation is tried again (its backup resists deletion): the pauses between the
// attempts are waits too, and once they are over Esc reaches the screens again.
TEST_F(HandleTEFTest, EscReachesTheScreensAgainAfterAConfirmationTriedAgain) {
    tef->PrepareTEFConp(kTenant);
    class BackupQueFica : public tef::FileSystem {
    public:
        // A backup that exists stays where it is and the call reports failure; for one that does
        // not exist the call reports success. Other files are deleted as usual.
        bool remove(const QString& name) override {
            return name.contains(QLatin1String("Tulk_")) ? !exists(name) : FileSystem::remove(name);
        }
    } files;
    tef::setFileSystem(&files);
    TAutorization a;
    tef->Payment(kTenant, "03", a, "8", 25.5);
    // The replacement is a local object, so it is taken out before the assertion below, which
    // could leave the function at once.
    tef::setFileSystem(nullptr);
    ASSERT_TRUE(a.Success);
    EXPECT_EQ(escsQueChegamATela(), 1);
}

// Managers that speak through command files of their own and name no file for their waits.
class HandleTEFComandoTest : public HandleTEFTest {
protected:
    // Sets up the folders of both managers whichever is chosen, and has to run before the
    // preparation that reads the settings.
    void usar(const char* gp) {
        sandbox::Json s = dialSettings();
        s["gP"] = gp;
        setJobs(tefConfig(s));
        for (const char* d : {"C/bcard/req", "C/bcard/resp", "C/TCS/TX", "C/TCS/RX"}) QDir().mkpath(path(d));
        // The fleet-card manager's program is started for every request: one that does nothing.
        QFile::remove(path("C/TCS/tcs.exe"));
        // QFile::copy does not overwrite, and this runs once per round, hence the removal before
        // it.
        ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/true"), path("C/TCS/tcs.exe")));
    }
};

TEST_F(HandleTEFComandoTest, ASilentManagersWaitEndsOnEscAndAtTheLimit) {
    for (const char* gp : {"gpBanese", "gpTicketCar"}) {
        for (const bool esc : {true, false}) {
            SCOPED_TRACE(std::string(gp) + (esc ? " Esc" : " limit"));
            usar(gp);
            tef->PrepareTEFConp(kTenant);
            // The limit is in seconds and is set after the preparation. Only the round without a
            // key reaches it, between 60 and 62 seconds; the other presses at 5 and must be out
            // before 7.
            tef->CompTEF().EsperaMaximaResposta = 60;
            QWidget screen;
            const TDateTime start = Now();
            bool pressed = false;
            tef->OnResponse = [&](TEFAdapter&, const QString& text) {
                if (!text.startsWith(QLatin1String("Aguardar Resposta"))) return;
                EXPECT_EQ(text, THandleTEF::WaitText());
                if (esc && !pressed && (Now() - start) * 86400.0 >= 5) {
                    pressed = true;
                    QCoreApplication::postEvent(&screen, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
                }
            };
            TAutorization a;
            EXPECT_THROW(tef->Payment(kTenant, "03", a, "1", 20), ETulkTEFDErro);
            const double took = (Now() - start) * 86400.0;
            if (esc) {
                EXPECT_LT(took, 7.0);
            } else {
                EXPECT_GE(took, 60.0);
            }
            EXPECT_LT(took, 62.0);
            EXPECT_FALSE(a.Success);
            EXPECT_FALSE(tef->CompTEF().AguardandoResposta());
            // Ends this manager so that the next round, perhaps with the other one, starts from an
            // adapter that is not initialised.
            tef->EndTEF(kTenant);
        }
    }
}

// A card the library approved for NFC-e 123 and that no process confirmed: a new process's start
// confirms it only when the NFC-e journal holds that NFC-e as authorised, and undoes it
// otherwise, whatever the fresh adapter's printer would say.
TEST_F(HandleTEFCliSiTefTest, ALeftoverCardIsConfirmedAtAStartOnlyForAnAuthorisedNFCe) {
    // Each row is one state of the journal. Confirming takes all three conditions: the entry's
    // number is 123, it is authorised, and it is not cancelled; each of the other rows misses one.
    struct Caso {
        const char* nome;
        int numero;  // of the journal's entry, 0 for none
        bool autorizada, cancelada;
        bool confirma;
    };
    const QList<Caso> casos{{"no NFC-e", 0, false, false, false},
                            {"authorised", 123, true, false, true},
                            {"another sale's", 124, true, false, false},
                            {"answer unknown", 123, false, false, false},
                            {"cancelled", 123, true, true, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The journal and the library's log are files and outlast a round, so both are cleared, or
        // an authorised entry and old calls would count for the next case.
        QDir(path("C/Qarvo/Bin/NFCeJournal")).removeRecursively();
        QFile::remove(path("chamadas.txt"));
        if (c.numero) {
            TJournalEntry e;
            e.Tenant = kTenant;
            e.IssuerCNPJ = "11222333000181";
            e.Number = c.numero;
            e.Param = "{}";
            e.Authorised = c.autorizada;
            e.Cancellation = c.cancelada;
            IssueJournal().Store(e);
        }
        // Plays the part of the backup a stopped process left. Its 899-102 holds the coupon number
        // that is looked up in the journal and returns in the Finaliza call, and 134-000 is the
        // NSU named in the box.
        writeFile("bin/TEF/Tulk_CliSiTef_001.tef",
                  "134-000 = 4711\r\n156-000 = REDE\r\n899-002 = 03\r\n899-100 = CRT\r\n899-101 = 1\r\n"
                  "899-102 = 123\r\n899-103 = 5000\r\n");
        // The box has to be expected beforehand, because it appears inside the preparation below.
        if (c.confirma) {
            prompter.expect(ui::PromptKind::Information,
                            "Transação TEF efetuada.\r\nFavor reimprimir último Cupom.\r\nNSU: 4711\r\n\r\n"
                            "(Para Cielo utilizar os 6 últimos dígitos.)");
        } else {
            prompter.expect(ui::PromptKind::Information, "Transação não efetuada.\r\nFavor reter o Cupom");
        }
        // The fixture's own adapter is not prepared in this test, so the leftover is still there
        // for this one to settle.
        THandleTEF novo;  // a new process's
        novo.ServiceHost = tef->ServiceHost;
        novo.ServicePort = tef->ServicePort;
        novo.PrepareTEFConp(kTenant);
        EXPECT_EQ(chamadas("Finaliza").size(), 1);
        // A first field of 1 confirms and 0 undoes. value(0) gives an empty text when nothing was
        // logged, so a missing call fails the check without an access out of range.
        EXPECT_TRUE(chamadas("Finaliza").value(0).startsWith(c.confirma ? "Finaliza|1|123|" : "Finaliza|0|123|"))
            << chamadas("Finaliza").join(' ').toStdString();
        EXPECT_TRUE(backups().isEmpty());
        novo.EndTEF(kTenant);
        // Checked in every round, so a box that did not appear is reported under the case it
        // belongs to; the line after it ends the test at the first case that failed.
        prompter.verify();
        if (HasFailure()) return;
    }
}
