#include "tef/clients/TulkTEFDTicketCar.h"
#include "tef/core/TefFiles.h"
#include "ClienteFixture.h"
#include "tests/tef/core/RecordingFiles.h"
#include "tests/tef/core/NoBackupFiles.h"
#include "tests/tef/core/KillPointFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The TicketCar manager, answering on the client's first poll after a request appeared.
struct SimuladorTicketCar {
    void passo() {
        if (faltam > 0 && --faltam == 0) gravar("/TCS/RX/INTTCS.001", resposta);
        QFile req(raiz + "/TCS/TX/INTTCS.001");
        if (!req.open(QIODevice::ReadOnly)) return;
        pedidos << req.readAll();
        req.remove();
        faltam = respostaDepois;
        if (!resposta.isEmpty() && !respostaDepois) gravar("/TCS/RX/INTTCS.001", resposta);
        gravar("/TCS/RX/INTTCS.RET", status);
    }
    void gravar(const char* nome, const QByteArray& bytes) {
        QFile f(raiz + nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString raiz;
    QByteArray status = "517-000 = 0\r\n";
    QByteArray resposta;
    QList<QByteArray> pedidos;
    // When above 0, the response follows the status that many polls later.
    int respostaDepois = 0;
    int faltam = 0;
};

class TicketCar : public ClienteFixture {
protected:
    void registrar() override { RegistrarTEFDTicketCar(); }
    void passo() override { sim.passo(); }
    void criado() override { tc = static_cast<TTulkTEFDTicketCar*>(tef->TEFTicketCar()); }
    void SetUp() override {
        ClienteFixture::SetUp();
        QDir().mkpath(path("TCS/TX"));
        QDir().mkpath(path("TCS/RX"));
        QDir().mkpath(path("TCS/runs"));
        // The manager's program only records how it was started.
        writeFile("TCS/tcs.exe", "#!/bin/sh\nd=$(dirname \"$0\")\necho \"x$*\" > \"$d/args.$$\" && mv \"$d/args.$$\" \"$d/runs/\"\n");
        QFile::setPermissions(path("TCS/tcs.exe"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        sim.raiz = path();
        respostaSimNao = 0;
        tc->NumLoja = 12;
        tc->NumCaixa = 3;
        tef->Inicializar(gpTicketCar);
    }
    void TearDown() override {
        // The program outlives the request: let it finish before its folder goes.
        esperarProgramas();
        ClienteFixture::TearDown();
    }
    // Every run of the program leaves a file with its arguments; it runs on its own, so wait for it.
    QStringList esperarProgramas() {
        QElapsedTimer t;
        t.start();
        QDir runs(path("TCS/runs"));
        while (runs.entryList(QDir::Files).size() < programasIniciados && t.elapsed() < 10000) QThread::msleep(10);
        return runs.entryList(QDir::Files);
    }
    QByteArray argumentos() {
        const QStringList r = esperarProgramas();
        return r.isEmpty() ? QByteArray() : readFile("TCS/runs/" + r.first()).trimmed();
    }

    SimuladorTicketCar sim;
    TTulkTEFDTicketCar* tc = nullptr;
    int programasIniciados = 1;
};

}  // namespace

TEST_F(TicketCar, Settings) {
    programasIniciados = 0;
    EXPECT_EQ(tc->Name(), "TicketCar");
    EXPECT_EQ(tc->ArqSTS(), "C:\\TCS\\RX\\INTTCS.RET");
    EXPECT_EQ(tc->GPExeName(), "C:\\TCS\\tcs.exe");
    EXPECT_TRUE(tc->TTulkTEFDClass::ArqSTS().isEmpty());
    EXPECT_THROW(tc->AtivarGP(), ETulkTEFDErro);
    EXPECT_FALSE(tc->CNC("", "", 0, 0));  // a cancellation is the operator's, at the manager
}

TEST_F(TicketCar, ApprovedPaymentWritesTheSaleAndBuildsTheResponse) {
    tc->OnObtemDadosVenda = [](int& gnf, int& coo, int& cnf, int& produto, int& prodServ, int& iss, int& tot,
                               QString& codTCS, QString& descricao, double& quant, double& desc, double& unit) {
        gnf = 7, coo = 1234, cnf = 8, produto = 55, prodServ = 1, iss = 0, tot = 2;
        codTCS = "GAS", descricao = "GASOLINA COMUM";
        quant = 1.5, desc = 0.25, unit = 16.666;
    };
    sim.resposta = "514-000 = 2\r\n515-001 = \"ABC\"\r\n515-002 = \"TICKET CAR\"\r\n133-000 = 998877\r\n";
    ASSERT_TRUE(tef->CRT(25.00, "04"));

    ASSERT_EQ(sim.pedidos.size(), 1);
    EXPECT_EQ(sim.pedidos.at(0),
              "500-000 = CRT\r\n501-000 = 36005\r\n502-000 = 3\r\n503-000 = 7\r\n504-000 = 1234\r\n505-000 = 12\r\n"
              "506-000 = GAS\r\n507-000 = 150\r\n508-000 = 25\r\n509-000 = 55\r\n509-001 = GASOLINA COMUM\r\n"
              "510-000 = 2500\r\n518-000 = 1\r\n519-000 = 16666\r\n520-000 = 0\r\n521-000 = 8\r\n522-000 = 2\r\n"
              "999-999 = 0\r\n");
    EXPECT_EQ(argumentos(), "x");
    EXPECT_FALSE(QFile::exists(path("TCS/RX/INTTCS.RET")));
    EXPECT_FALSE(QFile::exists(path("TCS/RX/INTTCS.001")));

    ASSERT_EQ(tef->RespostasPendentes().Count(), 1);
    TTulkTEFDResp* r = tef->RespostasPendentes().Objects(0);
    EXPECT_NE(dynamic_cast<TTulkTEFDRespTicketCar*>(r), nullptr);
    EXPECT_EQ(r->TipoGP, gpTicketCar);
    EXPECT_EQ(r->NSU, "100005");
    EXPECT_EQ(r->CodigoAutorizacaoTransacao, "998877");
    EXPECT_EQ(r->ModalidadePagtoDescrita, "T.E.F.");
    EXPECT_EQ(r->Header, "CRT");
    EXPECT_DOUBLE_EQ(r->ValorTotal, 25.0);
    EXPECT_EQ(r->ImagemComprovante1aVia, QStringList({"ABC", "TICKET CAR"}));
    EXPECT_TRUE(r->TextoEspecialOperador.isEmpty());
    // Kept for recovery after a crash.
    EXPECT_EQ(QDir(path("TEF")).entryList(QDir::Files), QStringList({"Tulk_TicketCar_001.tef"}));
    EXPECT_TRUE(readFile("TEF/Tulk_TicketCar_001.tef").contains("899-002 = 04"));
    EXPECT_EQ(tc->Resp().Conteudo().AchaIndiceLinha(899, 130), -1);
}

TEST_F(TicketCar, RefusalsFailWithAnEmptyError) {
    struct Caso {
        QByteArray status, resposta;
        QList<std::pair<TTulkTEFDOperacaoMensagem, QString>> mensagens;
    };
    const Caso casos[] = {
        {"517-000 = 3\r\n517-001 = CARTAO BLOQUEADO\r\n", "514-000 = 0\r\n", {{opmOK, "CARTAO BLOQUEADO"}}},
        {"517-000 = 0\r\n", "", {}},
    };
    programasIniciados = 2;
    for (const Caso& c : casos) {
        sim.status = c.status;
        sim.resposta = c.resposta;
        mensagens.clear();
        try {
            tef->CRT(25.00, "04");
            ADD_FAILURE() << c.status.constData();
        } catch (const ETulkTEFDErro& e) {
            EXPECT_TRUE(e.message().isEmpty());
        }
        EXPECT_EQ(mensagens, c.mensagens);
        EXPECT_EQ(tef->RespostasPendentes().Count(), 0);
        EXPECT_FALSE(QFile::exists(path("TCS/TX/INTTCS.001")));
        EXPECT_TRUE(tc->Status().Linhas().isEmpty());
    }
}

TEST_F(TicketCar, InterruptedWaitFailsOnTheMissingStatus) {
    interromperEspera = true;
    EXPECT_THROW(tef->CRT(25.00, "04"), ETulkTEFDArquivo);
    EXPECT_FALSE(tc->AguardandoResposta());
}

TEST_F(TicketCar, PriceUpdateSendsTheApplicationsList) {
    tc->AtualizaPrecos = true;
    tc->OnObtemListaProdutos = [](QStringList& lista) {
        EXPECT_TRUE(lista.isEmpty());
        lista << "500-000 = ATP" << "600-001 = GAS;5,99" << "999-999 = 0";
    };
    sim.resposta = "514-000 = 1\r\n515-001 = \"PRECOS ATUALIZADOS\"\r\n";
    EXPECT_TRUE(tef->ADM(gpTicketCar));
    ASSERT_EQ(sim.pedidos.size(), 1);
    EXPECT_EQ(sim.pedidos.at(0), "500-000 = ATP\r\n600-001 = GAS;5,99\r\n999-999 = 0\r\n");
    EXPECT_EQ(argumentos(), "x/A");
    EXPECT_EQ(eventos, QStringList({"opeAbreGerencial", "via 1: PRECOS ATUALIZADOS", "opeFechaGerencial"}));
    // A report leaves nothing for the next start to confirm or undo.
    EXPECT_TRUE(QDir(path("TEF")).entryList(QDir::Files).isEmpty());
}

TEST_F(TicketCar, AdministrativeRequestWithoutVoucherAsksToRetry) {
    sim.resposta = "514-000 = 0\r\n";
    EXPECT_TRUE(tef->ADM(gpTicketCar));
    EXPECT_EQ(sim.pedidos.at(0), "500-000 = ADM\r\n501-000 = 36005\r\n999-999 = 0\r\n");
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_EQ(mensagens.at(0),
              std::make_pair(opmYesNo, QStringLiteral("Impressora não responde\r\nDeseja imprimir novamente ?")));
    EXPECT_TRUE(eventos.isEmpty());
}

TEST_F(TicketCar, ProgramThatCannotStart) {
    programasIniciados = 0;
    tc->setGPExeName(QStringLiteral("C:\\TCS\\ausente.exe"));
    try {
        tef->CRT(25.00, "04");
        FAIL();
    } catch (const ETulkTEFDErro& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Erro ao executar o programa:\r\nC:\\TCS\\ausente.exe"));
    }
    EXPECT_FALSE(QFile::exists(path("TCS/TX/INTTCS.001")));
}

TEST_F(TicketCar, LineBreaksInTheSaleStayInsideTheirFields) {
    programasIniciados = 2;
    tc->OnObtemDadosVenda = [](int&, int&, int&, int&, int&, int&, int&, QString& codTCS, QString& descricao,
                               double&, double&, double&) {
        codTCS = "GAS\n";
        descricao = "GASOLINA\r\n510-000 = 1";
    };
    sim.resposta = "514-000 = 1\r\n515-001 = \"OK\"\r\n";
    ASSERT_TRUE(tef->CRT(25.00, "04"));
    ASSERT_EQ(sim.pedidos.size(), 1);
    const QList<QByteArray> linhas = sim.pedidos.at(0).split('\n');
    EXPECT_TRUE(linhas.contains("506-000 = GAS \r"));
    EXPECT_TRUE(linhas.contains("509-001 = GASOLINA  510-000 = 1\r"));
    EXPECT_TRUE(linhas.contains("510-000 = 2500\r"));
    EXPECT_EQ(std::count_if(linhas.begin(), linhas.end(), [](const QByteArray& l) { return l.startsWith("510-"); }), 1);

    // The price list's lines too: each one the application gives stays one line.
    tc->AtualizaPrecos = true;
    tc->OnObtemListaProdutos = [](QStringList& lista) { lista << "600-001 = GAS\r\n999-999 = 0" << "999-999 = 0"; };
    EXPECT_TRUE(tef->ADM(gpTicketCar));
    ASSERT_EQ(sim.pedidos.size(), 2);
    EXPECT_EQ(sim.pedidos.at(1), "600-001 = GAS  999-999 = 0\r\n999-999 = 0\r\n");
}

// The manager takes no cancellation from the automation: a payment that should be undone is
// left to the operator and stays in its backup.
TEST_F(TicketCar, PaymentTheAutomationCannotUndoIsLeftToTheOperator) {
    sim.resposta = "514-000 = 1\r\n515-001 = \"OK\"\r\n";
    ASSERT_TRUE(tef->CRT(25.00, "04"));
    EXPECT_EQ(reiniciar(gpTicketCar), 0);
    EXPECT_EQ(mensagens, (QList<std::pair<TTulkTEFDOperacaoMensagem, QString>>{
                             {opmYesNo, perguntaCancelada("TicketCar", "100005", "25,00")}}));
    EXPECT_EQ(QDir(path("TEF")).entryList(QDir::Files), QStringList({"Tulk_TicketCar_001.tef"}));
    // Once the operator says it was cancelled at the manager, the backup goes, and the log says so.
    arqLog = path("tef.log");
    respostaSimNao = mrYes;
    EXPECT_EQ(reiniciar(gpTicketCar), 1);
    EXPECT_TRUE(QDir(path("TEF")).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(readFile("tef.log").contains("Cancelamento no gerenciador informado pelo operador. NSU: 100005"));
}

// TicketCar writes no linked document into its responses, so nothing but the backup tells one
// payment from another: each one left by a crash is settled on its own. One whose final
// confirmation was on its way (899-004 "F") counts as confirmed; every other one is left to
// the operator, at each start, whatever the others got.
TEST_F(TicketCar, EachBackupLeftByACrashIsItsOwnPayment) {
    programasIniciados = 2;
    sim.resposta = "514-000 = 1\r\n515-001 = \"OK\"\r\n";
    QStringList nsus;
    for (int i = 0; i < 2; ++i) {
        clock.advance(60000);
        ASSERT_TRUE(tef->CRT(20.00, "04"));
        nsus << tef->RespostasPendentes().Objects(i)->NSU;
    }
    const QStringList todos = backups("TicketCar");
    ASSERT_EQ(todos.size(), 2);
    for (const int marcado : {0, 1, 2})  // which backup's confirmation was on its way (0: none)
        conferirCadaBackup(gpTicketCar, "TicketCar", todos, nsus, "20,00", marcado);
}

// The request appears whole under the name the manager reads: it goes to the temporary name,
// reaches the disk, is moved into place, and the folder reaches the disk.
TEST_F(TicketCar, RequestReachesTheDiskWhole) {
    RecordingFiles files;
    tef::setFileSystem(&files);
    sim.resposta = "514-000 = 1\r\n515-001 = \"OK\"\r\n";
    const bool aprovada = tef->CRT(25.00, "04");
    tef::setFileSystem(nullptr);
    ASSERT_TRUE(aprovada);
    EXPECT_TRUE(emSequencia(files.log, {"write INTTCS.tmp", "flush INTTCS.tmp", "rename INTTCS.tmp INTTCS.001",
                                        "folder INTTCS.001"}))
        << files.log.join(" / ").toStdString();
}

// An approval that comes after the wait was stopped is kept as a backup and left to the
// operator, never deleted unsettled by the next transaction.
TEST_F(TicketCar, AnApprovalThatComesAfterTheWaitIsLeftToTheOperator) {
    for (const bool reinicio : {false, true}) {
        SCOPED_TRACE(reinicio);
        interromperEspera = true;
        const QString nsuEnviado = FormatarDataHoraBR(Now(), QStringLiteral("hhnnss"));
        EXPECT_THROW(tef->CRT(25.00, "04"), ETulkTEFDArquivo);
        clock.advance(60 * 1000);
        writeFile("TCS/RX/INTTCS.RET", "517-000 = 0\r\n");
        writeFile("TCS/RX/INTTCS.001", "514-000 = 1\r\n515-001 = \"TARDIO\"\r\n");
        interromperEspera = false;
        mensagens.clear();
        sim.resposta = "514-000 = 1\r\n515-001 = \"OK\"\r\n";
        if (reinicio) {
            programasIniciados = 1;
            EXPECT_EQ(reiniciar(gpTicketCar), 0);
            EXPECT_EQ(mensagens.size(), 1);  // one box about it
        } else {
            programasIniciados = 2;
            ASSERT_TRUE(tef->CRT(25.00, "04"));
        }
        ASSERT_FALSE(mensagens.isEmpty());
        EXPECT_TRUE(mensagens.first().second.startsWith("Transação TEF não cancelada.\r\nCancele-a no gerenciador TicketCar."));
        // Also after a new start, the payment is told with its amount and the NSU it was sent with.
        EXPECT_TRUE(mensagens.first().second.contains("NSU: " + nsuEnviado + "\r\nValor: 25,00"))
            << mensagens.first().second.toStdString();
        const QStringList b = backups("TicketCar");
        ASSERT_EQ(b.size(), reinicio ? 1 : 2);
        TTulkTEFDRespTicketCar tardia;
        tardia.LeArquivo(path("TEF/") + b.first());
        EXPECT_TRUE(tardia.RespostaTardia());
        EXPECT_TRUE(tardia.ImagemComprovante1aVia.join("|").contains("TARDIO"));
        EXPECT_DOUBLE_EQ(tardia.ValorTotal, 25.0);
        esperarProgramas();
        for (const QString& f : b) QFile::remove(path("TEF/") + f);
        criarComponente();
        tef->Inicializar(gpTicketCar);
    }
}

// A payment whose backup cannot be saved is approved at the manager for good: the operator is
// told to cancel it there before the failure is raised.
TEST_F(TicketCar, ApprovedPaymentWhoseBackupCannotBeSavedIsLeftToTheOperator) {
    NoBackupFiles files;
    tef::setFileSystem(&files);
    sim.resposta = "514-000 = 1\r\n515-001 = \"OK\"\r\n";
    EXPECT_THROW(tef->CRT(25.00, "04"), EFCreateError);
    tef::setFileSystem(nullptr);
    EXPECT_EQ(mensagens, (QList<std::pair<TTulkTEFDOperacaoMensagem, QString>>{
                             {opmOK, naoCancelada("TicketCar", "100005", "25,00")}}));
    EXPECT_TRUE(tef->RespostasPendentes().isEmpty());
    EXPECT_TRUE(QDir(path("TEF")).entryList(QDir::Files).isEmpty());
}

// An administrative answer that comes after the wait is no payment: the next transaction drops
// it without telling the operator to cancel anything.
TEST_F(TicketCar, ALateAdministrativeAnswerIsNoPaymentToCancel) {
    programasIniciados = 2;
    interromperEspera = true;
    EXPECT_THROW(tef->ADM(gpTicketCar), ETulkTEFDArquivo);
    writeFile("TCS/RX/INTTCS.RET", "517-000 = 0\r\n");
    writeFile("TCS/RX/INTTCS.001", "514-000 = 1\r\n515-001 = \"PRECOS\"\r\n");
    interromperEspera = false;
    mensagens.clear();
    sim.resposta = "514-000 = 1\r\n515-001 = \"OK\"\r\n";
    ASSERT_TRUE(tef->CRT(25.00, "04"));
    EXPECT_TRUE(mensagens.isEmpty()) << mensagens.value(0).second.toStdString();
    EXPECT_EQ(backups("TicketCar"), QStringList{"Tulk_TicketCar_001.tef"});
}

// Once the manager has approved, the approval is final there: a kill at any step from then on
// leaves a trace of it on the disk, and the next start asks the operator about it once, with
// one backup of it.
TEST_F(TicketCar, AKillAtAnyStepAfterTheApprovalLeavesItToTheOperator) {
    KillPointFiles<> files(path(), {"TEF", "TCS/RX", "TCS/TX"}, [this] { return QFile::exists(path("TCS/RX/INTTCS.RET")); });
    sim.resposta = "514-000 = 1\r\n515-001 = \"OK\"\r\n";
    tef::setFileSystem(&files);
    const bool aprovada = tef->CRT(25.00, "04");
    tef::setFileSystem(nullptr);
    ASSERT_TRUE(aprovada);
    ASSERT_GT(files.pontos.size(), 2);
    esperarProgramas();
    respostaSimNao = 0;  // not cancelled at the manager yet
    for (const auto& ponto : files.pontos) {
        SCOPED_TRACE(ponto.passo.toStdString());
        files.restaurar(ponto);
        reiniciar(gpTicketCar);
        QStringList perguntas;
        for (const auto& m : mensagens)
            if (m.first == opmYesNo) perguntas << m.second;
        EXPECT_EQ(perguntas, QStringList{perguntaCancelada("TicketCar", "100005", "25,00")});
        EXPECT_EQ(backups("TicketCar").size(), 1);
    }
}

// A manager that writes its status before its response: the response is awaited a moment. One
// that does not come in that time fails the payment, but its waiting record stays, and the
// approval that comes later, also a moment into the next start, is left to the operator then,
// never approved again.
TEST_F(TicketCar, AStatusWrittenBeforeItsResponseIsAwaited) {
    sim.resposta = "514-000 = 1\r\n515-001 = \"OK\"\r\n";
    sim.respostaDepois = 3;
    ASSERT_TRUE(tef->CRT(25.00, "04"));
    ASSERT_EQ(tef->RespostasPendentes().Count(), 1);
    EXPECT_EQ(tef->RespostasPendentes().Objects(0)->ImagemComprovante1aVia, QStringList{"OK"});
    tef->ConfirmarTransacoesPendentes();

    sim.respostaDepois = 1000;  // later than the short wait
    programasIniciados = 2;
    const QString nsuEnviado = FormatarDataHoraBR(Now(), QStringLiteral("hhnnss"));
    EXPECT_THROW(tef->CRT(25.00, "04"), ETulkTEFDErro);
    EXPECT_TRUE(tef->RespostasPendentes().isEmpty());
    EXPECT_TRUE(QFile::exists(path("TEF/Tulk_TicketCar_EmEspera.txt")));
    esperarProgramas();
    sim.faltam = 3;  // the manager finishes a moment into the next start
    EXPECT_EQ(reiniciar(gpTicketCar), 0);
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_EQ(mensagens.first().second, perguntaCancelada("TicketCar", nsuEnviado, "25,00"));
    EXPECT_EQ(backups("TicketCar").size(), 1);
}
