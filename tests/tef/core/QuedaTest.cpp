// A card sale killed with SIGKILL at each of its steps, then started twice more, against the
// simulated manager in a process of its own, which keeps a ledger of what it was told. Whatever
// the moment of the crash, no approval is left open, nothing confirmed is undone, nothing
// unconfirmed is cancelled, and what the operator was told agrees with the ledger.
#include "tests/support/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <map>

class Queda : public testsupport::TempDirTest {
protected:
    // Runs the point of sale until it exits; true when it was killed.
    bool rodar(const QString& raiz, const QStringList& args, const QString& parada) {
        QProcess caixa;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("PDV_PARADA"));
        if (!parada.isEmpty()) env.insert(QStringLiteral("PDV_PARADA"), parada);
        caixa.setProcessEnvironment(env);
        caixa.start(QStringLiteral(CAIXA_TEF), QStringList{raiz} + args);
        EXPECT_TRUE(caixa.waitForFinished(30000)) << "the point of sale did not end";
        if (caixa.exitStatus() == QProcess::CrashExit) return true;
        EXPECT_EQ(caixa.exitCode(), 0) << caixa.readAllStandardError().toStdString();
        return false;
    }
    // Lets the manager finish what the dead point of sale left it.
    void aquietar(const QString& raiz) {
        QElapsedTimer t;
        t.start();
        while (QFile::exists(raiz + "/TEF_DIAL/req/intpos.001") && t.elapsed() < 10000) QThread::msleep(1);
        const QString ocioso = raiz + "/stop.ocioso";
        QFile(ocioso).open(QIODevice::WriteOnly);
        while (QFile::exists(ocioso) && t.elapsed() < 10000) QThread::msleep(1);
        EXPECT_FALSE(QFile::exists(ocioso)) << "the manager did not settle";
    }

    // One sale stopped at `parada`; false when the sale ended before reaching it.
    bool cenario(const QString& raiz, bool confirmarAntes, const QString& cartoes, const QString& parada) {
        for (const char* d : {"TEF_DIAL/req", "TEF_DIAL/resp", "TEF"}) QDir().mkpath(raiz + "/" + d);
        QFile ecf(raiz + "/ecf.txt");
        EXPECT_TRUE(ecf.open(QIODevice::WriteOnly));
        ecf.write("P 50.00");
        ecf.close();
        QProcess gp;
        gp.start(QStringLiteral(SIMULADOR_GP), {raiz + "/TEF_DIAL/req/intpos.001", raiz + "/TEF_DIAL/resp/intpos.001",
                                                raiz + "/TEF_DIAL/resp/intpos.sts", raiz + "/stop", raiz + "/livro.txt"});
        EXPECT_TRUE(gp.waitForStarted());
        const QString modo = confirmarAntes ? QStringLiteral("1") : QStringLiteral("0");
        const bool morreu = rodar(raiz, {"venda", modo, cartoes}, parada);
        if (morreu) {
            for (int i = 0; i < 2; ++i) {
                aquietar(raiz);
                rodar(raiz, {"recuperar", modo}, QString());
            }
        }
        aquietar(raiz);
        QFile(raiz + "/stop").open(QIODevice::WriteOnly);
        EXPECT_TRUE(gp.waitForFinished(10000));
        conferir(raiz);
        return morreu;
    }

    static QStringList linhas(const QString& arquivo) {
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    void conferir(const QString& raiz) {
        QStringList aprovadas;
        std::map<QString, QStringList> feitos;  // what each approval got after it, in order
        for (const QString& l : linhas(raiz + "/livro.txt")) {
            const QStringList p = l.split(QLatin1Char(' '));
            if (p.value(0) == QLatin1String("CRT")) aprovadas << p.value(1);
            else if (aprovadas.contains(p.value(1))) feitos[p.value(1)] << p.value(0);
        }
        for (const QString& nsu : aprovadas) {
            const QStringList& f = feitos[nsu];
            const std::string quem = "NSU " + nsu.toStdString() + ": " + f.join(' ').toStdString();
            EXPECT_FALSE(f.isEmpty()) << quem << " left approved";
            bool confirmada = false;
            for (const QString& d : f) {
                if (d == QLatin1String("CNF")) confirmada = true;
                if (d == QLatin1String("NCN")) {
                    EXPECT_FALSE(confirmada) << quem << " undone after its confirmation";
                }
                if (d == QLatin1String("CNC")) {
                    EXPECT_TRUE(confirmada) << quem << " cancelled unconfirmed";
                }
            }
        }
        static const QRegularExpression nsuRe(QStringLiteral("NSU: (\\w+)"));
        for (const QString& m : linhas(raiz + "/mensagens.txt")) {
            const bool cancelada = m.contains(QStringLiteral("foi cancelada"));
            const bool efetuada = m.startsWith(QStringLiteral("Transação TEF efetuada"));
            for (auto it = nsuRe.globalMatch(m); it.hasNext();) {
                const QString nsu = it.next().captured(1);
                const QStringList& f = feitos[nsu];
                if (cancelada) {
                    EXPECT_TRUE(f.contains("NCN") || f.contains("CNC")) << m.toStdString() << " but " << f.join(' ').toStdString();
                }
                if (efetuada) {
                    EXPECT_TRUE(f.contains("CNF") && !f.contains("NCN") && !f.contains("CNC"))
                        << m.toStdString() << " but " << f.join(' ').toStdString();
                }
            }
        }
    }
};

TEST_F(Queda, NoCardPaymentIsLostDoubledOrMisreportedWhereverTheSaleDies) {
    const QStringList paradas{"pedido:CRT", "status:CRT",  "resposta",   "backup-meio",   "pagamento",     "cupom-fechado",
                              "via",        "antes:CNF",   "pedido:CNF", "status:CNF",    "backup-apagado"};
    int n = 0;
    std::map<QString, int> mortes;  // every stop point must be met, or the test proves nothing there
    for (const bool confirmarAntes : {false, true}) {
        for (const char* cartoes : {"50", "20,30"}) {
            for (const QString& parada : paradas) {
                for (int vez = 1; vez <= 8; ++vez) {
                    const QString onde = parada + QLatin1Char(':') + QString::number(vez);
                    SCOPED_TRACE((onde + (confirmarAntes ? " confirming before the vouchers" : " confirming after") +
                                  " cards " + cartoes)
                                     .toStdString());
                    if (!cenario(path(QStringLiteral("c%1").arg(++n)), confirmarAntes, cartoes, onde)) break;
                    ++mortes[parada];
                    if (HasFailure()) return;
                }
            }
        }
    }
    for (const QString& parada : paradas) EXPECT_GT(mortes[parada], 0) << parada.toStdString() << " never reached";
    // Several cards: the earlier card's confirmation and backup rewrite are stop points too.
    EXPECT_GE(mortes["pedido:CNF"], 2 * 2 + 1);
}
