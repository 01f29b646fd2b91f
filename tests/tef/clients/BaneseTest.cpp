#include "tef/clients/TulkTEFDBanese.h"
#include "tef/core/TefFiles.h"
#include "fiscal/util/TulkUtil.h"
#include "ClienteFixture.h"
#include "tests/tef/core/RecordingFiles.h"
#include "tests/tef/core/KillPointFiles.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The Banese manager as the client sees it: it takes a command the moment it lands in the
// request folder and, after a few of the client's polls, answers with the status file and
// then the response file.
class SimuladorBanese : public RecordingFiles {
public:
    bool rename(const QString& from, const QString& to) override {
        const bool ok = RecordingFiles::rename(from, to);
        if (ok && to.endsWith(QLatin1String("pergunta.txt"))) {
            QByteArray bytes;
            tef::FileSystem::read(to, bytes);
            comandos << bytes;
            if (bytes.startsWith("CF")) backupsAoConfirmar << QDir(pastaBackup).entryList({"*.tef"}, QDir::Files);
            tef::FileSystem::remove(to);
            if (!bytes.startsWith("CF")) pendente = true;
        }
        return ok;
    }
    void write(const QString& name, const QByteArray& bytes) override {
        if (semBackup && name.contains(QLatin1String(".tef"))) throw EFCreateError(QStringLiteral("disco cheio"));
        RecordingFiles::write(name, bytes);
    }
    bool remove(const QString& name) override {
        if (!falhaAoApagar.isEmpty() && name.endsWith(falhaAoApagar)) return false;
        return tef::FileSystem::remove(name);
    }
    bool read(const QString& name, QByteArray& bytes) override {
        // The response as a manager that creates it empty, or writes it in parts, leaves it.
        if (name.endsWith(QLatin1String("resp\\resposta.txt")) && Now() < inteiraEm && exists(name)) {
            bytes = resposta.left(partes);
            return true;
        }
        return tef::FileSystem::read(name, bytes);
    }
    void passo() {
        if (!pendente) return;
        if (++polls == 2) write(QStringLiteral("C:\\bcard\\resp\\status.txt"), "0\r\n");
        if (polls == 3) {
            if (partes >= 0) inteiraEm = Now() + atrasoPartes / 86400.0;
            write(QStringLiteral("C:\\bcard\\resp\\resposta.txt"), resposta);
            pendente = false;
            polls = 0;
        }
    }
    QByteArray resposta;
    QList<QByteArray> comandos;
    QString pastaBackup;
    QStringList backupsAoConfirmar;  // what the backup folder held at each confirmation
    QString falhaAoApagar;
    bool semBackup = false;  // a backup cannot be written (a full disk)
    // When 0 or above, the response reads as its first `partes` bytes for `atrasoPartes` seconds.
    int partes = -1;
    double atrasoPartes = 0.5;
    TDateTime inteiraEm = 0;
    bool pendente = false;
    int polls = 0;
};

// An answer whose first line carries the code at characters 19 and 20 and the text from 25 on.
QByteArray resposta(const char* codigo, const QByteArray& texto) {
    return QByteArray(18, '9') + codigo + "    " + texto + "\r\n";
}

class Banese : public ClienteFixture {
protected:
    void registrar() override { RegistrarTEFDBanese(); }
    void passo() override {
        if (reentrar) {
            reentrar = false;
            EXPECT_TRUE(tef->AguardandoResposta());
            try {
                banese->ADM();
                ADD_FAILURE();
            } catch (const ETulkTEFDErro& e) {
                EXPECT_EQ(e.message(), QStringLiteral("Requisição anterior não concluida"));
            }
        }
        simulador->passo();
    }
    void SetUp() override {
        ClienteFixture::SetUp();
        QDir().mkpath(path("bcard/req"));
        QDir().mkpath(path("bcard/resp"));
        tef::setFileSystem(&sim);
        sim.pastaBackup = path("TEF");
        tef->Inicializar(gpBanese);
    }
    void TearDown() override {
        ClienteFixture::TearDown();
        tef::setFileSystem(nullptr);
    }
    bool existe(const QString& name) { return QFile::exists(path(name)); }
    QStringList backups() { return ClienteFixture::backups("Banese"); }
    void criado() override { banese = static_cast<TTulkTEFDBanese*>(tef->TEFBanese()); }
    int reiniciar() { return ClienteFixture::reiniciar(gpBanese); }

    SimuladorBanese sim;
    SimuladorBanese* simulador = &sim;  // the one answering
    TTulkTEFDBanese* banese = nullptr;
    bool reentrar = false;
};

}  // namespace

TEST_F(Banese, Settings) {
    EXPECT_EQ(banese->Name(), "Banese");
    EXPECT_EQ(banese->Tipo(), gpBanese);
    EXPECT_EQ(banese->ArqReq(), "C:\\bcard\\req\\pergunta.txt");
    EXPECT_EQ(banese->ArqRespMovBkp(), "C:\\bcard\\copiamovimento.txt");
    EXPECT_TRUE(banese->TTulkTEFDClass::ArqReq().isEmpty());
    EXPECT_TRUE(tef->ArqReq().isEmpty());
    banese->setArqReq("  C:\\x\\p.txt ");
    EXPECT_EQ(banese->ArqReq(), "C:\\x\\p.txt");
    try {
        banese->AtivarGP();
        FAIL();
    } catch (const ETulkTEFDErro& e) {
        EXPECT_EQ(e.message(), QStringLiteral("CliBanese não pode ser ativado localmente"));
    }
    EXPECT_FALSE(banese->CNC("", "", 0, 0));  // a cancellation is the operator's, at the manager
}

TEST_F(Banese, ApprovedPaymentConfirmsAndKeepsTheVoucher) {
    // 100 characters: the voucher is characters 25 to 64 and 65 to 100.
    const QByteArray texto = QByteArray(40, 'A') + QByteArray(36, 'B');
    sim.resposta = resposta("00", texto);
    ASSERT_TRUE(tef->CRT(10.50, "03"));

    ASSERT_EQ(sim.comandos.size(), 2);
    EXPECT_EQ(sim.comandos.at(0), "SP0001TTTTC000000001050\r\n");
    EXPECT_EQ(sim.comandos.at(1), "CF0000TTTT00\r\n");
    // The payment's backup is on the disk before its confirmation goes out.
    EXPECT_EQ(sim.backupsAoConfirmar, QStringList{"Tulk_Banese_001.tef"});
    EXPECT_EQ(readFile("bcard/resposta.txt"), sim.resposta);
    EXPECT_FALSE(existe("bcard/req/pergunta.txt"));
    EXPECT_FALSE(existe("bcard/resp/status.txt"));
    EXPECT_FALSE(existe("bcard/resp/resposta.txt"));
    // The status wait then the response wait, each closed with -1, and the names are the component's (empty).
    ASSERT_FALSE(esperas.isEmpty());
    EXPECT_TRUE(esperas.first().first.isEmpty());
    EXPECT_EQ(std::count_if(esperas.begin(), esperas.end(), [](auto& e) { return e.second == -1; }), 2);

    ASSERT_EQ(tef->RespostasPendentes().Count(), 1);
    TTulkTEFDResp* r = tef->RespostasPendentes().Objects(0);
    EXPECT_NE(dynamic_cast<TTulkTEFDRespBanese*>(r), nullptr);
    EXPECT_EQ(r->NSU, "100005");
    EXPECT_EQ(r->ModalidadePagtoDescrita, "T.E.F.");
    EXPECT_EQ(r->Header, "CRT");
    EXPECT_EQ(r->IndiceFPG_ECF(), "03");
    EXPECT_DOUBLE_EQ(r->ValorTotal, 10.50);
    EXPECT_EQ(r->TextoEspecialOperador, "IMPRIMINDO...");
    EXPECT_EQ(r->ImagemComprovante1aVia, QStringList({QString(40, 'A'), QString(36, 'B')}));
    EXPECT_EQ(r->ImagemComprovante2aVia, r->ImagemComprovante1aVia);
    EXPECT_TRUE(r->TransacaoAprovada());
    // Kept for recovery after a crash.
    EXPECT_EQ(QDir(path("TEF")).entryList(QDir::Files), QStringList({"Tulk_Banese_001.tef"}));

    // The component's confirmation later sends the command again.
    tef->CNF("", "100005", "");
    EXPECT_EQ(sim.comandos.size(), 3);
    EXPECT_EQ(sim.comandos.at(2), "CF0000TTTT00\r\n");
}

TEST_F(Banese, DeclinedPaymentShowsTheManagersMessage) {
    sim.resposta = resposta("05", "CARTAO RECUSADO");
    EXPECT_FALSE(tef->CRT(10.50, "03"));
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_EQ(mensagens.at(0), std::make_pair(opmOK, QStringLiteral("CARTAO RECUSADO")));
    EXPECT_EQ(tef->RespostasPendentes().Count(), 0);
    EXPECT_EQ(sim.comandos.size(), 1);  // no confirmation
    EXPECT_FALSE(existe("bcard/resp/resposta.txt"));
    EXPECT_FALSE(existe("bcard/resposta.txt"));
    EXPECT_FALSE(existe("bcard/req/pergunta.txt"));
}

TEST_F(Banese, NoSecondRequestWhileWaiting) {
    reentrar = true;
    sim.resposta = resposta("00", "X");
    EXPECT_TRUE(tef->CRT(10.50, "03"));
    EXPECT_FALSE(reentrar);
    EXPECT_FALSE(banese->AguardandoResposta());
}

TEST_F(Banese, TheComponentReportsWaitingForTheStatusOnly) {
    // (seconds, component waiting) at each poll and at each end of a wait (-1).
    QList<std::pair<int, bool>> vistos;
    auto fixture = tef->OnAguardaResp;
    tef->OnAguardaResp = [&](const QString& arquivo, int segundos, bool& interromper) {
        vistos << std::make_pair(segundos, tef->AguardandoResposta());
        fixture(arquivo, segundos, interromper);
    };
    sim.resposta = resposta("00", "X");
    EXPECT_TRUE(tef->CRT(10.50, "03"));
    // Two polls for the status file, then the response wait, which leaves the flag alone.
    EXPECT_EQ(vistos, (QList<std::pair<int, bool>>{{0, true}, {0, true}, {-1, false}, {0, false}, {-1, false}}));
    EXPECT_FALSE(tef->AguardandoResposta());
}

TEST_F(Banese, InterruptedWaitFailsOnTheMissingResponse) {
    interromperEspera = true;
    sim.resposta = resposta("00", "X");
    EXPECT_THROW(tef->CRT(10.50, "03"), ETulkTEFDArquivo);
    EXPECT_FALSE(banese->AguardandoResposta());
    EXPECT_EQ(tef->RespostasPendentes().Count(), 0);
}

TEST_F(Banese, ExchangeFileThatCannotBeDeleted) {
    writeFile("bcard/resp/status.txt", "0");
    sim.falhaAoApagar = QStringLiteral("status.txt");
    try {
        tef->CRT(10.50, "03");
        FAIL();
    } catch (const ETulkTEFDArquivo& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Erro ao apagar o arquivo:\r\nC:\\bcard\\resp\\status.txt"));
    }
    EXPECT_TRUE(sim.comandos.isEmpty());
}

TEST_F(Banese, AdministrativeMenu) {
    int opcao = 1;
    banese->OnObtemInformacao = [&](int& item) {
        EXPECT_EQ(item, -1);
        item = opcao;
    };
    // Reprint without a kept response.
    EXPECT_FALSE(tef->ADM(gpBanese));
    EXPECT_EQ(mensagens.last(), std::make_pair(opmOK, QStringLiteral("Não existe arquivo de resposta para imprimir")));
    EXPECT_TRUE(eventos.isEmpty());
    EXPECT_TRUE(sim.comandos.isEmpty());

    // Movement report: kept apart from the payment copy, printed once, not confirmed.
    estado = QStringLiteral("L");
    opcao = 3;
    sim.resposta = resposta("00", "MOVIMENTO DO DIA");
    mensagens.clear();
    EXPECT_TRUE(tef->ADM(gpBanese));
    EXPECT_EQ(sim.comandos, QList<QByteArray>({"SP0001TTTTM\r\n"}));
    EXPECT_EQ(readFile("bcard/copiamovimento.txt"), sim.resposta);
    EXPECT_FALSE(existe("bcard/resposta.txt"));
    EXPECT_EQ(eventos, QStringList({"opeAbreGerencial", "via 1: MOVIMENTO DO DIA", "opeFechaGerencial"}));
    ASSERT_EQ(mensagens.size(), 2);
    EXPECT_EQ(mensagens.at(0), std::make_pair(opmExibirMsgOperador, QStringLiteral("IMPRIMINDO...")));
    EXPECT_EQ(mensagens.at(1).first, opmRemoverMsgOperador);

    // Option 2 confirms; a reprint then prints the kept copy.
    opcao = 2;
    sim.resposta = resposta("00", "RELATORIO");
    eventos.clear();
    EXPECT_TRUE(tef->ADM(gpBanese));
    EXPECT_EQ(sim.comandos.mid(1), QList<QByteArray>({"SP0001TTTTL\r\n", "CF0000TTTT00\r\n"}));
    opcao = 1;
    EXPECT_TRUE(tef->ADM(gpBanese));
    EXPECT_EQ(eventos.count("via 1: RELATORIO"), 2);
    // A report leaves nothing for the next start to confirm or undo.
    EXPECT_TRUE(backups().isEmpty());
}

TEST_F(Banese, EmptyAdministrativeVoucherAsksToRetry) {
    banese->OnObtemInformacao = [](int& item) { item = 2; };
    sim.resposta = resposta("00", "");
    respostaSimNao = 0;
    EXPECT_TRUE(tef->ADM(gpBanese));
    ASSERT_EQ(mensagens.size(), 2);
    EXPECT_EQ(mensagens.at(0), std::make_pair(opmExibirMsgOperador, QStringLiteral("IMPRIMINDO...")));
    EXPECT_EQ(mensagens.at(1),
              std::make_pair(opmYesNo, QStringLiteral("Impressora não responde\r\nDeseja imprimir novamente ?")));
    EXPECT_TRUE(eventos.isEmpty());
}

TEST_F(Banese, DecoderReadsTheNumberedFields) {
    TTulkTEFDResp fonte;
    TTulkTEFDArquivo& c = fonte.Conteudo();
    c.GravaInformacao(105, 0, "20261229103000");
    c.GravaInformacao(130, 0, "500");
    c.GravaInformacao(501, 0, "1");
    c.GravaInformacao(505, 0, "2");
    c.GravaInformacao(141, 1, "29012027");
    c.GravaInformacao(142, 1, "2500");
    c.GravaInformacao(141, 2, "28022027");
    c.GravaInformacao(142, 2, "2500");
    c.GravaInformacao(613, 0, "12345678901234567890ABCDEF1234");
    c.GravaInformacao(899, 1, "s");
    c.GravaInformacao(899, 103, "5000");
    TTulkTEFDRespBanese r;
    r.Assign(fonte);
    EXPECT_EQ(r.DataHoraTransacaoHost, EncodeDateTime(2026, 12, 29, 10, 30, 0, 0));
    EXPECT_DOUBLE_EQ(r.Saque, 5.0);
    EXPECT_DOUBLE_EQ(r.ValorTotal, 55.0);
    EXPECT_EQ(r.TipoPessoa, 'F');
    EXPECT_EQ(r.Cheque, "ABCDEF");
    EXPECT_TRUE(r.CNFEnviado());
    ASSERT_EQ(r.Parcelas.size(), 2u);
    EXPECT_EQ(r.Parcelas[1].Vencimento, EncodeDate(2027, 2, 28));
    EXPECT_DOUBLE_EQ(r.Parcelas[1].Valor, 25.0);
}

TEST_F(Banese, PrinterRefusingThePaymentCancelsThePendingOnes) {
    tef->setAutoEfetuarPagamento(true);
    int tentativas = 0;
    bool sempreFalha = false;
    tef->OnComandaECFPagamento = [&](const QString& indice, double valor, int& ret) {
        EXPECT_EQ(indice, "03");
        EXPECT_DOUBLE_EQ(valor, 10.5);
        ret = ++tentativas == 1 || sempreFalha ? 0 : 1;
    };
    sim.resposta = resposta("00", "COMPROVANTE");
    ASSERT_TRUE(tef->CRT(10.50, "03"));
    EXPECT_EQ(tentativas, 2);  // a yes retries
    ASSERT_EQ(tef->RespostasPendentes().Count(), 1);
    EXPECT_EQ(tef->RespostasPendentes().Objects(0)->OrdemPagamento(), 2);
    EXPECT_DOUBLE_EQ(tef->RespostasPendentes().SaldoAPagar(), 39.5);

    tef->RespostasPendentes().Clear();
    sempreFalha = true;
    respostaSimNao = 0;
    mensagens.clear();
    eventos.clear();
    EXPECT_TRUE(tef->CRT(10.50, "03"));
    EXPECT_EQ(mensagens.first(),
              std::make_pair(opmYesNo, QStringLiteral("Impressora não responde\r\nDeseja imprimir novamente ?")));
    EXPECT_TRUE(eventos.contains("opeCancelaCupom"));
    EXPECT_EQ(tef->RespostasPendentes().Count(), 0);
}

// The manager takes no cancellation from the automation: a payment that should be undone
// (unconfirmed) or cancelled (confirmed) is left to the operator, named by its NSU and amount,
// and stays in its backup, at every start.
TEST_F(Banese, PaymentsTheAutomationCannotUndoAreLeftToTheOperator) {
    sim.resposta = resposta("00", "COMPROVANTE");
    for (const bool confirmada : {false, true}) {
        SCOPED_TRACE(confirmada);
        criarComponente();
        tef->Inicializar(gpBanese);
        ASSERT_TRUE(tef->CRT(10.50, "03"));
        const QString nsu = tef->RespostasPendentes().Objects(0)->NSU;
        const QString backup = path("TEF/") + backups().value(0);
        if (confirmada) {
            TTulkTEFDArquivo conteudo;
            conteudo.LeArquivo(backup);
            conteudo.GravaInformacao(899, 1, QStringLiteral("S"));
            conteudo.GravarArquivo(backup);
        }
        const qsizetype comandos = sim.comandos.size();
        respostaSimNao = 0;  // not cancelled at the manager yet
        for (int inicio = 1; inicio <= 2; ++inicio) {
            SCOPED_TRACE(inicio);
            EXPECT_EQ(reiniciar(), 0);
            EXPECT_EQ(mensagens, (QList<std::pair<TTulkTEFDOperacaoMensagem, QString>>{
                                     {opmYesNo, perguntaCancelada("Banese", nsu, "10,50")}}));
            EXPECT_TRUE(QFile::exists(backup));
            EXPECT_EQ(sim.comandos.size(), comandos);
        }
        // Asked directly, the cancellation is refused the same way.
        mensagens.clear();
        EXPECT_FALSE(tef->CNC(QString(), nsu, 0, 10.50));
        ASSERT_EQ(mensagens.size(), 1);
        EXPECT_TRUE(mensagens.at(0).second.contains("NSU: " + nsu));
        EXPECT_THROW(tef->NCN(QString(), nsu, QString(), 10.50), ETulkTEFDErro);
        // At a start the operator says it was cancelled there: the backup goes.
        respostaSimNao = mrYes;
        EXPECT_EQ(reiniciar(), 1);
        EXPECT_FALSE(QFile::exists(backup));
        EXPECT_EQ(sim.comandos.size(), comandos);
    }
}

// Banese writes no linked document into its responses, so nothing but the backup tells one
// payment from another: each one left by a crash is settled on its own. One whose final
// confirmation was on its way (899-004 "F") is confirmed again; every other one is left to
// the operator, at each start, whatever the others got.
TEST_F(Banese, EachBackupLeftByACrashIsItsOwnPayment) {
    sim.resposta = resposta("00", "COMPROVANTE");
    QStringList nsus;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(tef->CRT(10.50, "03"));
        nsus << tef->RespostasPendentes().Objects(i)->NSU;
    }
    ASSERT_EQ(nsus.size(), 3);
    ASSERT_EQ(nsus.removeDuplicates(), 0);
    const QStringList todos = backups();
    ASSERT_EQ(todos.size(), 3);
    for (const int marcado : {0, 2, 3}) {  // which backup's confirmation was on its way (0: none)
        const qsizetype comandos = sim.comandos.size();
        conferirCadaBackup(gpBanese, "Banese", todos, nsus, "10,50", marcado);
        EXPECT_EQ(sim.comandos.size() - comandos, marcado ? 1 : 0);  // its confirmation, sent again
    }
}

// The command files appear whole under the name the manager reads, and the kept copies of
// its answers survive a crash whole: each goes to a temporary name, reaches the disk, is moved
// into place, and the folder reaches the disk.
TEST_F(Banese, CommandsAndKeptAnswersReachTheDiskWhole) {
    banese->OnObtemInformacao = [](int& item) { item = 3; };
    estado = QStringLiteral("L");
    sim.resposta = resposta("00", "MOVIMENTO");
    ASSERT_TRUE(tef->ADM(gpBanese));
    estado = QStringLiteral("P");
    sim.resposta = resposta("00", "COMPROVANTE");
    ASSERT_TRUE(tef->CRT(10.50, "03"));
    const QStringList comando{"write pergunta.tmp", "flush pergunta.tmp", "rename pergunta.tmp pergunta.txt",
                              "folder pergunta.txt"};
    EXPECT_EQ(sim.log.count(comando.at(2)), 3);  // the movement, the payment and its confirmation
    EXPECT_TRUE(emSequencia(sim.log, comando)) << sim.log.join(" / ").toStdString();
    for (const char* copia : {"copiamovimento.txt", "resposta.txt"}) {
        const QString c = QString::fromLatin1(copia);
        EXPECT_TRUE(emSequencia(sim.log, {"write " + c + ".tmp", "flush " + c + ".tmp",
                                          "replace " + c + ".tmp " + c, "folder " + c}))
            << copia;
    }
    EXPECT_FALSE(existe("bcard/resposta.txt.tmp"));
    EXPECT_FALSE(existe("bcard/req/pergunta.tmp"));
}

// An approval that comes after the wait was stopped, found by the next transaction or by the
// next start, is kept as a backup and left to the operator, never deleted unsettled.
TEST_F(Banese, AnApprovalThatComesAfterTheWaitIsLeftToTheOperator) {
    for (const bool reinicio : {false, true}) {
        SCOPED_TRACE(reinicio);
        interromperEspera = true;
        sim.resposta = resposta("00", "COMPROVANTE");
        const QString nsuEnviado = FormatarDataHoraBR(Now(), QStringLiteral("hhnnss"));
        EXPECT_THROW(tef->CRT(10.50, "03"), ETulkTEFDArquivo);
        clock.advance(60 * 1000);  // the next transaction, or the next start, comes later
        // The manager answers late.
        writeFile("bcard/resp/status.txt", "0\r\n");
        writeFile("bcard/resp/resposta.txt", resposta("00", "TARDIO"));
        interromperEspera = false;
        sim.pendente = false;
        mensagens.clear();
        respostaSimNao = 0;
        if (reinicio) {
            EXPECT_EQ(reiniciar(), 0);
            EXPECT_EQ(mensagens.size(), 1);  // one box about it
        } else {
            ASSERT_TRUE(tef->CRT(10.50, "03"));
        }
        ASSERT_FALSE(mensagens.isEmpty());
        EXPECT_TRUE(mensagens.first().second.startsWith("Transação TEF não cancelada.\r\nCancele-a no gerenciador Banese."));
        // Also after a new start, the payment is told with its amount and the NSU it was sent with.
        EXPECT_TRUE(mensagens.first().second.contains("NSU: " + nsuEnviado + "\r\nValor: 10,50"))
            << mensagens.first().second.toStdString();
        const QStringList b = backups();
        ASSERT_FALSE(b.isEmpty());
        TTulkTEFDRespBanese tardia;
        tardia.LeArquivo(path("TEF/") + b.first());
        EXPECT_TRUE(tardia.RespostaTardia());
        EXPECT_TRUE(tardia.ImagemComprovante1aVia.join("|").contains("TARDIO"));
        for (const QString& f : backups()) QFile::remove(path("TEF/") + f);
        criarComponente();
        tef->Inicializar(gpBanese);
    }
}

// A payment whose backup cannot be saved is not confirmed at the manager, and the operator is
// told to cancel it there, since the automation cannot, before the failure is raised.
TEST_F(Banese, ApprovedPaymentWhoseBackupCannotBeSavedIsLeftToTheOperator) {
    sim.resposta = resposta("00", "COMPROVANTE");
    sim.semBackup = true;
    EXPECT_THROW(tef->CRT(10.50, "03"), EFCreateError);
    EXPECT_EQ(sim.comandos, QList<QByteArray>{"SP0001TTTTC000000001050\r\n"});
    EXPECT_EQ(mensagens, (QList<std::pair<TTulkTEFDOperacaoMensagem, QString>>{
                             {opmOK, naoCancelada("Banese", "100005", "10,50")}}));
    EXPECT_TRUE(tef->RespostasPendentes().isEmpty());
    EXPECT_TRUE(backups().isEmpty());
}

// Started with the printer free and the vouchers confirmed first, the point of sale confirms
// what the backups hold; a late approval there is still only the operator's to cancel, and he
// is asked, as in a cancellation run, whether he did.
TEST_F(Banese, ALateApprovalFoundByAConfirmingStartIsSettledOnTheOperatorsWord) {
    interromperEspera = true;
    sim.resposta = resposta("00", "COMPROVANTE");
    EXPECT_THROW(tef->CRT(10.50, "03"), ETulkTEFDArquivo);
    writeFile("bcard/resp/status.txt", "0\r\n");
    writeFile("bcard/resp/resposta.txt", resposta("00", "TARDIO"));
    interromperEspera = false;
    sim.pendente = false;
    for (const int resposta : {0, mrYes}) {
        SCOPED_TRACE(resposta);
        criarComponente();
        tef->ConfirmarAntesDosComprovantes = true;
        estado = QStringLiteral("L");
        respostaSimNao = resposta;
        mensagens.clear();
        tef->Inicializar(gpBanese);
        ASSERT_FALSE(mensagens.isEmpty());
        EXPECT_EQ(mensagens.last().first, opmYesNo);
        EXPECT_TRUE(mensagens.last().second.contains("Valor: 10,50"));
        EXPECT_EQ(backups().size(), resposta == mrYes ? 0 : 1);
    }
}

// A report asked for from the administrative menu whose answer comes after the wait is no
// payment: the next transaction drops it without telling the operator to cancel anything.
TEST_F(Banese, ALateAdministrativeAnswerIsNoPaymentToCancel) {
    banese->OnObtemInformacao = [](int& item) { item = 3; };
    interromperEspera = true;
    EXPECT_THROW(tef->ADM(gpBanese), ETulkTEFDArquivo);
    writeFile("bcard/resp/status.txt", "0\r\n");
    writeFile("bcard/resp/resposta.txt", resposta("00", "MOVIMENTO DO DIA"));
    interromperEspera = false;
    sim.pendente = false;
    mensagens.clear();
    sim.resposta = resposta("00", "COMPROVANTE");
    ASSERT_TRUE(tef->CRT(10.50, "03"));
    EXPECT_TRUE(mensagens.isEmpty()) << mensagens.value(0).second.toStdString();
    EXPECT_EQ(backups(), QStringList{"Tulk_Banese_001.tef"});  // the payment's own
}

// Once the manager has approved, a kill at any step from then on, before or after the payment's
// confirmation went out, leaves a trace of the approval on the disk: the next start asks the
// operator about it once, with one backup of it.
TEST_F(Banese, AKillAtAnyStepAfterTheApprovalLeavesItToTheOperator) {
    KillPointFiles<SimuladorBanese> files(path(), {"TEF", "bcard"},
                                          [this] { return existe("bcard/resp/resposta.txt"); });
    files.resposta = resposta("00", "COMPROVANTE");
    files.pastaBackup = path("TEF");
    simulador = &files;
    tef::setFileSystem(&files);
    const bool aprovada = tef->CRT(10.50, "03");
    tef::setFileSystem(&sim);
    simulador = &sim;
    ASSERT_TRUE(aprovada);
    EXPECT_EQ(files.comandos, (QList<QByteArray>{"SP0001TTTTC000000001050\r\n", "CF0000TTTT00\r\n"}));
    ASSERT_GT(files.pontos.size(), 2);
    respostaSimNao = 0;  // not cancelled at the manager yet
    for (const auto& ponto : files.pontos) {
        SCOPED_TRACE(ponto.passo.toStdString());
        files.restaurar(ponto);
        reiniciar();
        QStringList perguntas;
        for (const auto& m : mensagens)
            if (m.first == opmYesNo) perguntas << m.second;
        EXPECT_EQ(perguntas, QStringList{perguntaCancelada("Banese", "100005", "10,50")});
        EXPECT_EQ(backups().size(), 1);
    }
}

// A manager that creates its response empty, or writes it in parts, and finishes it a moment
// later: the response is read again until whole. One that stays empty is no refusal: its
// waiting record stays, so that its answer is settled when it comes.
TEST_F(Banese, AResponseWrittenInPartsIsReadWhole) {
    const QByteArray texto = QByteArray(40, 'A') + QByteArray(36, 'B');
    sim.resposta = resposta("00", texto);
    for (const int partes : {0, 10, 40}) {
        SCOPED_TRACE(partes);
        sim.partes = partes;
        mensagens.clear();
        ASSERT_TRUE(tef->CRT(10.50, "03"));
        ASSERT_EQ(tef->RespostasPendentes().Count(), 1);
        EXPECT_EQ(tef->RespostasPendentes().Objects(0)->ImagemComprovante1aVia,
                  QStringList({QString(40, 'A'), QString(36, 'B')}));
        EXPECT_TRUE(mensagens.isEmpty());
        tef->ConfirmarTransacoesPendentes();
    }
    sim.partes = 0;
    sim.atrasoPartes = 3600;
    EXPECT_THROW(tef->CRT(10.50, "03"), ETulkTEFDArquivo);
    EXPECT_TRUE(tef->RespostasPendentes().isEmpty());
    EXPECT_TRUE(existe("TEF/Tulk_Banese_EmEspera.txt"));
    EXPECT_TRUE(existe("bcard/resp/resposta.txt"));
    // Found, still half-written, before the next payment: read whole, and left to the operator.
    sim.partes = 10;
    sim.atrasoPartes = 0.5;
    sim.inteiraEm = Now() + 0.5 / 86400.0;
    mensagens.clear();
    respostaSimNao = 0;
    ASSERT_TRUE(tef->CRT(10.50, "03"));
    EXPECT_EQ(mensagens.value(0).second.left(60), naoCancelada("Banese", "100005", "10,50").left(60));
    EXPECT_EQ(backups().size(), 2);  // the late approval's and the new payment's
}
