/*
 * Runs the TEF component against a simulated payment manager in one thread, with waits on a fake
 * clock. The component's drive C is mapped to a temporary folder where both sides exchange their
 * files. While the component waits for a file it calls OnAguardaResp, and that handler lets the
 * simulator take one step, so the answer turns up between two polls. The other handlers play the
 * printer and the operator and record what they were asked, for the tests to compare. SetUp has
 * the drive, the folders and the clock in place before criar() builds the component.
 */
#pragma once
#include "SimuladorGP.h"
#include "tef/core/TefFiles.h"
#include "tef/core/TulkTEFD.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>

#include <memory>

// A TEF component on the TEF_DIAL manager, whose folders live under a drive C of the test's
// own, with a fake clock and a printer that stays in payment with a subtotal of 50,00.
class TefFixture : public testsupport::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        qputenv("PDV_DRIVE_C", path().toLocal8Bit());
        QDir().mkpath(path("TEF_DIAL/req"));
        QDir().mkpath(path("TEF_DIAL/resp"));
        QDir().mkpath(path("TEF"));
        setCurrentClock(&clock);
        sim = std::make_unique<SimuladorGP>(path("TEF_DIAL/req/intpos.001"), path("TEF_DIAL/resp/intpos.001"),
                                            path("TEF_DIAL/resp/intpos.sts"));
        criar();
    }
    // The component goes first, while the clock is still installed. The clock is a member of the
    // fixture, so the global pointer to it is cleared before it is destroyed.
    void TearDown() override {
        tef.reset();
        setCurrentClock(nullptr);
        tef::setFileSystem(nullptr);
        qunsetenv("PDV_DRIVE_C");
    }

    // Builds a new component while the folders, backups, simulator and recorded lists stay as they
    // are, which is how a restart of the program is played. Handlers and settings a test put on
    // the previous component must be set again afterwards.
    void criar() {
        tef = std::make_unique<TTulkTEFD>();
        tef->setPathBackup(path("TEF"));
        tef->setEsperaSleep(100);
        tef->setAutoFinalizarCupom(false);
        tef->TEFDial()->AutoAtivarGP = false;
        tef->OnAguardaResp = [this](const QString& arquivo, int segundos, bool& interromper) {
            esperas << std::make_pair(arquivo, segundos);
            // A wait reports -1 once it has ended; the simulator takes no step then.
            if (segundos >= 0 && passoEmCadaEspera) sim->passo();
            if (pararNaResposta && arquivo.endsWith(QLatin1String("resp\\intpos.001"))) interromper = true;
        };
        tef->OnExibeMsg = [this](TTulkTEFDOperacaoMensagem op, const QString& msg, int& resultado) {
            mensagens << std::make_pair(op, msg);
            // Also kept among the printer events, so a test can see that the prompt came between
            // the two copies.
            if (op == opmDestaqueVia) eventos << msg;
            resultado = mrYes;
        };
        tef->OnComandaECF = [this](TTulkTEFDOperacaoECF op, TTulkTEFDResp&, int& ret) {
            comandos << op;
            eventos << IdentificadorOperacaoECF(op);
            if (op == opeFechaCupom || op == opeCancelaCupom) estado = QStringLiteral("L");
            ret = 1;
        };
        tef->OnComandaECFAbreVinculado = [this](const QString& coo, const QString& indice, double valor, int& ret) {
            eventos << QStringLiteral("Vinculado %1 %2 %3").arg(coo, indice).arg(valor);
            ret = 1;
        };
        tef->OnComandaECFImprimeVia = [this](TTulkTEFDTipoRelatorio tipo, int via, const QStringList& l, int& ret) {
            vias << via;
            eventos << QStringLiteral("%1 %2 %3").arg(IdentificadorTipoRelatorio(tipo)).arg(via).arg(l.join("|"));
            ret = 1;
        };
        tef->OnInfoECF = [this](TTulkTEFDInfoECF op, QString& ret) {
            ret = op == ineEstadoECF ? estado : op == ineSubTotal ? subTotal : QStringLiteral("0");
        };
    }

    bool existe(const QString& name) { return QFile::exists(path(name)); }
    QStringList backups() { return QDir(path("TEF")).entryList({"Tulk_*.tef"}, QDir::Files, QDir::Name); }
    // Writes a backup as the component leaves one.
    void backup(int n, const QString& header, const QString& nsu, bool confirmado) {
        // backup(1, "CRT", "777", true) gives Tulk_TEF_DIAL_001.tef with 012-000 = 777, 027-000 =
        // F777 and 899-001 = S.
        writeFile(QStringLiteral("TEF/Tulk_TEF_DIAL_%1.tef").arg(n, 3, 10, QLatin1Char('0')),
                  QStringLiteral("000-000 = %1\r\n001-000 = %2\r\n003-000 = 1000\r\n009-000 = 0\r\n"
                                 "010-000 = REDE\r\n012-000 = %3\r\n027-000 = F%3\r\n899-001 = %4\r\n"
                                 "899-002 = 01\r\n999-999 = 0\r\n")
                      .arg(header).arg(n).arg(nsu, confirmado ? "S" : "N")
                      .toLatin1());
    }
    // The operation and NSU of every request that undoes or confirms something.
    QStringList acoes() {
        // ATV requests are left out. A request without an NSU keeps the trailing space, so a
        // payment reads "CRT " and its undoing "NCN 4711".
        QStringList a;
        for (const auto& p : sim->pedidos)
            if (p.at("000-000") != QLatin1String("ATV"))
                a << p.at("000-000") + QLatin1Char(' ') + (p.count("012-000") ? p.at("012-000") : QString());
        return a;
    }
    QStringList headers() {
        QStringList h;
        for (const auto& p : sim->pedidos) h << p.at("000-000");
        return h;
    }

    FakeClock clock{EncodeDateTime(2026, 12, 29, 10, 0, 0, 0)};
    std::unique_ptr<SimuladorGP> sim;
    std::unique_ptr<TTulkTEFD> tef;
    bool passoEmCadaEspera = true;
    bool pararNaResposta = false;
    QString estado = QStringLiteral("P");
    QString subTotal = QStringLiteral("50,00");
    QStringList eventos;
    QList<std::pair<QString, int>> esperas;
    QList<std::pair<TTulkTEFDOperacaoMensagem, QString>> mensagens;
    QList<TTulkTEFDOperacaoECF> comandos;
    QList<int> vias;
};
