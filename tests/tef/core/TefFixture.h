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
        setCurrentClock(&clock);
        sim = std::make_unique<SimuladorGP>(path("TEF_DIAL/req/intpos.001"), path("TEF_DIAL/resp/intpos.001"),
                                            path("TEF_DIAL/resp/intpos.sts"));
        criar();
    }
    void TearDown() override {
        tef.reset();
        setCurrentClock(nullptr);
        tef::setFileSystem(nullptr);
        qunsetenv("PDV_DRIVE_C");
    }

    void criar() {
        tef = std::make_unique<TTulkTEFD>();
        tef->setPathBackup(path("TEF"));
        tef->setEsperaSleep(100);
        tef->setAutoFinalizarCupom(false);
        tef->TEFDial()->AutoAtivarGP = false;
        tef->OnAguardaResp = [this](const QString& arquivo, int segundos, bool& interromper) {
            esperas << std::make_pair(arquivo, segundos);
            if (segundos >= 0 && passoEmCadaEspera) sim->passo();
            if (pararNaResposta && arquivo.endsWith(QLatin1String("resp\\intpos.001"))) interromper = true;
        };
        tef->OnExibeMsg = [this](TTulkTEFDOperacaoMensagem op, const QString& msg, int& resultado) {
            mensagens << std::make_pair(op, msg);
            resultado = mrYes;
        };
        tef->OnComandaECF = [this](TTulkTEFDOperacaoECF op, TTulkTEFDResp&, int& ret) {
            comandos << op;
            ret = 1;
        };
        tef->OnComandaECFAbreVinculado = [](const QString&, const QString&, double, int& ret) { ret = 1; };
        tef->OnComandaECFImprimeVia = [this](TTulkTEFDTipoRelatorio, int via, const QStringList&, int& ret) {
            vias << via;
            ret = 1;
        };
        tef->OnInfoECF = [this](TTulkTEFDInfoECF op, QString& ret) {
            ret = op == ineEstadoECF ? estado : op == ineSubTotal ? QStringLiteral("50,00") : QStringLiteral("0");
        };
    }

    bool existe(const QString& name) { return QFile::exists(path(name)); }
    QStringList backups() { return QDir(path("TEF")).entryList({"Tulk_*.tef"}, QDir::Files, QDir::Name); }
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
    QList<std::pair<QString, int>> esperas;
    QList<std::pair<TTulkTEFDOperacaoMensagem, QString>> mensagens;
    QList<TTulkTEFDOperacaoECF> comandos;
    QList<int> vias;
};
