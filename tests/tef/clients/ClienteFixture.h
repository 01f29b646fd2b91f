#pragma once
#include "tef/core/TulkTEFD.h"
#include "tests/support/TempDir.h"

#include <QDir>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// A TEF component whose drive C is the test's own folder, under a fake clock, with a printer
// in payment (subtotal 50,00) that records what it is told. The simulated manager answers on
// the client's polls (passo).
class ClienteFixture : public testsupport::TempDirTest {
protected:
    virtual void registrar() = 0;
    virtual void passo() = 0;

    void SetUp() override {
        TempDirTest::SetUp();
        qputenv("PDV_DRIVE_C", path().toLocal8Bit());
        QDir().mkpath(path("TEF"));
        setCurrentClock(&clock);
        registrar();
        criarComponente();
    }
    // A new component, as the next start of the point of sale makes it.
    void criarComponente() {
        tef = std::make_unique<TTulkTEFD>();
        tef->setPathBackup(path("TEF"));
        tef->setEsperaSleep(100);
        tef->setAutoFinalizarCupom(false);
        tef->OnAguardaResp = [this](const QString& arquivo, int segundos, bool& interromper) {
            esperas << std::make_pair(arquivo, segundos);
            if (segundos >= 0 && !interromperEspera) passo();
            interromper = interromperEspera;
        };
        tef->OnExibeMsg = [this](TTulkTEFDOperacaoMensagem op, const QString& msg, int& resultado) {
            mensagens << std::make_pair(op, msg);
            resultado = op == opmYesNo ? respostaSimNao : mrYes;
        };
        tef->OnComandaECF = [this](TTulkTEFDOperacaoECF op, TTulkTEFDResp&, int& ret) {
            eventos << IdentificadorOperacaoECF(op);
            ret = 1;
        };
        tef->OnComandaECFAbreVinculado = [](const QString&, const QString&, double, int& ret) { ret = 1; };
        tef->OnComandaECFImprimeVia = [this](TTulkTEFDTipoRelatorio, int via, const QStringList& l, int& ret) {
            eventos << QStringLiteral("via %1: %2").arg(via).arg(l.join("|"));
            ret = 1;
        };
        tef->OnInfoECF = [this](TTulkTEFDInfoECF op, QString& ret) {
            ret = op == ineEstadoECF ? estado : op == ineSubTotal ? QStringLiteral("50,00") : QStringLiteral("0");
        };
    }
    // Writes a field into a backup, as a step of the sale before the crash would have.
    void marcarBackup(const QString& nome, int identificacao, int sequencia, const QString& valor) {
        TTulkTEFDArquivo conteudo;
        conteudo.LeArquivo(path("TEF/") + nome);
        conteudo.GravaInformacao(identificacao, sequencia, valor);
        conteudo.GravarArquivo(path("TEF/") + nome);
    }
    QStringList backups(const QString& cliente) const {
        return QDir(path("TEF")).entryList({"Tulk_" + cliente + "_*.tef"}, QDir::Files);
    }
    // What the operator is told of a payment the manager must cancel, and of confirmed ones.
    static QString naoCancelada(const QString& cliente, const QString& nsu, const QString& valor) {
        return "Transação TEF não cancelada.\r\nCancele-a no gerenciador " + cliente + ".\r\n\r\nNSU: " + nsu +
               "\r\nValor: " + valor;
    }
    static QString reimprimir(const QStringList& nsus) {
        QString linhas;
        for (const QString& n : nsus) linhas += "NSU: " + n + "\r\n";
        return "Transação TEF efetuada.\r\nFavor reimprimir último Cupom.\r\n" + linhas +
               "\r\n(Para Cielo utilizar os 6 últimos dígitos.)";
    }
    void TearDown() override {
        tef.reset();
        setCurrentClock(nullptr);
        qunsetenv("PDV_DRIVE_C");
    }

    FakeClock clock{EncodeDateTime(2026, 12, 29, 10, 0, 5, 0)};
    std::unique_ptr<TTulkTEFD> tef;
    QString estado = QStringLiteral("P");
    int respostaSimNao = mrYes;
    bool interromperEspera = false;
    QStringList eventos;
    QList<std::pair<QString, int>> esperas;
    QList<std::pair<TTulkTEFDOperacaoMensagem, QString>> mensagens;
};
