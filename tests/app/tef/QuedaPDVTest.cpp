// The point of sale's card payments through the application's TEF adapter, in a program of its
// own killed with SIGKILL at chosen steps and started again as new processes (see
// QuedaFixture.h), on the file-exchange manager and on the card-payment library. Besides the
// ledger's rules: nothing is confirmed at a start for a sale whose NFC-e was not authorised,
// unless its confirmation was already under way.
#include "sandbox/Database.h"
#include "sandbox/TestPeer.h"
#include "tests/tef/core/QuedaFixture.h"

#include <memory>

class QuedaPDV : public QuedaBase {
protected:
    void SetUp() override {
        QuedaBase::SetUp();
        sb_ = std::make_unique<sandbox::InProcessSandbox>(path("sb").toStdString(), sandbox::InProcessSandbox::Seed::None);
        caixa_ = QStringLiteral(CAIXA_PDV);
        // The adapter confirms each card as soon as it is approved, before the NFC-e: a sale
        // killed between its cards keeps the first.
        vendaInteira_ = false;
        caixaEnv_ = {QStringLiteral("PDV_DFE=%1:%2").arg(QString::fromStdString(sb_->address())).arg(sb_->dfePort())};
        usarGP(QStringLiteral("gpTefDial"));
    }
    void usarGP(const QString& gp) {
        gp_ = gp;
        comando_ = gp == QLatin1String("gpBanese") || gp == QLatin1String("gpTicketCar");
        pasta_ = gp == QLatin1String("gpBanese") ? QStringLiteral("bcard")
                 : gp == QLatin1String("gpTicketCar") ? QStringLiteral("TCS")
                                                       : QStringLiteral("TEF_DIAL");
        pedido_ = gp == QLatin1String("gpBanese") ? QStringLiteral("req/pergunta.txt")
                  : gp == QLatin1String("gpTicketCar") ? QStringLiteral("TX/INTTCS.001")
                                                        : QStringLiteral("req/intpos.001");
        sandbox::Json tef = {{"enterprise", "LOJADEMO"}, {"gP", gp.toStdString()}, {"gPAuto", false},
                             {"multiCards", true},       {"waitSleep", 100},        {"sTS", 60}};
        sandbox::Json config = sandbox::Json::object();
        config["tEF"] = sandbox::Json::array({tef});
        sb_->db().setSetting("jobs_config", config.dump());
    }
    QStringList simulador(const QString& raiz) override {
        if (!comando_) return QuedaBase::simulador(raiz);
        return {QStringLiteral(SIMULADOR_COMANDO), gp_ == QLatin1String("gpBanese") ? "banese" : "ticketcar", raiz,
                raiz + "/stop", raiz + "/livro.txt"};
    }
    void prepararRaiz(const QString& raiz) override {
        QDir().mkpath(raiz + "/Qarvo/Bin");
        if (gp_ == QLatin1String("gpTicketCar")) {
            // The program the client starts for each request; the simulator answers in its stead.
            for (const char* d : {"/TCS/TX", "/TCS/RX"}) QDir().mkpath(raiz + d);
            ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/true"), raiz + "/TCS/tcs.exe"));
        }
        if (gp_ != QLatin1String("gpCliSiTef")) return;
        ASSERT_TRUE(QFile::copy(QStringLiteral(CLISITEF_TESTE), raiz + "/CliSiTef32I.so"));
        QFile f(raiz + "/script.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(script_.join('\n').toLatin1() + '\n');
    }
    static bool temNFCe(const QString& raiz) {
        return !QDir(raiz + "/Qarvo/Bin/NFCeJournal").entryList(QDir::Files).isEmpty();
    }

    void conferir(const QString& raiz, bool venda) override {
        const bool registro = linhas(raiz + "/chamadas.txt").contains(QStringLiteral("Registro"));
        // A start (every run after the first) tells of a sale completed only when it was.
        int inicio = -1;
        for (const QString& m : linhas(raiz + "/mensagens.txt")) {
            if (m.startsWith(QLatin1String("== "))) {
                ++inicio;
            } else if (inicio > 0 && m.startsWith(QStringLiteral("Transação TEF efetuada"))) {
                EXPECT_TRUE(registro || temNFCe(raiz)) << m.toStdString();
            }
        }
        if (comando_) {
            // These managers are never told to undo: an approval nobody confirms lapses. Banese's
            // payment confirms itself once its backup is saved; a start confirms only a sale on
            // its way to its NFC-e.
            if (!registro && !temNFCe(raiz)) {
                const QStringList livro = linhas(raiz + "/livro.txt");
                const qsizetype inicio = livro.indexOf(QRegularExpression("^== recuperar"));
                EXPECT_TRUE(inicio < 0 || livro.mid(inicio).filter(QRegularExpression("^CNF")).isEmpty())
                    << "confirmed at a start without its NFC-e: " << livro.join(' ').toStdString();
            }
            return;
        }
        if (gp_ != QLatin1String("gpCliSiTef")) {
            QuedaBase::conferir(raiz, venda);
            // No card's confirmation was under way, and no NFC-e: none may stand confirmed.
            if (registro || temNFCe(raiz)) return;
            QStringList cartoes;
            for (const QString& l : linhas(raiz + "/livro.txt")) {
                const QStringList p = l.split(' ');
                if (p.value(0) == QLatin1String("CRT")) cartoes << p.value(1);
                if (p.value(0) == QLatin1String("CNF")) {
                    EXPECT_FALSE(cartoes.contains(p.value(1))) << "card " << p.value(1).toStdString()
                                                               << " confirmed at a start without its NFC-e";
                }
            }
            return;
        }
        // The library's ledger, run by run (each start configures it first).
        int run = -1;
        std::map<QString, int> iniciado;                       // document -> the run that started it
        std::map<QString, QList<std::pair<int, int>>> finais;  // document -> (run, confirm) of each end
        std::set<int> comRegistro;
        std::map<int, QList<int>> finaisDoRun;
        for (const QString& l : linhas(raiz + "/chamadas.txt")) {
            const QStringList p = l.split('|');
            if (p.value(0) == QLatin1String("Configura")) ++run;
            else if (p.value(0) == QLatin1String("Registro")) comRegistro.insert(run);
            else if (p.value(0) == QLatin1String("Inicia") && (p.value(1) == "0" || p.value(1) == "110"))
                iniciado.emplace(p.value(3), run);
            else if (p.value(0) == QLatin1String("Finaliza")) {
                finais[p.value(2)] << std::make_pair(run, p.value(1).toInt());
                finaisDoRun[run] << p.value(1).toInt();
            }
        }
        for (const auto& [doc, inicio] : iniciado) {
            const auto& f = finais[doc];
            const std::string quem = "document " + doc.toStdString();
            EXPECT_FALSE(f.isEmpty()) << quem << " left open";
            const auto confirmado = std::find_if(f.begin(), f.end(), [](const auto& e) { return e.second == 1; });
            const bool desfeito = std::any_of(f.begin(), f.end(), [](const auto& e) { return e.second == 0; });
            EXPECT_FALSE(confirmado != f.end() && desfeito) << quem << " confirmed and undone";
            if (confirmado != f.end() && !temNFCe(raiz)) {
                EXPECT_TRUE(confirmado->first == inicio || comRegistro.count(inicio))
                    << quem << " confirmed at a start without its NFC-e";
            }
        }
        run = -1;
        for (const QString& m : linhas(raiz + "/mensagens.txt")) {
            if (m.startsWith(QLatin1String("== "))) {
                ++run;
                continue;
            }
            const QList<int>& f = finaisDoRun[run];
            if (m.startsWith(QStringLiteral("Transação TEF efetuada"))) {
                EXPECT_TRUE(f.contains(1) && !f.contains(0)) << m.toStdString();
            }
            if (m.startsWith(QStringLiteral("Transação não efetuada"))) {
                EXPECT_TRUE(f.contains(0)) << m.toStdString();
            }
        }
    }

    std::unique_ptr<sandbox::InProcessSandbox> sb_;
    QStringList script_;
    bool comando_ = false;  // a command-file manager (Banese, TicketCar)
};

namespace {
// An approved function of the library: the fields of its result, the backup at field 133, and
// the end; `morre` kills the point of sale in the middle of the dialogue, after that backup.
QStringList aprovada(bool morre) {
    QStringList s{"INICIA|10000", "0|134|0|0|4711", "0|156|0|0|REDE", "0|121|0|0|VIA CLIENTE",
                  "0|122|0|0|VIA LOJA", "0|133|0|0|AUT01"};
    if (morre) s << "MORRE";
    return s << "FIM|0";
}
}  // namespace

// A sale's card or an administrative function, killed in the middle of the library's dialogue,
// after the card was approved but before the adapter confirmed it, or at each step of that
// confirmation: a new process undoes what was not confirmed, since no NFC-e was authorised.
TEST_F(QuedaPDV, TheLibrarysLeftoversAreUndoneUnlessTheirSaleWasCompleted) {
    usarGP(QStringLiteral("gpCliSiTef"));
    for (const char* modo : {"0", "1"}) {
        for (const QStringList& args : {QStringList{"venda", modo, "50"}, QStringList{"adm", modo}}) {
            SCOPED_TRACE(args.join(' ').toStdString() + " killed mid-dialogue");
            script_ = aprovada(true);
            const QString raiz = path(QStringLiteral("d%1").arg(++n_));
            EXPECT_TRUE(rodarCenario(raiz, Cenario{args, {}, {}, {}, {}})) << "never killed";
            EXPECT_FALSE(linhas(raiz + "/chamadas.txt").filter(QRegularExpression("^Finaliza\\|0")).isEmpty());
            if (HasFailure()) return;
        }
    }
    // Killed mid-dialogue, and again as the start undoes it: the next start undoes it again.
    script_ = aprovada(true);
    QList<Cenario> mortos;
    for (const char* modo : {"0", "1"}) mortos << Cenario{{"venda", modo, "50"}, {}, {}, {}, {}};
    matarEmCadaPasso(mortos, {"backup-apagado"}, 1, true);
    script_ = aprovada(false);
    QList<Cenario> casos;
    for (const char* modo : {"0", "1"}) casos << Cenario{{"venda", modo, "50"}, {}, {}, {}, {}};
    matarEmCadaPasso(casos, {"backup", "registro", "marca", "backup-apagado", "nfce"}, 3);
}

// The same through the adapter on the file-exchange manager, one card or two, both confirmation
// modes, and a second kill while the start cancels the first card of a sale killed at its second.
TEST_F(QuedaPDV, AFileExchangeSaleThroughTheAdapterSurvivesAKillAtEachStep) {
    QList<Cenario> casos;
    for (const char* modo : {"0", "1"})
        for (const char* cartoes : {"50", "20,30"}) casos << Cenario{{"venda", modo, cartoes}, {}, {}, {}, {}};
    matarEmCadaPasso(casos, {"pedido:CRT", "resposta", "backup", "registro", "marca", "pedido:CNF", "backup-apagado",
                             "nfce"},
                     4);
    QList<Cenario> segundo;
    for (const char* modo : {"0", "1"}) segundo << Cenario{{"venda", modo, "20,30"}, "pedido:CRT:2", {}, {}, {}};
    matarEmCadaPasso(segundo, {"pedido:NCN", "status:NCN", "backup-apagado"}, 2, true);
}

// The command-file managers through the adapter, killed at each step of a sale's confirmation.
TEST_F(QuedaPDV, ACommandManagersSaleThroughTheAdapterSurvivesAKillAtEachStep) {
    for (const char* gp : {"gpBanese", "gpTicketCar"}) {
        SCOPED_TRACE(gp);
        usarGP(QString::fromLatin1(gp));
        QList<Cenario> casos;
        for (const char* modo : {"0", "1"}) casos << Cenario{{"venda", modo, "50"}, {}, {}, {}, {}};
        matarEmCadaPasso(casos, {"backup", "registro", "marca", "backup-apagado", "nfce"}, 2);
        if (HasFailure()) return;
    }
}

// The backup disk fills up once the card's backup is written: the sale's record and the card's
// mark cannot be saved. A kill right after its confirmation reached the manager must not lead
// the next start to undo it; no confirmation goes out at all, the card is undone at once, and
// the operator reads why. So on the file-exchange manager, on Banese and on the library.
TEST_F(QuedaPDV, AFullBackupDiskStopsTheConfirmation) {
    // Banese's payment sends its own confirmation as soon as its backup is saved; the library's
    // card is saved twice, mid-dialogue and at its end, before the disk fills.
    struct Caso { const char* gp; int propria; const char* cheio; };
    const Caso casos[] = {{"gpTefDial", 0, "1"}, {"gpBanese", 1, "1"}, {"gpCliSiTef", 0, "2"}};
    for (const auto& [gp, propria, cheio] : casos) {
        usarGP(QString::fromLatin1(gp));
        script_ = aprovada(false);
        const bool biblioteca = gp_ == QLatin1String("gpCliSiTef");
        for (const char* modo : {"0", "1"}) {
            SCOPED_TRACE(std::string(gp) + " " + modo);
            const QString raiz = path(QStringLiteral("f%1").arg(++n_));
            rodarCenario(raiz, Cenario{{"venda", modo, "50"}, gp_ == QLatin1String("gpTefDial") ? "status:CNF:1" : "",
                                       {}, {QStringLiteral("PDV_DISCO_CHEIO=") + cheio}, {}});
            const QStringList confirmacoes =
                biblioteca ? linhas(raiz + "/chamadas.txt").filter(QRegularExpression("^Finaliza\\|1"))
                           : linhas(raiz + "/livro.txt").filter(QRegularExpression("^CNF"));
            EXPECT_EQ(confirmacoes.size(), propria) << confirmacoes.join(' ').toStdString();
            EXPECT_FALSE(linhas(raiz + "/mensagens.txt").filter("A Transação TEF não foi confirmada").isEmpty())
                << linhas(raiz + "/mensagens.txt").join(' ').toStdString();
            EXPECT_FALSE(temNFCe(raiz));
            if (HasFailure()) return;
        }
    }
}

// The manager answers late, or writes its answer in pieces, through the adapter: Esc and the
// card paid again at once, a kill in the second card with a start at once or after a moment, a
// response held back until the next request's ATV, or written in two halves. The ledger's rules
// hold in every case, and an answer the point of sale gave up on is undone and told.
TEST_F(QuedaPDV, ALateOrPiecemealAnswerThroughTheAdapterIsSettled) {
    struct Caso {
        Cenario c;
        bool desfeita;  // the late answer is undone
    };
    QList<Caso> casos;
    for (const char* modo : {"0", "1"}) {
        // Esc in the wait for the response, and in the wait for the status that is already there.
        for (const char* esc : {"PDV_ESC=1", "PDV_ESC=2"})
            casos << Caso{{{"venda", modo, "50"}, {}, {}, {esc, "PDV_REPETIR=1"}, {"SIM_ANTES_ATV=1"}}, true};
        for (int reinicio : {0, 1500}) {
            casos << Caso{{{"venda", modo, "20,30"}, "pedido:CRT:2", {}, {}, {"SIM_ANTES_ATV=2"}, reinicio}, true};
            casos << Caso{{{"venda", modo, "20,30"}, "pedido:CRT:2", {}, {}, {"SIM_ATRASO_MS=1000"}, reinicio}, true};
        }
        casos << Caso{{{"venda", modo, "20,30"}, {}, {}, {"PDV_RELOGIO_REAL=1"}, {"SIM_PARTIDA_MS=500"}}, false};
    }
    for (const Caso& k : casos) {
        const Cenario& c = k.c;
        SCOPED_TRACE((c.args.join(' ') + " " + c.parada + " " + c.caixaEnv.join(' ') + " " + c.simEnv.join(' ') +
                      " restart " + QString::number(c.reinicioMs))
                         .toStdString());
        const QString raiz = path(QStringLiteral("l%1").arg(++n_));
        rodarCenario(raiz, c);
        const QStringList livro = linhas(raiz + "/livro.txt");
        EXPECT_EQ(!livro.filter(QStringLiteral("NCN")).isEmpty(), k.desfeita) << livro.join(' ').toStdString();
        if (k.desfeita) {
            EXPECT_FALSE(linhas(raiz + "/mensagens.txt").filter(QStringLiteral("foi cancelada")).isEmpty())
                << linhas(raiz + "/mensagens.txt").join(' ').toStdString();
        } else {
            EXPECT_TRUE(temNFCe(raiz)) << linhas(raiz + "/mensagens.txt").join(' ').toStdString();
        }
        if (HasFailure()) return;
    }
}

// The command-file managers write their files in another order or in pieces: the status before
// the response, the response created empty or half-written and filled a moment later. The sale
// is approved once, settled, and reaches its NFC-e.
TEST_F(QuedaPDV, ACommandManagersAnswerIsReadWholeInAnyFileOrder) {
    for (const char* gp : {"gpBanese", "gpTicketCar"}) {
        usarGP(QString::fromLatin1(gp));
        for (const char* ordem : {"status-antes", "vazia", "partida"}) {
            for (const char* modo : {"0", "1"}) {
                SCOPED_TRACE(std::string(gp) + " " + ordem + " " + modo);
                const QString raiz = path(QStringLiteral("o%1").arg(++n_));
                rodarCenario(raiz, Cenario{{"venda", modo, "50"}, {}, {}, {"PDV_RELOGIO_REAL=1"},
                                           {QStringLiteral("SIM_ORDEM=") + ordem, "SIM_ATRASO_MS=500"}});
                const QStringList livro = linhas(raiz + "/livro.txt");
                EXPECT_EQ(livro.filter(QRegularExpression("^CRT")).size(), 1) << livro.join(' ').toStdString();
                EXPECT_TRUE(temNFCe(raiz)) << linhas(raiz + "/mensagens.txt").join(' ').toStdString();
                if (HasFailure()) return;
            }
        }
    }
}

// The command-file managers killed at each step of the card's request and answer, and a second
// kill while the start settles what the first left, in both confirmation modes.
TEST_F(QuedaPDV, ACommandManagersSaleSurvivesAKillInItsExchangeAndInItsRecovery) {
    for (const char* gp : {"gpBanese", "gpTicketCar"}) {
        SCOPED_TRACE(gp);
        usarGP(QString::fromLatin1(gp));
        QList<Cenario> casos, segundo;
        for (const char* modo : {"0", "1"}) {
            casos << Cenario{{"venda", modo, "50"}, {}, {}, {}, {}};
            segundo << Cenario{{"venda", modo, "50"}, "marca:1", {}, {}, {}};
        }
        matarEmCadaPasso(casos, {"antes:", "pedido:"}, 2);
        if (HasFailure()) return;
        // Only Banese's start sends anything: its confirmation.
        matarEmCadaPasso(segundo, gp_ == QLatin1String("gpBanese") ? QStringList{"pedido:", "backup-apagado"}
                                                                    : QStringList{"backup-apagado"},
                         2, true);
        if (HasFailure()) return;
    }
}

// The library's card paid again at once after the operator's Esc, its waits between messages:
// the stopped function is ended, and the second is the sale's.
TEST_F(QuedaPDV, TheLibrarysCardStoppedByEscAndPaidAgainIsNeverLeftOpen) {
    usarGP(QStringLiteral("gpCliSiTef"));
    script_ = QStringList{"INICIA|10000", "23|0|0|0|", "1|0|0|0|AGUARDE", "23|0|0|0|"} + aprovada(false).mid(1);
    for (const char* modo : {"0", "1"}) {
        SCOPED_TRACE(modo);
        const QString raiz = path(QStringLiteral("e%1").arg(++n_));
        rodarCenario(raiz, Cenario{{"venda", modo, "50"}, {}, {}, {"PDV_ESC=1", "PDV_REPETIR=1"}, {}});
        EXPECT_EQ(linhas(raiz + "/chamadas.txt").filter(QRegularExpression("^Finaliza\\|1")).size(), 1)
            << linhas(raiz + "/chamadas.txt").join(' ').toStdString();
        EXPECT_TRUE(temNFCe(raiz)) << linhas(raiz + "/mensagens.txt").join(' ').toStdString();
        if (HasFailure()) return;
    }
}

// The command-file managers' answer outside its wait: Esc and the card paid again at once, or a
// kill once the request is out, with a start at once or after a moment while the manager is still
// writing. The first approval, which only the manager can undo, is put to the operator; the card
// paid again is the sale's.
TEST_F(QuedaPDV, ACommandManagersAnswerOutsideItsWaitIsPutToTheOperator) {
    for (const char* gp : {"gpBanese", "gpTicketCar"}) {
        usarGP(QString::fromLatin1(gp));
        QList<Cenario> casos;
        for (const char* modo : {"0", "1"}) {
            casos << Cenario{{"venda", modo, "50"}, {}, {}, {"PDV_ESC=1", "PDV_REPETIR=1"},
                             {"SIM_ATRASO_MS=300", "SIM_ORDEM=status-antes"}};
            for (int reinicio : {0, 1500})
                casos << Cenario{{"venda", modo, "50"}, "pedido::1", {}, {"PDV_RELOGIO_REAL=1"},
                                 {"SIM_ATRASO_MS=1000", "SIM_ORDEM=status-antes"}, reinicio};
        }
        for (const Cenario& c : casos) {
            SCOPED_TRACE((QString::fromLatin1(gp) + " " + c.args.join(' ') + " " + c.parada + " " +
                          c.caixaEnv.join(' ') +
                          " restart " + QString::number(c.reinicioMs))
                             .toStdString());
            const QString raiz = path(QStringLiteral("m%1").arg(++n_));
            rodarCenario(raiz, c);
            const QStringList mensagens = linhas(raiz + "/mensagens.txt");
            EXPECT_FALSE(mensagens.filter(QStringLiteral("Cancele-a no gerenciador")).isEmpty())
                << mensagens.join(' ').toStdString();
            if (c.parada.isEmpty()) {
                EXPECT_TRUE(temNFCe(raiz)) << mensagens.join(' ').toStdString();
            }
            if (HasFailure()) return;
        }
    }
}
