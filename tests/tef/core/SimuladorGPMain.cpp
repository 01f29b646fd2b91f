// The simulated payment manager as a program of its own: SimuladorGP <req> <resp> <sts> <stop>
// [ledger]. It approves every transaction until the stop file appears (or a minute has gone).
// SIM_ATRASO_MS delays each response by that many milliseconds after its status;
// SIM_PARTIDA_MS writes each response in two halves that many milliseconds apart;
// SIM_ANTES_ATV=n holds the n-th response back until just before the status of the next ATV.
// Whenever it finds nothing to do, it deletes the file <stop>.ocioso: a test that creates that
// file and sees it go knows the manager has finished what it was handed.
#include "SimuladorGP.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) return 2;
    SimuladorGP gp(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    const QString stop = QString::fromLocal8Bit(argv[4]);
    if (argc == 6) gp.livro = QString::fromLocal8Bit(argv[5]);
    gp.atrasoRespostaMs = qEnvironmentVariableIntValue("SIM_ATRASO_MS");
    gp.respostaPartidaMs = qEnvironmentVariableIntValue("SIM_PARTIDA_MS");
    gp.respostaAntesDoATV = qEnvironmentVariableIntValue("SIM_ANTES_ATV");
    int nsu = 1000;
    gp.setRoteiro([&](const SimuladorGP::Resposta& pedido) { return SimuladorGP::aprovada(pedido, QString::number(++nsu)); });
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(stop) && timer.elapsed() < 60000) {
        if (!gp.passo()) {
            if (QFile::exists(stop + QStringLiteral(".ocioso"))) QFile::remove(stop + QStringLiteral(".ocioso"));
            QThread::msleep(1);
        }
    }
    return 0;
}
