#pragma once
// The point of sale's TEF side killed with SIGKILL at chosen steps of an operation, or stopped
// in a wait whose answer comes late, then started again as new processes, against the
// simulated manager in a process of its own, which keeps a ledger of what it was told. The
// program is the component's own point of sale (tef_caixa_teste) or the one that goes through
// the application's adapter; both take the same arguments. The checks: no approval is left
// open, nothing is undone after its confirmation may have reached the manager, nothing
// unconfirmed is cancelled, nothing is cancelled twice, a sale's cards are all kept or all
// undone, and what the operator was told agrees with the ledger.
#include "tests/support/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

struct Cenario {
    QStringList args;           // mode, confirmation mode, and what the mode takes
    QString parada;             // where the first run dies
    QString paradaRecuperacao;  // where the first start after it dies
    QStringList caixaEnv, simEnv;  // "NAME=value"
    // The first start after the kill: once the manager finished what it was handed (-1), or so
    // many milliseconds after the kill, whatever the manager is doing then.
    int reinicioMs = -1;
};

}  // namespace

class QuedaBase : public testsupport::TempDirTest {
protected:
    // What each new drive C needs besides the exchange folders (settings, libraries).
    virtual void prepararRaiz(const QString&) {}
    // The manager's program and its arguments: it answers until the file "stop" appears,
    // deletes "stop.ocioso" whenever it is idle, and keeps its ledger in "livro.txt".
    virtual QStringList simulador(const QString& raiz) {
        const QString pasta = raiz + "/" + pasta_;
        return {QStringLiteral(SIMULADOR_GP), pasta + "/req/intpos.001", pasta + "/resp/intpos.001",
                pasta + "/resp/intpos.sts", raiz + "/stop", raiz + "/livro.txt"};
    }
    static void aplicar(QProcessEnvironment& env, const QStringList& vars) {
        for (const QString& v : vars) env.insert(v.section(QLatin1Char('='), 0, 0), v.section(QLatin1Char('='), 1));
    }
    // Runs the point of sale until it exits; true when it was killed.
    bool rodar(const QString& raiz, const QStringList& args, const QString& parada, const QStringList& vars = {}) {
        QProcess caixa;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"PDV_PARADA", "PDV_ESC", "PDV_LIMITE", "PDV_RELOGIO_REAL"}) env.remove(QLatin1String(v));
        env.insert(QStringLiteral("PDV_GP"), gp_);
        if (!parada.isEmpty()) env.insert(QStringLiteral("PDV_PARADA"), parada);
        aplicar(env, caixaEnv_);
        aplicar(env, vars);
        caixa.setProcessEnvironment(env);
        // The ledger tells which run the manager's lines belong to.
        QFile livro(raiz + QStringLiteral("/livro.txt"));
        if (livro.open(QIODevice::WriteOnly | QIODevice::Append)) livro.write("== " + args.value(0).toLatin1() + "\n");
        livro.close();
        caixa.start(caixa_, QStringList{raiz} + args);
        EXPECT_TRUE(caixa.waitForFinished(30000)) << "the point of sale did not end";
        if (caixa.exitStatus() == QProcess::CrashExit) return true;
        EXPECT_EQ(caixa.exitCode(), 0) << caixa.readAllStandardError().toStdString();
        return false;
    }
    // Lets the manager finish what the dead point of sale left it.
    void aquietar(const QString& raiz) {
        QElapsedTimer t;
        t.start();
        while (QFile::exists(raiz + "/" + pasta_ + "/" + pedido_) && t.elapsed() < 10000) QThread::msleep(1);
        const QString ocioso = raiz + "/stop.ocioso";
        QFile(ocioso).open(QIODevice::WriteOnly);
        while (QFile::exists(ocioso) && t.elapsed() < 10000) QThread::msleep(1);
        EXPECT_FALSE(QFile::exists(ocioso)) << "the manager did not settle";
    }

    // One operation stopped as the case says; false when it ended before reaching the stop.
    bool rodarCenario(const QString& raiz, const Cenario& c) {
        for (const QString& d : {pasta_ + "/req", pasta_ + "/resp", QStringLiteral("TEF")}) QDir().mkpath(raiz + "/" + d);
        prepararRaiz(raiz);
        QFile ecf(raiz + "/ecf.txt");
        EXPECT_TRUE(ecf.open(QIODevice::WriteOnly));
        ecf.write("P 50.00");
        ecf.close();
        QProcess gp;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        aplicar(env, c.simEnv);
        gp.setProcessEnvironment(env);
        const QStringList simulador = this->simulador(raiz);
        gp.start(simulador.first(), simulador.mid(1));
        EXPECT_TRUE(gp.waitForStarted());
        const QString modo = c.args.value(1);
        bool morreu = rodar(raiz, c.args, c.parada, c.caixaEnv);
        if (morreu || !c.caixaEnv.isEmpty()) {
            bool recuperacaoMorreu = false;
            // The starts keep the first run's clock.
            const QStringList relogio = c.caixaEnv.filter(QStringLiteral("PDV_RELOGIO_REAL"));
            for (int i = 0; i < 2; ++i) {
                if (i == 0 && c.reinicioMs >= 0) QThread::msleep(c.reinicioMs);
                else aquietar(raiz);
                const bool parar = i == 0 && !c.paradaRecuperacao.isEmpty();
                const bool m = rodar(raiz, {"recuperar", modo}, parar ? c.paradaRecuperacao : QString(), relogio);
                if (parar) recuperacaoMorreu = m;
            }
            if (!c.paradaRecuperacao.isEmpty()) {
                aquietar(raiz);
                rodar(raiz, {"recuperar", modo}, QString(), relogio);
                morreu = morreu && recuperacaoMorreu;
            }
        }
        aquietar(raiz);
        QFile(raiz + "/stop").open(QIODevice::WriteOnly);
        EXPECT_TRUE(gp.waitForFinished(10000));
        // The first try of a card paid again at once is no card of the sale: it alone is undone.
        conferir(raiz, c.args.value(0) == QLatin1String("venda") && !c.caixaEnv.contains(QStringLiteral("PDV_REPETIR=1")));
        EXPECT_TRUE(QDir(raiz + "/TEF").entryList({"Tulk_*"}, QDir::Files).isEmpty()) << "a backup was left";
        return morreu;
    }

    static QStringList linhas(const QString& arquivo) {
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The ledger's rules, and the operator's messages against it.
    virtual void conferir(const QString& raiz, bool venda) {
        QStringList aprovadas, cartoes;
        std::map<QString, QStringList> feitos;      // what each approval got after it, in order
        std::map<QString, QString> cancelamentoDe;  // cancellation transaction -> what it cancels
        for (const QString& l : linhas(raiz + "/livro.txt")) {
            const QStringList p = l.split(QLatin1Char(' '));
            const QString op = p.value(0), nsu = p.value(1);
            if (op == QLatin1String("==")) continue;
            if (op == QLatin1String("CNC")) {
                EXPECT_TRUE(feitos[nsu].contains("CNF")) << "NSU " << nsu.toStdString() << " cancelled unconfirmed";
                if (p.value(2) == QLatin1String("->")) {
                    aprovadas << p.value(3);
                    cancelamentoDe[p.value(3)] = nsu;
                }
            } else if (op == QLatin1String("CNF") || op == QLatin1String("NCN")) {
                const std::string quem = "NSU " + nsu.toStdString() + ": " + feitos[nsu].join(' ').toStdString();
                if (op == QLatin1String("NCN")) {
                    EXPECT_FALSE(feitos[nsu].contains("CNF")) << quem << " undone after its confirmation";
                }
                feitos[nsu] << op;
            } else {
                aprovadas << nsu;
                if (op == QLatin1String("CRT")) cartoes << nsu;
            }
        }
        // A transaction stands when it was confirmed and no confirmed cancellation undid it.
        std::map<QString, int> cancelamentosFeitos;
        for (const auto& [cnc, original] : cancelamentoDe)
            if (feitos[cnc].contains("CNF")) ++cancelamentosFeitos[original];
        auto vale = [&](const QString& nsu) { return feitos[nsu].contains("CNF") && cancelamentosFeitos[nsu] == 0; };
        for (const QString& nsu : aprovadas) {
            const std::string quem = "NSU " + nsu.toStdString() + ": " + feitos[nsu].join(' ').toStdString();
            EXPECT_FALSE(feitos[nsu].isEmpty()) << quem << " left approved";
            EXPECT_LE(cancelamentosFeitos[nsu], 1) << quem << " cancelled more than once";
        }
        if (venda && vendaInteira_) {
            std::set<bool> destinos;
            for (const QString& nsu : cartoes) destinos.insert(vale(nsu));
            EXPECT_LE(destinos.size(), 1u) << "half a sale kept: " << cartoes.join(' ').toStdString();
        }
        static const QRegularExpression nsuRe(QStringLiteral("NSU: (\\w+)"));
        for (const QString& m : linhas(raiz + "/mensagens.txt")) {
            const bool cancelada = m.contains(QStringLiteral("foi cancelada"));
            const bool desfeito = m.contains(QStringLiteral("foi desfeito"));
            const bool efetuada = m.startsWith(QStringLiteral("Transação TEF efetuada"));
            for (auto it = nsuRe.globalMatch(m); it.hasNext();) {
                const QString nsu = it.next().captured(1);
                const std::string diz = m.toStdString() + " but " + feitos[nsu].join(' ').toStdString();
                if (cancelada) {
                    EXPECT_FALSE(cancelamentoDe.count(nsu)) << "a cancellation told as a card: " << diz;
                    EXPECT_TRUE(feitos[nsu].contains("NCN") || cancelamentosFeitos[nsu] > 0) << diz;
                }
                if (desfeito) {
                    EXPECT_TRUE(feitos[nsu].contains("NCN")) << diz;
                }
                if (efetuada) {
                    EXPECT_TRUE(feitos[nsu].contains("CNF") && !feitos[nsu].contains("NCN")) << diz;
                    // A card that a confirmed cancellation undid was not carried out.
                    EXPECT_EQ(cancelamentosFeitos[nsu], 0) << "a cancelled card told as carried out: " << diz;
                }
            }
        }
    }

    // Every stop point met at every occurrence until the operation ends before it.
    void matarEmCadaPasso(const QList<Cenario>& casos, const QStringList& paradas, int maxVez,
                          bool naRecuperacao = false) {
        std::map<QString, int> mortes;  // every stop point must be met, or the test proves nothing there
        for (const Cenario& base : casos) {
            for (const QString& parada : paradas) {
                for (int vez = 1; vez <= maxVez; ++vez) {
                    Cenario c = base;
                    const QString onde = parada + QLatin1Char(':') + QString::number(vez);
                    (naRecuperacao ? c.paradaRecuperacao : c.parada) = onde;
                    SCOPED_TRACE((c.args.join(' ') + " stopped at " + c.parada + " / " + c.paradaRecuperacao).toStdString());
                    if (!rodarCenario(path(QStringLiteral("c%1").arg(++n_)), c)) break;
                    ++mortes[parada];
                    if (HasFailure()) return;
                }
            }
        }
        for (const QString& parada : paradas) EXPECT_GT(mortes[parada], 0) << parada.toStdString() << " never reached";
        mortes_ = mortes;
    }

    // Whether a sale's cards stand or fall together: not where each card is final at once.
    bool vendaInteira_ = true;
    // The point-of-sale program and what every run of it gets in its environment.
    QString caixa_;
    QStringList caixaEnv_;
    // The manager the point of sale runs on, its exchange folder under drive C, and the request
    // file in it that the manager takes.
    QString gp_ = QStringLiteral("gpTefDial");
    QString pasta_ = QStringLiteral("TEF_DIAL");
    QString pedido_ = QStringLiteral("req/intpos.001");
    int n_ = 0;
    std::map<QString, int> mortes_;
};

