// The component's own point of sale killed at each step of an operation (see QuedaFixture.h).
#include "tests/tef/core/QuedaFixture.h"

class Queda : public QuedaBase {
protected:
    Queda() { caixa_ = QStringLiteral(CAIXA_TEF); }
};

TEST_F(Queda, NoCardPaymentIsLostDoubledOrMisreportedWhereverTheSaleDies) {
    QList<Cenario> casos;
    for (const char* modo : {"0", "1"})
        for (const char* cartoes : {"50", "20,30"}) casos << Cenario{{"venda", modo, cartoes}, {}, {}, {}, {}};
    matarEmCadaPasso(casos,
                     {"pedido:CRT", "status:CRT", "resposta", "backup-meio", "pagamento", "cupom-fechado", "via",
                      "marca", "antes:CNF", "pedido:CNF", "status:CNF", "backup-apagado"},
                     8);
    // Several cards: the earlier card's confirmation and backup rewrite are stop points too, and
    // so is each mark of the sale's final confirmation.
    EXPECT_GE(mortes_["pedido:CNF"], 2 * 2 + 1);
    EXPECT_GE(mortes_["marca"], 2 * 2 + 2);
}

TEST_F(Queda, EveryOperationsConfirmationSurvivesAKillAtEachStep) {
    QList<Cenario> casos;
    for (const char* modo : {"0", "1"}) {
        casos << Cenario{{"adm", modo}, {}, {}, {}, {}};
        casos << Cenario{{"pre", modo, "50"}, {}, {}, {}, {}};
        casos << Cenario{{"cnc", modo}, {}, {}, {}, {}};
    }
    matarEmCadaPasso(casos, {"resposta", "backup-meio", "via", "marca", "antes:CNF", "pedido:CNF", "status:CNF",
                             "backup-apagado"},
                     4);
}

TEST_F(Queda, RecoverysOwnCancellationAndItsConfirmationSurviveAKill) {
    // Killed once the first card is confirmed and the second is asked for: the start cancels
    // the first card, and dies at each step of that.
    QList<Cenario> casos;
    for (const char* modo : {"0", "1"}) casos << Cenario{{"venda", modo, "20,30"}, "pedido:CRT:2", {}, {}, {}};
    matarEmCadaPasso(casos, {"pedido:CNC", "status:CNC", "resposta", "backup-meio", "marca", "antes:CNF",
                             "pedido:CNF", "status:CNF", "backup-apagado"},
                     3, true);
}

// With the confirmation before the vouchers, the two earlier cards of a three-card sale are
// confirmed when the third is asked for. Killed there, the start undoes the third and cancels
// the other two, each with a report of its own that frees the printer; a second kill after
// one of those must not turn the next start into confirming what is left.
TEST_F(Queda, AThreeCardSaleIsUndoneWholeThroughAKillDuringItsRecovery) {
    const QList<Cenario> casos{Cenario{{"venda", "1", "10,20,20"}, "pedido:CRT:3", {}, {}, {}}};
    matarEmCadaPasso(casos, {"pedido:CNC", "via", "marca", "pedido:CNF", "backup-apagado"}, 3, true);
}

TEST_F(Queda, ALateAnswerIsSettledNeverDropped) {
    struct Tardia { const char* nome; QStringList caixa, sim; QString parada; };
    const QList<Tardia> tardias{
        {"after Esc", {"PDV_ESC=1"}, {"SIM_ATRASO_MS=1000"}, {}},
        {"after the limit", {"PDV_LIMITE=1"}, {"SIM_ATRASO_MS=2000"}, {}},
        {"after a kill", {}, {"SIM_ATRASO_MS=1000"}, "pedido:CRT:1"},
        {"written in two halves", {"PDV_RELOGIO_REAL=1"}, {"SIM_PARTIDA_MS=500"}, {}},
    };
    for (const Tardia& t : tardias) {
        for (const QStringList& args : {QStringList{"venda", "0", "50"}, QStringList{"venda", "1", "50"},
                                        QStringList{"adm", "1"}}) {
            SCOPED_TRACE(std::string(t.nome) + " " + args.join(' ').toStdString());
            const QString raiz = path(QStringLiteral("t%1").arg(++n_));
            Cenario c{args, t.parada.isEmpty() || args.value(0) != QLatin1String("venda") ? QString() : t.parada, {},
                      t.caixa, t.sim};
            if (c.parada.isEmpty() && !t.parada.isEmpty()) c.parada = QStringLiteral("pedido:ADM:1");
            rodarCenario(raiz, c);
            const QStringList livro = linhas(raiz + "/livro.txt");
            if (t.caixa.value(0) == QLatin1String("PDV_RELOGIO_REAL=1")) {
                // Read whole once it is finished: the operation goes through.
                EXPECT_TRUE(livro.filter(QStringLiteral("NCN")).isEmpty()) << livro.join(' ').toStdString();
            } else {
                // The answer came after the wait: undone, and the operator told.
                EXPECT_FALSE(livro.filter(QStringLiteral("NCN")).isEmpty()) << livro.join(' ').toStdString();
                EXPECT_FALSE(linhas(raiz + "/mensagens.txt").filter(QStringLiteral("foi cancelada")).isEmpty());
            }
            if (HasFailure()) return;
        }
    }
}

// A manager that answers a request only just before the status of the next ATV: after the
// operator's Esc and a retry at once, or after a kill in a sale's second card, at the start that
// follows, whose recovery asks first. The answer is undone and told, never deleted unsettled.
TEST_F(Queda, AnAnswerWrittenJustBeforeTheNextATVIsSettled) {
    const QList<Cenario> casos{
        {{"venda", "0", "20,30"}, "pedido:CRT:2", {}, {}, {"SIM_ANTES_ATV=2"}},
        {{"venda", "1", "20,30"}, "pedido:CRT:2", {}, {}, {"SIM_ANTES_ATV=2"}},
        {{"venda", "0", "50"}, {}, {}, {"PDV_ESC=1", "PDV_REPETIR=1"}, {"SIM_ANTES_ATV=1"}},
        {{"venda", "1", "50"}, {}, {}, {"PDV_ESC=1", "PDV_REPETIR=1"}, {"SIM_ANTES_ATV=1"}},
        {{"adm", "1"}, {}, {}, {"PDV_ESC=1", "PDV_REPETIR=1"}, {"SIM_ANTES_ATV=1"}},
    };
    for (const Cenario& c : casos) {
        SCOPED_TRACE((c.args.join(' ') + " " + c.caixaEnv.join(' ') + " " + c.simEnv.join(' ')).toStdString());
        const QString raiz = path(QStringLiteral("a%1").arg(++n_));
        rodarCenario(raiz, c);
        const QStringList livro = linhas(raiz + "/livro.txt");
        EXPECT_FALSE(livro.filter(QStringLiteral("NCN")).isEmpty()) << livro.join(' ').toStdString();
        EXPECT_FALSE(linhas(raiz + "/mensagens.txt").filter(QStringLiteral("foi cancelada")).isEmpty());
    }
}

// The other file-exchange managers share these paths; Auttar adds its own field to a request and
// shows no message of its own for an undone transaction. Its sale and its report, killed at each
// step of their confirmations, keep the ledger's rules too.
TEST_F(Queda, AnAuttarSaleAndReportSurviveAKillAtEachStep) {
    gp_ = QStringLiteral("gpTefAuttar");
    pasta_ = QStringLiteral("Auttar_TefIP");
    QList<Cenario> casos;
    for (const char* modo : {"0", "1"}) {
        casos << Cenario{{"venda", modo, "20,30"}, {}, {}, {}, {}};
        casos << Cenario{{"adm", modo}, {}, {}, {}, {}};
    }
    matarEmCadaPasso(casos, {"resposta", "backup-meio", "marca", "antes:CNF", "pedido:CNF", "status:CNF",
                             "backup-apagado"},
                     4);
}
