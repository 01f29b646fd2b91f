/*
 * Takes payments, cheques, reports and cancellations through the component and the simulated
 * manager, and checks what is left behind. A test typically starts the manager with Inicializar,
 * runs an operation and then reads the requests the simulator saw, the files on disk and the list
 * of pending responses. The rule running through the tests is that an approved transaction must
 * end confirmed by a CNF or undone by an NCN, even after a crash, a full disk, a late answer or a
 * stopped wait. Waits run on the fake clock, so a limit of a minute costs little real time.
 */
#include "NoBackupFiles.h"
#include "TefFixture.h"
#include "fiscal/util/TulkUtil.h"

#include <QProcess>
#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <QThread>

namespace {
// A refusal: 009-000 is FF where an approval has 0, and no NSU is given. The identifier of the
// request is echoed, since a response with another identifier would be dropped as belonging to an
// earlier request.
SimuladorGP::Resposta recusada(const SimuladorGP::Resposta& pedido) {
    return {{"000-000", pedido.at("000-000")}, {"001-000", pedido.at("001-000")}, {"009-000", "FF"},
            {"030-000", "TRANSACAO NEGADA"},   {"999-999", "0"}};
}
}  // namespace

// Adds a default script that approves with the fixed NSU 4711. Tests that need to tell two
// transactions apart replace it with one that counts.
class Transacao : public TefFixture {
protected:
    void SetUp() override {
        TefFixture::SetUp();
        sim->setRoteiro([](const SimuladorGP::Resposta& p) { return SimuladorGP::aprovada(p, "4711"); });
    }
    // The waits reported to the application and never reported ended (-1) after their last poll;
    // the minimum display of a message is no wait the operator could stop.
    QStringList esperasAbertas() const {
        // The last report for a file wins. Reports of 6, 5 and -1 for the status file leave -1, so
        // that wait is closed; a file whose last report is 0 or more was never reported ended and
        // is returned.
        std::map<QString, int> ultima;
        for (const auto& [arquivo, segundos] : esperas) ultima[arquivo] = segundos;
        QStringList abertas;
        for (const auto& [arquivo, segundos] : ultima)
            if (segundos >= 0 && arquivo != QLatin1String("TempoMinimoMensagemFinal")) abertas << arquivo;
        return abertas;
    }
};

// Follows one payment from request to confirmation. Between the two, the transaction exists three
// times: in the pending list, as a backup and as the manager's response file. The confirmation has
// to clear all three.
TEST_F(Transacao, ApprovedCreditIsKeptPendingThenConfirmed) {
    tef->Inicializar(gpTefDial);
    ASSERT_TRUE(tef->CRT(50.0, "03", "NFC-e 123"));
    const SimuladorGP::Resposta crt = sim->pedidos.last();
    EXPECT_EQ(crt.at("000-000"), "CRT");
    // Only the number of "NFC-e 123" reaches the request. The amount goes out in cents, so 50.0
    // becomes 5000.
    EXPECT_EQ(crt.at("002-000"), "123");
    EXPECT_EQ(crt.at("003-000"), "5000");
    EXPECT_EQ(crt.at("004-000"), "0");
    EXPECT_EQ(crt.at("999-999"), "0");
    // The fixture clock stands at 10:00:00, which is 36000 seconds into the day, so the third
    // identifier is 36003.
    EXPECT_EQ(crt.at("001-000").toInt(), 10 * 3600 + 3);  // ATV at start, ATV before CRT, then CRT

    ASSERT_EQ(tef->RespostasPendentes().Count(), 1);
    TTulkTEFDResp* r = tef->RespostasPendentes().Objects(0);
    EXPECT_EQ(r->NSU, "4711");
    EXPECT_EQ(r->IndiceFPG_ECF(), "03");
    EXPECT_EQ(backups(), QStringList{"Tulk_TEF_DIAL_001.tef"});
    EXPECT_TRUE(existe("TEF_DIAL/resp/intpos.001"));  // kept until confirmed
    EXPECT_FALSE(existe("TEF_DIAL/req/intpos.001"));

    tef->ConfirmarTransacoesPendentes();
    const SimuladorGP::Resposta cnf = sim->pedidos.last();
    EXPECT_EQ(cnf.at("000-000"), "CNF");
    EXPECT_EQ(cnf.at("010-000"), "REDECARD");
    EXPECT_EQ(cnf.at("012-000"), "4711");
    EXPECT_EQ(cnf.at("027-000"), "FIN4711");
    // The confirmation names the transaction by network, NSU and 027-000, and carries no amount.
    EXPECT_EQ(cnf.count("003-000"), 0u);
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_FALSE(existe("TEF_DIAL/resp/intpos.001"));
    EXPECT_EQ(tef->RespostasPendentes().Count(), 0);
}

// A refusal is no exception: CRT returns false after showing the text of 030-000. There is nothing
// to confirm or undo, so neither a backup nor the response file may stay.
TEST_F(Transacao, DeclinedPaymentShowsTheOperatorTextAndLeavesNothing) {
    sim->setRoteiro(recusada);
    tef->Inicializar(gpTefDial);
    EXPECT_FALSE(tef->CRT(20.0, "03", "1"));
    ASSERT_FALSE(mensagens.isEmpty());
    EXPECT_EQ(mensagens.last(), std::make_pair(opmOK, QStringLiteral("TRANSACAO NEGADA")));
    EXPECT_EQ(tef->RespostasPendentes().Count(), 0);
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_FALSE(existe("TEF_DIAL/resp/intpos.001"));
}

TEST_F(Transacao, CancellingPendingPaymentsSendsNcn) {
    tef->Inicializar(gpTefDial);
    ASSERT_TRUE(tef->CRT(50.0, "03", "9"));
    tef->CancelarTransacoesPendentes();
    // The backup and the leftover response are one transaction: one NCN.
    EXPECT_EQ(headers().count("NCN"), 1);
    const SimuladorGP::Resposta ncn = sim->pedidos.last();
    EXPECT_EQ(ncn.at("000-000"), "NCN");
    EXPECT_EQ(ncn.at("012-000"), "4711");
    EXPECT_EQ(ncn.count("003-000"), 0u);
    // The message is built from the kept response, with the amount in reais: the 5000 cents of the
    // request read 50,00 here.
    EXPECT_EQ(mensagens.last().second,
              QStringLiteral("Última Transação TEF foi cancelada\r\n\r\nRede: REDECARD\r\nNSU: 4711\r\nValor: 50,00"));
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_FALSE(existe("TEF_DIAL/resp/intpos.001"));
    EXPECT_EQ(tef->RespostasPendentes().Count(), 0);
}

// The receipt was still in payment (state P) when the process died, so the customer's sale never
// finished and the next start has to undo the card. The backup on disk is what the new component
// learns it from.
TEST_F(Transacao, CrashAfterApprovalIsUndoneAtTheNextStart) {
    tef->Inicializar(gpTefDial);
    ASSERT_TRUE(tef->CRT(50.0, "03", "9"));
    tef.reset();  // the process dies before confirming
    sim->pedidos.clear();
    criar();
    bool cancelou = false;
    // The handler has to be set after criar(), as it belongs to the new component, and before
    // Inicializar, which does the recovery. It sees the list with the one transaction that was
    // undone.
    tef->OnDepoisCancelarTransacoes = [&](TTulkTEFDRespostasPendentes& l) { cancelou = l.Count() == 1; };
    tef->Inicializar(gpTefDial);
    // The first ATV finds out whether the manager is there, the NCN settles the leftover, and the
    // last ATV belongs to the normal start.
    EXPECT_EQ(headers(), (QStringList{"ATV", "NCN", "ATV"}));
    EXPECT_TRUE(cancelou);
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_FALSE(existe("TEF_DIAL/resp/intpos.001"));
}

// The counterpart of the previous case: the printer is free (state L) at the restart, so the
// receipt is taken as closed and the card is confirmed rather than undone. The vouchers may not
// have been printed, hence the request to print again.
TEST_F(Transacao, CrashAfterAClosedReceiptIsConfirmedAndAsksForAReprint) {
    tef->Inicializar(gpTefDial);
    ASSERT_TRUE(tef->CRT(50.0, "03", "9"));
    tef.reset();
    sim->pedidos.clear();
    criar();
    estado = QStringLiteral("L");
    // Set before Inicializar, because the recovery in there reads the printer state and this
    // setting to choose between CNF and NCN.
    tef->ConfirmarAntesDosComprovantes = true;
    tef->Inicializar(gpTefDial);
    EXPECT_EQ(headers(), (QStringList{"ATV", "CNF", "ATV"}));
    EXPECT_EQ(mensagens.last().second.toStdString(), QStringLiteral("Transação TEF efetuada.\r\nFavor reimprimir último Cupom.\r\n"
                                                      "NSU: 4711\r\n\r\n(Para Cielo utilizar os 6 últimos dígitos.)").toStdString());
    EXPECT_TRUE(backups().isEmpty());
}

TEST_F(Transacao, ManagerNotAnsweringTimesOut) {
    tef->Inicializar(gpTefDial);
    // Switched off only after the start, which needs an answer of its own; clearing the waits then
    // leaves just those of the failing ATV.
    sim->ativo = false;
    esperas.clear();
    try {
        tef->ATV();
        FAIL();
    } catch (const ETulkTEFDGPNaoResponde& e) {
        EXPECT_EQ(e.message(), QStringLiteral("O gerenciador padrão TEF_DIAL não está ativo !"));
    }
    ASSERT_GE(esperas.size(), 3);
    EXPECT_EQ(esperas.first().first, QStringLiteral("C:\\TEF_DIAL\\resp\\intpos.sts"));
    EXPECT_EQ(esperas.first().second, 6);  // 7 s after the first 100 ms sleep
    // The seconds reported count down to 0, and -1 follows as the sign that the wait is over.
    EXPECT_EQ(esperas.at(esperas.size() - 2).second, 0);
    EXPECT_EQ(esperas.last().second, -1);
    // 7 s at 100 ms a poll make 70 reports, and the closing -1 makes 71; the tolerance of 2 covers
    // rounding at either end.
    EXPECT_NEAR(esperas.size(), 71, 2);
    EXPECT_EQ(tef->EstadoReq(), reqAguardandoResposta);
    EXPECT_TRUE(existe("TEF_DIAL/req/intpos.001"));  // left for the manager
}

// A status with another identifier cannot be matched to the request, so ATV throws instead of
// waiting on. The exchange files must be gone afterwards, or the next request would meet the stale
// status.
TEST_F(Transacao, StatusOfAnotherRequestFails) {
    tef->Inicializar(gpTefDial);
    sim->statusComOutroId = true;
    EXPECT_THROW(tef->ATV(), ETulkTEFDSTSInvalido);
    EXPECT_FALSE(existe("TEF_DIAL/resp/intpos.001"));
    EXPECT_FALSE(existe("TEF_DIAL/resp/intpos.sts"));
}

TEST_F(Transacao, ResponseOfAnEarlierRequestIsDroppedAndTheRightOneAwaited) {
    tef->Inicializar(gpTefDial);
    sim->respostaAntigaPrimeiro = true;
    ASSERT_TRUE(tef->CRT(50.0, "03", "9"));
    // The kept response must carry the identifier of the last request, the CRT. Had the earlier
    // response been accepted, the identifiers would differ.
    EXPECT_EQ(tef->RespostasPendentes().Objects(0)->ID, sim->pedidos.last().at("001-000").toInt());
}

TEST_F(Transacao, StoppingTheResponseWaitFailsWithTheMissingFile) {
    sim->setRoteiro({});
    tef->Inicializar(gpTefDial);
    // Set after the start, so the stop falls in the wait for the ADM response. The wait ends
    // without a file, which is reported as a file error, and the component must not go on
    // believing it awaits an answer.
    pararNaResposta = true;
    EXPECT_THROW(tef->ADM(), ETulkTEFDArquivo);
    EXPECT_FALSE(tef->AguardandoResposta());
}

// The highest payment is the balance plus the allowed change: 50,00 + 5 = 55,00. One cent above
// still passes and two cents do not.
TEST_F(Transacao, ValueChecks) {
    tef->Inicializar(gpTefDial);
    tef->TrocoMaximo = 5;
    struct Case { double valor; bool ok; };
    for (const Case& c : {Case{55.0, true}, Case{55.01, true}, Case{55.02, false}}) {
        if (c.ok) EXPECT_NO_THROW(tef->TEF().ValidarValorPagamento(c.valor)) << c.valor;
        else EXPECT_THROW(tef->TEF().ValidarValorPagamento(c.valor), ETulkTEFDErro) << c.valor;
    }
    // Less than half a cent, which rounds to an amount of zero.
    EXPECT_THROW(tef->TEF().ValidarValorPagamento(0.004), ETulkTEFDErro);
    // With the printer free there is no sale to pay, so even an amount within the limits is
    // refused.
    estado = QStringLiteral("L");
    try {
        tef->TEF().ValidarValorPagamento(1);
        FAIL();
    } catch (const ETulkTEFDErro& e) {
        EXPECT_EQ(e.message(), QStringLiteral("ECF deve estar em Estado de \"Venda\", \"Pagamento\" ou \"Não Fiscal\""));
    }
}

// A file the client cannot delete fails the start of a request with the file's name.
class NoDelete : public tef::FileSystem {
public:
    // Reports failure for an exchange file that exists and leaves it there. A missing one goes on
    // to the real removal, so cleaning up an empty folder still works.
    bool remove(const QString& name) override {
        return name.endsWith(QLatin1String("intpos.001")) && exists(name) ? false : FileSystem::remove(name);
    }
};

TEST_F(Transacao, UndeletableExchangeFileFails) {
    tef->Inicializar(gpTefDial);
    writeFile("TEF_DIAL/req/intpos.001", "000-000 = CRT\r\n");
    // An active simulator would take the request file planted above, and there would be nothing
    // left that resists deletion.
    sim->ativo = false;
    NoDelete files;
    tef::setFileSystem(&files);
    try {
        tef->ATV();
        FAIL();
    } catch (const ETulkTEFDArquivo& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Erro ao apagar o arquivo:\r\nC:\\TEF_DIAL\\req\\intpos.001"));
    }
}

TEST_F(Transacao, SeparateManagerProcessApprovesAndConfirms) {
    passoEmCadaEspera = false;
    // 60 s at 100 ms a poll allow about 600 polls. With the 2 ms of real sleep in the handler
    // below, the other process has more than a second to answer.
    tef->TEFDial()->EsperaSTS = 60;
    // The fake clock moves 100 ms a poll; the real wait gives the other process time to answer.
    tef->OnAguardaResp = [](const QString&, int, bool&) { QThread::msleep(2); };
    QProcess gp;
    gp.start(QStringLiteral(SIMULADOR_GP), {path("TEF_DIAL/req/intpos.001"), path("TEF_DIAL/resp/intpos.001"),
                                            path("TEF_DIAL/resp/intpos.sts"), path("stop")});
    ASSERT_TRUE(gp.waitForStarted());
    tef->Inicializar(gpTefDial);
    EXPECT_TRUE(tef->CRT(12.34, "01", "77"));
    // The process counts up from 1000 before each approval, so its first one is 1001. The ATV
    // requests answered before it used up no number.
    EXPECT_EQ(tef->RespostasPendentes().Objects(0)->NSU, "1001");
    EXPECT_DOUBLE_EQ(tef->RespostasPendentes().Objects(0)->ValorTotal, 12.34);
    tef->ConfirmarTransacoesPendentes();
    EXPECT_TRUE(backups().isEmpty());
    // The stop file ends the loop of the other process; without it the process would run on until
    // its own limit of a minute.
    writeFile("stop", "");
    EXPECT_TRUE(gp.waitForFinished(10000));
}

// This manager has its own folders and spells its files IntPos, so a second simulator watches them
// and the handler steps that one instead of the fixture's.
TEST_F(Transacao, HiperTefMovesItsLowerCaseDriveTemporaryFileInPlace) {
    QDir().mkpath(path("HiperTEF/req"));
    QDir().mkpath(path("HiperTEF/resp"));
    SimuladorGP hiper(path("HiperTEF/req/IntPos.001"), path("HiperTEF/resp/IntPos.001"),
                      path("HiperTEF/resp/IntPos.sts"));
    tef->OnAguardaResp = [&](const QString&, int s, bool&) {
        if (s >= 0) hiper.passo();
    };
    tef->Inicializar(gpHiperTef);
    tef->ATV();
    // One ATV comes from Inicializar and one from the call above.
    ASSERT_EQ(hiper.pedidos.size(), 2);
    EXPECT_EQ(hiper.pedidos.last().size(), 3u);  // 000-000, 001-000 and 999-999 only
    // The request is written under a temporary name and then renamed, so the manager cannot read
    // half a request. A .tmp left behind would mean the rename did not take place.
    EXPECT_FALSE(existe("HiperTEF/req/IntPos.tmp"));
}

// Here the component itself registers the payment and closes the receipt once nothing is left to
// pay, then prints both copies and confirms.
TEST_F(Transacao, PayingTheWholeSaleClosesTheReceiptPrintsTheVoucherAndConfirms) {
    tef->setAutoFinalizarCupom(true);
    tef->OnComandaECFPagamento = [this](const QString& indice, double valor, int& ret) {
        eventos << QStringLiteral("Pagamento %1 %2").arg(indice).arg(valor);
        // The card covers the whole 50,00, so the printer must report a zero balance from now on;
        // that is what lets the component close the receipt.
        subTotal = QStringLiteral("0");
        ret = 1;
    };
    tef->Inicializar(gpTefDial);
    ASSERT_TRUE(tef->CRT(50.0, "03", "321"));
    // The order matters: the payment is registered and the receipt closed before the linked
    // voucher opens, and the prompt to tear off the first copy comes before the second is printed.
    EXPECT_EQ(eventos, (QStringList{"Pagamento 03 50", "opeFechaCupom", "Vinculado 321 03 50",
                                    "trVinculado 1 COMPROVANTE|NSU 4711", "opePulaLinhas", "Destaque a 1ª Via",
                                    "trVinculado 2 COMPROVANTE|NSU 4711", "opeFechaVinculado"}));
    // The confirmation is the last request, and the checks after it show that nothing of the
    // transaction stays on disk or in the list.
    EXPECT_EQ(headers().last(), "CNF");
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_FALSE(existe("TEF_DIAL/resp/intpos.001"));
    EXPECT_EQ(tef->RespostasPendentes().Count(), 0);
    EXPECT_FALSE(tef->TecladoBloqueado());
}

TEST_F(Transacao, PaymentRegisteredAtOnceLowersTheBalance) {
    tef->setAutoEfetuarPagamento(true);
    tef->OnComandaECFPagamento = [this](const QString& indice, double valor, int& ret) {
        eventos << QStringLiteral("Pagamento %1 %2").arg(indice).arg(valor);
        ret = 1;
    };
    tef->Inicializar(gpTefDial);
    ASSERT_TRUE(tef->CRT(20.0, "03", "1"));
    EXPECT_EQ(eventos, QStringList{"Pagamento 03 20"});
    // The printer still answers a subtotal of 50,00, as the handler does not lower it, so the
    // 30,00 come from taking the registered card of 20,00 off that subtotal.
    EXPECT_DOUBLE_EQ(tef->RespostasPendentes().SaldoAPagar(), 30.0);
    EXPECT_NE(tef->RespostasPendentes().Objects(0)->OrdemPagamento(), 0);
}

TEST_F(Transacao, IdentificationAndCapabilities) {
    tef->Inicializar(gpTefDial);
    struct Case { bool auto_, saque, desconto, reajuste, identificado; const char* capacidade; };
    // The columns are payment at once, withdrawal, discount, adjustment of the value, and whether
    // the application is named. An empty expectation means field 706 must be absent: the last row
    // shows that without a name and version no capabilities are sent, though withdrawal and
    // discount are on.
    for (const Case& c : {Case{false, true, true, true, true, "67"}, Case{false, false, true, false, true, "2"},
                          Case{true, true, false, true, true, "1"}, Case{true, true, true, false, true, ""},
                          Case{false, true, true, false, false, ""}}) {
        tef->setAutoEfetuarPagamento(c.auto_);
        tef->SuportaSaque = c.saque;
        tef->SuportaDesconto = c.desconto;
        tef->SuportaReajusteValor = c.reajuste;
        tef->Identificacao().setNomeAplicacao(c.identificado ? QStringLiteral(" PDV ") : QString());
        tef->Identificacao().setVersaoAplicacao(c.identificado ? QStringLiteral("1.0") : QString());
        tef->TEF().IniciarRequisicao(QStringLiteral("ADM"));
        tef->TEF().IncluirIdentificacaoAutomacao();
        TTulkTEFDArquivo& req = tef->Req().Conteudo();
        // A missing line is read as an empty string, so one comparison covers both the absent
        // field and its value. The name " PDV " loses its blanks before the version is joined to
        // it.
        EXPECT_EQ(req.AchaIndiceLinha(701, 0) >= 0 ? req.LeInformacao(701, 0).AsString() : QString(),
                  c.identificado ? QStringLiteral("PDV 1.0") : QString());
        EXPECT_EQ(req.AchaIndiceLinha(706, 0) >= 0 ? req.LeInformacao(706, 0).AsString() : QString(),
                  QString::fromLatin1(c.capacidade)) << c.auto_ << c.saque << c.desconto << c.reajuste;
        // Each row starts a request of its own, so the previous one is ended by hand.
        tef->TEF().FinalizarResposta(true);
    }
}

// A refusal can bring a voucher that has to be printed. Settling that voucher must not sweep up
// the card approved earlier in the same sale, which still waits for the sale to finish.
TEST_F(Transacao, RefusedCardWithAVoucherKeepsTheSalesEarlierCardPending) {
    tef->Inicializar(gpTefDial);
    ASSERT_TRUE(tef->CRT(20.0, "03", "1"));
    sim->setRoteiro([](const SimuladorGP::Resposta& p) {
        // The refusal gets a voucher of one line: 028-000 gives the number of lines and 029-001
        // the line itself.
        auto r = recusada(p);
        r["028-000"] = "1";
        r["029-001"] = "NEGADA";
        return r;
    });
    // Starts at -1 so that an event that never fires is told apart from one that fires with an
    // empty list.
    int noEvento = -1;
    tef->OnDepoisConfirmarTransacoes = [&](TTulkTEFDRespostasPendentes& l) { noEvento = l.Count(); };
    EXPECT_FALSE(tef->CRT(10.0, "03", "1"));
    EXPECT_EQ(noEvento, 1);  // the refusal's own voucher only
    ASSERT_EQ(tef->RespostasPendentes().Count(), 1);
    EXPECT_EQ(tef->RespostasPendentes().Objects(0)->NSU, "4711");
    EXPECT_EQ(backups(), QStringList{"Tulk_TEF_DIAL_001.tef"});
}

// An approved cheque without voucher lines has nothing to print, so its 030-000 text is shown to
// the operator and no question is asked, while the payment still enters the pending list.
TEST_F(Transacao, ChequeWithoutVoucherShowsTheOperatorTextThenPays) {
    sim->setRoteiro([](const SimuladorGP::Resposta& p) {
        return SimuladorGP::Resposta{{"000-000", "CHQ"}, {"001-000", p.at("001-000")}, {"009-000", "0"},
                                     {"012-000", "88"},  {"030-000", "CHEQUE OK"},      {"999-999", "0"}};
    });
    tef->Inicializar(gpTefDial);
    ASSERT_TRUE(tef->CHQ(10.0, "05", "7", "CMC", 'F', "123", EncodeDate(2027, 1, 2), "001"));
    const SimuladorGP::Resposta chq = sim->pedidos.last();
    EXPECT_EQ(chq.at("006-000"), "F");
    // The date goes out as day, month and year without separators: 2 January 2027 is 02012027.
    EXPECT_EQ(chq.at("008-000"), "02012027");
    EXPECT_EQ(chq.at("033-000"), "001");
    EXPECT_EQ(chq.at("004-000"), "0");
    EXPECT_EQ(mensagens.last(), std::make_pair(opmOK, QStringLiteral("CHEQUE OK")));
    ASSERT_EQ(tef->RespostasPendentes().Count(), 1);
    EXPECT_EQ(tef->RespostasPendentes().Objects(0)->NSU, "88");
    for (const auto& m : mensagens) EXPECT_NE(m.first, opmYesNo);
}

// The manager disappears between approval and confirmation. The pending list is emptied all the
// same, so the backup is the one record left, and it must not be marked as confirmed, or the next
// start could not tell that the manager never heard of it.
TEST_F(Transacao, ConfirmationThatKeepsFailingLeavesTheBackupForTheNextStart) {
    tef->Inicializar(gpTefDial);
    ASSERT_TRUE(tef->CRT(50.0, "03", "9"));
    sim->ativo = false;
    sim->pedidos.clear();
    tef->ConfirmarTransacoesPendentes();
    EXPECT_EQ(tef->RespostasPendentes().Count(), 0);
    EXPECT_EQ(backups(), QStringList{"Tulk_TEF_DIAL_001.tef"});
    TTulkTEFDRespTXT guardada;
    guardada.LeArquivo(path("TEF/Tulk_TEF_DIAL_001.tef"));
    EXPECT_FALSE(guardada.CNFEnviado());

    tef.reset();
    sim->ativo = true;
    criar();
    // With the receipt closed, the next start repeats the confirmation instead of undoing the
    // card.
    estado = QStringLiteral("L");
    tef->ConfirmarAntesDosComprovantes = true;
    tef->Inicializar(gpTefDial);
    EXPECT_EQ(acoes(), QStringList{"CNF 4711"});
    EXPECT_TRUE(backups().isEmpty());
}


TEST_F(Transacao, ApprovedPaymentWhoseBackupCannotBeSavedIsUndone) {
    tef->Inicializar(gpTefDial);
    // Installed after the start, so just the backup of the approved card meets the failure.
    NoBackupFiles files;
    tef::setFileSystem(&files);
    EXPECT_THROW(tef->CRT(50.0, "03", "9"), EFCreateError);
    // Without a backup a crash would leave the approval unknown to the next start, so the
    // component undoes it at once, with the NSU from the response, and then raises the error.
    EXPECT_EQ(acoes(), (QStringList{"CRT ", "NCN 4711"}));
    EXPECT_TRUE(tef->RespostasPendentes().isEmpty());
    EXPECT_FALSE(existe("TEF_DIAL/resp/intpos.001"));
}

// The backup disk fills up after the card was approved: neither the sale's record nor the
// card's mark can be saved, so nothing would tell a start after a crash to repeat the
// confirmation. None goes out, for one card or two; the failure says why, and the start that
// follows undoes the cards, which no confirmation reached.
TEST_F(Transacao, NoConfirmationGoesOutThatTheDiskCannotRemember) {
    // The script counts from 4710: the single card is 4711, and the two cards are 4711 and 4712.
    // The checks at the end look at the last card of the sale.
    for (const QStringList& valores : {QStringList{"50"}, QStringList{"20", "30"}}) {
        SCOPED_TRACE(valores.join(' ').toStdString());
        criar();
        sim->pedidos.clear();
        int nsu = 4710;
        sim->setRoteiro([&nsu](const SimuladorGP::Resposta& p) { return SimuladorGP::aprovada(p, QString::number(++nsu)); });
        tef->setMultiplosCartoes(valores.size() > 1);
        tef->Inicializar(gpTefDial);
        for (const QString& v : valores) ASSERT_TRUE(tef->CRT(v.toDouble(), "03", "9"));
        const QStringList antes = acoes();
        // The sale's last card (an earlier one was confirmed before it, as every earlier card is).
        const QString ultimo = QString::number(nsu);
        NoBackupFiles cheio(QStringLiteral("Tulk_"));
        tef::setFileSystem(&cheio);
        try {
            tef->ConfirmarTransacoesPendentes();
            // Adds a failure without leaving the test, so the file system is still put back below.
            ADD_FAILURE() << "confirmed without a record on the disk";
        } catch (const ETulkTEFDArquivo& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("A Transação TEF não foi confirmada"))) << e.message().toStdString();
        }
        // The restart below needs a disk that works again, and the failing file system lives only
        // as long as this round of the loop.
        tef::setFileSystem(nullptr);
        EXPECT_EQ(acoes(), antes) << "a confirmation went out";
        criar();
        tef->Inicializar(gpTefDial);
        // The printer is still in payment, so the new start undoes the last card; its CNF may
        // appear nowhere in the round.
        EXPECT_TRUE(acoes().contains("NCN " + ultimo)) << acoes().join(' ').toStdString();
        EXPECT_FALSE(acoes().contains("CNF " + ultimo)) << acoes().join(' ').toStdString();
        EXPECT_TRUE(backups().isEmpty());
    }
}

// The same for the operations whose voucher prints as a report, and for a printer event that
// fails with something else than a printer error: the approval is undone before the failure is
// raised, and the keyboard is given back.
TEST_F(Transacao, ApprovedReportThatCannotBeKeptOrPrintedIsUndone) {
    struct Caso { const char* header; std::function<void()> operacao; };
    const QList<Caso> casos{{"ADM", [this] { tef->ADM(); }},
                            {"PRE", [this] { tef->PRE(50.0, "9"); }},
                            {"CNC", [this] { tef->CNC("REDECARD", "4711", Now(), 50.0); }}};
    for (const Caso& c : casos) {
        // First the backup cannot be written, then the print handler throws an exception that is
        // no printer error. Both have to lead to the same requests and the same state.
        for (const bool semBackup : {true, false}) {
            SCOPED_TRACE(std::string(c.header) + (semBackup ? " backup" : " event"));
            criar();
            sim->pedidos.clear();
            mensagens.clear();
            // Reports are printed with no receipt open, so the printer is free here.
            estado = QStringLiteral("L");
            tef->Inicializar(gpTefDial);
            NoBackupFiles files;
            if (semBackup) {
                tef::setFileSystem(&files);
                EXPECT_THROW(c.operacao(), EFCreateError);
                tef::setFileSystem(nullptr);
            } else {
                tef->OnComandaECFImprimeVia = [](TTulkTEFDTipoRelatorio, int, const QStringList&, int&) {
                    throw std::runtime_error("falha no evento");
                };
                EXPECT_THROW(c.operacao(), std::runtime_error);
            }
            // A cancellation names the transaction it cancels, so its request already carries
            // 4711; ADM and PRE carry no NSU. The NCN then undoes the new approval, which has the
            // number 4711 too because the script gives no other.
            const QString nsu = c.header == QLatin1String("CNC") ? QStringLiteral("4711") : QString();
            EXPECT_EQ(acoes(), (QStringList{QString::fromLatin1(c.header) + " " + nsu, "NCN 4711"}));
            EXPECT_FALSE(mensagens.isEmpty());
            EXPECT_FALSE(tef->TecladoBloqueado());
            EXPECT_FALSE(existe("TEF_DIAL/resp/intpos.001"));
            EXPECT_TRUE(backups().isEmpty());
            tef->DesInicializar(gpTefDial);
        }
    }
}

// Waits with no end of their own: a manager that never answers, a printer that answers nothing,
// a printer stuck in selling. Each ends by its limit, and earlier when the operator stops it,
// sleeping between polls on the (fake) clock.
TEST_F(Transacao, WaitsEndByTheirLimitOrByTheOperator) {
    enum Espera { Resposta, InfoVazia, EstadoPreso };
    struct Caso { Espera espera; bool operador; };
    for (const Caso c : {Caso{Resposta, false}, Caso{Resposta, true}, Caso{InfoVazia, false}, Caso{InfoVazia, true},
                         Caso{EstadoPreso, false}, Caso{EstadoPreso, true}}) {
        SCOPED_TRACE(std::to_string(c.espera) + (c.operador ? " operador" : " limite"));
        criar();
        // The two limits differ so that a wait ending by the wrong one falls outside the range
        // checked below.
        tef->EsperaMaximaResposta = 60;
        tef->EsperaMaximaECF = 20;
        sim->setRoteiro([](const SimuladorGP::Resposta&) { return SimuladorGP::Resposta(); });  // silent
        int chamadas = 0;
        esperas.clear();
        tef->OnAguardaResp = [&](const QString& arquivo, int segundos, bool& interromper) {
            ++chamadas;
            esperas << std::make_pair(arquivo, segundos);
            if (segundos >= 0) sim->passo();
            if (c.operador && segundos >= 3 && arquivo != QLatin1String("TempoMinimoMensagemFinal")) interromper = true;
        };
        tef->OnExibeMsg = [&](TTulkTEFDOperacaoMensagem, const QString&, int& r) { r = 0; };  // no to every question
        estado = QStringLiteral("P");
        tef->Inicializar(gpTefDial);
        // Taken after the start, so the sleeping done by Inicializar does not count towards the
        // limit.
        const int64_t antes = clock.sleptMsec();
        chamadas = 0;
        switch (c.espera) {
        case Resposta:
            EXPECT_THROW(tef->CRT(10.0, "01", "1"), ETulkTEFDArquivo);
            break;
        case InfoVazia:
            // The printer handler answers with an empty string, which is no state, so EstadoECF
            // asks again until the limit or the operator ends it.
            tef->OnInfoECF = [](TTulkTEFDInfoECF, QString& ret) { ret.clear(); };
            EXPECT_THROW(tef->EstadoECF(), ETulkTEFDECF);
            break;
        case EstadoPreso:
            // Closing commands succeed but the state stays V. FinalizarCupom has to give up
            // without an exception and hand the keyboard back.
            estado = QStringLiteral("V");
            tef->OnComandaECF = [](TTulkTEFDOperacaoECF, TTulkTEFDResp&, int& ret) { ret = 1; };  // never leaves V
            tef->FinalizarCupom();
            EXPECT_FALSE(tef->TecladoBloqueado());
            break;
        }
        const int64_t dormiu = clock.sleptMsec() - antes;
        const int limite = c.espera == Resposta ? 60 : 20;
        if (c.operador) {
            EXPECT_LT(dormiu, 10 * 1000);
        } else {
            // The range catches both a wait that gives up early and one that runs on: for a limit
            // of 20 s, the sleep must be at least 20000 ms and below 30000 ms.
            EXPECT_GE(dormiu, limite * 1000);
            EXPECT_LT(dormiu, (limite + 10) * 1000);
        }
        EXPECT_GT(chamadas, 2);  // the screen was kept alive
        // At 100 ms a poll, 20000 ms of sleep allow 200 calls, and 3 more for reports that do not
        // sleep. A loop that polled without sleeping would go far beyond.
        EXPECT_LE(chamadas, dormiu / 100 + 3);  // and every poll slept
        EXPECT_EQ(esperasAbertas(), QStringList());  // and the application was told each wait ended
        tef->DesInicializar(gpTefDial);
    }
}

// Confirmations tried again after a failure that waited for nothing (a backup that resists its
// deletion): each pause between the attempts is a wait, and the application is told it ended.
TEST_F(Transacao, ThePauseBeforeAnotherAttemptIsReportedEnded) {
    class BackupQueFica : public tef::FileSystem {
    public:
        bool remove(const QString& name) override {
            // An existing backup stays and its removal is reported as failed; for a missing one
            // the removal counts as done, as nothing is left to delete.
            return name.contains(QLatin1String("Tulk_")) ? !exists(name) : FileSystem::remove(name);
        }
    } files;
    tef->Inicializar(gpTefDial);
    ASSERT_TRUE(tef->CRT(50.0, "03", "9"));
    tef::setFileSystem(&files);
    esperas.clear();
    tef->ConfirmarTransacoesPendentes();
    tef::setFileSystem(nullptr);
    // At least one pause must have been reported, or the check after it would pass with no pause
    // at all.
    EXPECT_TRUE(std::any_of(esperas.begin(), esperas.end(), [](auto& e) { return e.first == "NovaTentativa"; }));
    EXPECT_EQ(esperasAbertas(), QStringList());
}

// The operator stopped the wait and the approval came a moment later; the point of sale then
// ends (the sale screen closes) before any other request: the approval is undone at the end,
// not left open at the manager until the next start.
TEST_F(Transacao, ALateApprovalIsUndoneWhenThePointOfSaleEnds) {
    tef->Inicializar(gpTefDial);
    sim->setRoteiro([](const SimuladorGP::Resposta&) { return SimuladorGP::Resposta(); });  // answers late
    // The operator stops the wait for the response, so CRT fails while the manager still holds the
    // request.
    pararNaResposta = true;
    EXPECT_THROW(tef->CRT(50.0, "03", "9"), ETulkTEFDArquivo);
    // Switched back, or the waits for a response during the shutdown would be stopped as well.
    pararNaResposta = false;
    SimuladorGP::Resposta pedido = sim->pedidos.last();
    // The late approval is built from the CRT request itself, so it carries that request's
    // identifier and counts as its answer.
    writeFile("TEF_DIAL/resp/intpos.001", SimuladorGP::texto(SimuladorGP::aprovada(pedido, "4711")));
    mensagens.clear();
    tef->DesInicializar(gpTefDial);
    EXPECT_FALSE(tef->Inicializado(gpTefDial));
    EXPECT_EQ(acoes(), (QStringList{"CRT ", "NCN 4711"}));
    ASSERT_FALSE(mensagens.isEmpty());
    EXPECT_TRUE(mensagens.last().second.startsWith("Última Transação TEF foi cancelada"));
    EXPECT_FALSE(existe("TEF_DIAL/resp/intpos.001"));
    EXPECT_TRUE(backups().isEmpty());
}

// A manager that answers an earlier request only just before it answers the next ATV: the
// operator stopped the wait and retried at once, the point of sale started again, or the
// recovery tried its cancellation again. The answer is settled, never deleted with the
// request's clean-up: the first approval is undone, and one card is cancelled once.
TEST_F(Transacao, AnAnswerWrittenJustBeforeTheNextATVIsSettledNotDeleted) {
    enum Caso { RepetidaNaHora, NovoInicio, CancelamentoDaRecuperacao };
    for (const Caso caso : {RepetidaNaHora, NovoInicio, CancelamentoDaRecuperacao}) {
        SCOPED_TRACE(caso);
        // criar() leaves the backups on disk, and one from the case before would be settled at
        // this start and add requests to the list.
        for (const QString& b : backups()) QFile::remove(path("TEF/" + b));
        criar();
        // The simulator numbers its responses from its creation, so a new one is needed for the
        // first answer of this case to be the one held back. It also starts with no requests seen.
        sim = std::make_unique<SimuladorGP>(path("TEF_DIAL/req/intpos.001"), path("TEF_DIAL/resp/intpos.001"),
                                            path("TEF_DIAL/resp/intpos.sts"));
        int nsu = 100;
        sim->setRoteiro([&](const SimuladorGP::Resposta& p) { return SimuladorGP::aprovada(p, QString::number(++nsu)); });
        // The first answer is held for the next ATV, and its wait is stopped.
        sim->respostaAntesDoATV = 1;
        pararNaResposta = true;
        // Stops a single wait for a response and then clears the flag, so the repeated operation
        // can get its answer.
        tef->OnAguardaResp = [&](const QString& arquivo, int segundos, bool& interromper) {
            if (segundos >= 0) sim->passo();
            if (pararNaResposta && arquivo.endsWith(QLatin1String("resp\\intpos.001"))) {
                interromper = true;
                pararNaResposta = false;
            }
        };
        if (caso == CancelamentoDaRecuperacao) {
            backup(1, "CRT", "777", true);
            tef->Inicializar(gpTefDial);
            // The first cancellation is approved as 101, but that answer appears only with the
            // next ATV, after the wait was stopped. It is undone, the cancellation is asked for
            // again, approved as 102, and that one is confirmed: payment 777 ends up cancelled
            // once.
            EXPECT_EQ(acoes(), (QStringList{"CNC 777", "NCN 101", "CNC 777", "CNF 102"}));
            EXPECT_TRUE(backups().isEmpty());
            continue;
        }
        tef->Inicializar(gpTefDial);
        EXPECT_THROW(tef->CRT(50.0, "03", "9"), ETulkTEFDArquivo);
        mensagens.clear();
        if (caso == NovoInicio) {
            // The new component replaces the old one without a DesInicializar, as after a crash.
            // Its first ATV brings out the held answer, which has to be undone.
            criar();
            tef->Inicializar(gpTefDial);
            EXPECT_EQ(acoes(), (QStringList{"CRT ", "NCN 101"}));
        } else {
            EXPECT_TRUE(tef->CRT(50.0, "03", "9"));
            // The ATV before the second CRT brings out approval 101, so it is undone before the
            // new request goes out. The repeated payment then gets 102 and is the one left
            // pending.
            EXPECT_EQ(acoes(), (QStringList{"CRT ", "NCN 101", "CRT "}));
            EXPECT_EQ(tef->RespostasPendentes().Count(), 1);
            EXPECT_EQ(tef->RespostasPendentes().Count() == 1 ? tef->RespostasPendentes().Objects(0)->NSU : QString(), "102");
        }
        // value(0) gives an empty pair when no message came, so the comparison fails without
        // reading past the list. The operator must be told of 101, the approval that was undone.
        EXPECT_EQ(mensagens.value(0), std::make_pair(opmOK, QStringLiteral("Última Transação TEF foi cancelada\r\n\r\n"
                                                                           "Rede: REDECARD\r\nNSU: 101\r\nValor: 50,00")));
        tef->DesInicializar(gpTefDial);
    }
}

// A response that is still unfinished after the short limit ends the wait as invalid, and the
// approval it may hold is undone; the wait does not go on to the response limit.
TEST_F(Transacao, AResponseThatStaysIncompleteEndsAsInvalidAfterTheShortLimit) {
    tef->Inicializar(gpTefDial);
    // The simulator still answers the status but writes no response; the handler below writes the
    // incomplete one in its place.
    sim->setRoteiro([](const SimuladorGP::Resposta&) { return SimuladorGP::Resposta(); });
    bool escrita = false;  // the manager writes the first half, and never the rest
    tef->OnAguardaResp = [&](const QString& arquivo, int segundos, bool&) {
        if (segundos >= 0) sim->passo();
        // exchange returns the old value, so the half response is written at the first poll for
        // the response file and left alone at later ones.
        if (arquivo.endsWith(QLatin1String("resp\\intpos.001")) && !std::exchange(escrita, true)) {
            QByteArray inteira = SimuladorGP::texto(SimuladorGP::aprovada(sim->pedidos.last(), "4711"));
            // Cut just before 999-999, the closing record. The NSU comes earlier in the text, so
            // the component can tell that the response is unfinished and still knows which
            // approval to undo.
            writeFile("TEF_DIAL/resp/intpos.001", inteira.left(inteira.indexOf("999-999")));
        }
    };
    const int64_t antes = clock.sleptMsec();
    EXPECT_THROW(tef->CRT(50.0, "03", "9"), ETulkTEFDSTSInvalido);
    const int64_t dormiu = clock.sleptMsec() - antes;
    // The wait has to last the whole limit for incomplete responses, to give a slow manager its
    // time, and end well before a minute.
    EXPECT_GE(dormiu, tef->EsperaRespostaIncompleta * 1000);
    EXPECT_LT(dormiu, 30 * 1000);
    // The incomplete response still leads to an NCN with its NSU, since the manager may already
    // count the card as approved.
    EXPECT_EQ(acoes(), (QStringList{"CRT ", "NCN 4711"}));
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_FALSE(tef->AguardandoResposta());
}
