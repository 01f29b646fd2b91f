#pragma once
#include "tef/core/TulkTEFD.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QMap>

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
    // The test's own pointers into the component, after each new one.
    virtual void criado() {}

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
        if (!arqLog.isEmpty()) tef->setArqLOG(arqLog);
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
        criado();
    }
    // The next start of the point of sale, with the receipt still open: what the backups hold
    // is cancelled. Returns how many transactions the component reported as cancelled.
    int reiniciar(TTulkTEFDTipo tipo) {
        criarComponente();
        cancelados = 0;
        tef->OnDepoisCancelarTransacoes = [this](TTulkTEFDRespostasPendentes& r) { cancelados += r.Count(); };
        estado = QStringLiteral("P");
        mensagens.clear();
        tef->Inicializar(tipo);
        return cancelados;
    }
    // Two starts after a crash left the backups `todos` of the payments `nsus`, each of `valor`,
    // the one numbered `marcado` (from 1; 0 for none) with its final confirmation on its way:
    // that one is confirmed and goes at the first start; every other one is named to the
    // operator, newest first, at each start, and stays. The backups are restored afterwards.
    void conferirCadaBackup(TTulkTEFDTipo tipo, const QString& cliente, const QStringList& todos,
                            const QStringList& nsus, const QString& valor, int marcado) {
        SCOPED_TRACE(marcado);
        QMap<QString, QByteArray> salvos;
        for (const QString& b : todos) salvos[b] = readFile("TEF/" + b);
        if (marcado) marcarBackup(todos.at(marcado - 1), 899, 4, "F");
        respostaSimNao = 0;  // not cancelled at the manager yet
        for (int inicio = 1; inicio <= 2; ++inicio) {
            SCOPED_TRACE(inicio);
            EXPECT_EQ(reiniciar(tipo), 0);
            QList<std::pair<TTulkTEFDOperacaoMensagem, QString>> esperadas;
            for (qsizetype i = todos.size(); i >= 1; --i)
                if (i != marcado) esperadas << std::make_pair(opmYesNo, perguntaCancelada(cliente, nsus.at(i - 1), valor));
            if (marcado && inicio == 1) esperadas << std::make_pair(opmOK, reimprimir({nsus.at(marcado - 1)}));
            EXPECT_EQ(mensagens, esperadas);
            QStringList restam = todos;
            if (marcado) restam.removeAt(marcado - 1);
            EXPECT_EQ(backups(cliente), restam);
        }
        for (auto it = salvos.cbegin(); it != salvos.cend(); ++it) writeFile("TEF/" + it.key(), it.value());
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
    // The same at a start, with the question whether the operator has cancelled it there.
    static QString perguntaCancelada(const QString& cliente, const QString& nsu, const QString& valor) {
        return naoCancelada(cliente, nsu, valor) + "\r\n\r\nA transação já foi cancelada no gerenciador " + cliente + "?";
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
    int cancelados = 0;
    QString estado = QStringLiteral("P");
    int respostaSimNao = mrYes;
    bool interromperEspera = false;
    QString arqLog;  // the components' log file, when set
    QStringList eventos;
    QList<std::pair<QString, int>> esperas;
    QList<std::pair<TTulkTEFDOperacaoMensagem, QString>> mensagens;
};
