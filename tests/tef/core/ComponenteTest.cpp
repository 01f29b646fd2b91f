/*
 * Drives the TEF component from outside: the tests set properties, swap the printer and message
 * callbacks, and let a simulated manager answer the requests. An operation such as CRT or ADM
 * sends a request, its voucher goes out through the printer events, and CNF or NCN then settles
 * it. The checks compare the recorded events, requests and messages in order, and often also that
 * no backup, pending response or keyboard lock is left behind. Callbacks that a test replaces must
 * be in place before the call that uses them.
 */
#include "TefFixture.h"

using Componente = TefFixture;

// The pause between polls accepts 10 to 500, both ends included.
TEST_F(Componente, Settings) {
    EXPECT_THROW(tef->setEsperaSleep(9), ETulkTEFDErro);
    EXPECT_NO_THROW(tef->setEsperaSleep(10));
    EXPECT_NO_THROW(tef->setEsperaSleep(500));
    EXPECT_THROW(tef->setEsperaSleep(501), ETulkTEFDErro);
    tef->TEFGPU()->SetNumVias(3);
    // The component's copy count reaches TEFDial but leaves the 3 set on TEFGPU alone.
    tef->setNumVias(1);
    EXPECT_EQ(tef->TEFGPU()->NumVias(), 3);
    EXPECT_EQ(tef->TEFDial()->NumVias(), 1);
    tef->setPathBackup(QStringLiteral("C:\\TEF\\"));
    EXPECT_EQ(tef->PathBackup(), QStringLiteral("C:\\TEF"));
    EXPECT_FALSE(tef->Inicializado(gpTefGpu));
    // GPAtual names the manager just asked about, even though it is not initialised.
    EXPECT_EQ(tef->GPAtual(), gpTefGpu);
}

TEST_F(Componente, RequiredEvents) {
    // Without this handler the component cannot learn the receipt's state, so Inicializar refuses
    // to go on and names the missing event.
    tef->OnInfoECF = nullptr;
    try {
        tef->Inicializar(gpTefDial);
        FAIL();
    } catch (const ETulkTEFDErro& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Evento \"OnInfoECF\" não programado"));
    }
}

TEST_F(Componente, PresetsAndUnsupportedManagers) {
    EXPECT_EQ(tef->TEFDial()->Name(), "TEF_DIAL");
    EXPECT_EQ(tef->TEFDial()->ArqTemp(), "C:\\TEF_DIAL\\req\\intpos.tmp");
    EXPECT_EQ(tef->TEFHiper()->ArqTemp(), "c:\\HiperTEF\\req\\IntPos.tmp");
    EXPECT_EQ(tef->TEFConvCard()->ArqSTS(), "C:\\ger_convenio\\rx\\crtsol.ok");
    // This manager has an object and an identifier, but initialising it raises and must leave it
    // marked as not initialised.
    EXPECT_THROW(tef->Inicializar(gpVeSPague), ETulkTEFDErro);
    EXPECT_FALSE(tef->TEFVeSPague()->Inicializado());
}

TEST_F(Componente, PrinterEmulation) {
    // Only the first letter counts, in upper case, so "livre" reads as L; a letter that is no
    // known state raises.
    estado = QStringLiteral("livre");
    EXPECT_EQ(tef->EstadoECF(), QLatin1Char('L'));
    estado = QStringLiteral("X");
    EXPECT_THROW(tef->EstadoECF(), ETulkTEFDECF);
    // A result of 0 means the printer refused the operation.
    tef->OnComandaECF = [](TTulkTEFDOperacaoECF, TTulkTEFDResp&, int& ret) { ret = 0; };
    try {
        tef->ComandarECF(opeAbreGerencial);
        FAIL();
    } catch (const ETulkTEFDECF& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Erro ao executar Operação: [opeAbreGerencial]"));
    }
    // Leaving the result untouched is a different failure from returning 0: the message says that
    // the event did not handle the operation. A handler must therefore set the result for each
    // operation it receives.
    tef->OnComandaECF = [](TTulkTEFDOperacaoECF, TTulkTEFDResp&, int&) {};
    try {
        tef->ComandarECF(opeFechaCupom);
        FAIL();
    } catch (const ETulkTEFDECF& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Operação [opeFechaCupom] não tratada em \"OnComandaECF\""));
    }
    tef->OnInfoECF = [](TTulkTEFDInfoECF, QString& ret) { ret = QStringLiteral("abc"); };
    EXPECT_THROW(tef->InfoECFAsDouble(ineSubTotal), ETulkTEFDErro);
    // The same unreadable text "abc" raises when no default is given, but yields the default when
    // one is passed.
    EXPECT_DOUBLE_EQ(tef->InfoECFAsDouble(ineTotalAPagar, 0), 0.0);
    tef->OnInfoECF = [](TTulkTEFDInfoECF, QString& ret) { ret = QStringLiteral("12.5"); };
    EXPECT_DOUBLE_EQ(tef->InfoECFAsDouble(ineSubTotal), 12.5);
}

TEST_F(Componente, InitialisingEveryEnabledManagerCollectsTheFailures) {
    // One manager that fails must not stop the others: TEFDial ends up initialised although
    // TEFDisc cannot be. The error is raised after the attempts, with the failing manager named in
    // its text.
    tef->TEFDisc()->Habilitado = true;  // its folders do not exist
    tef->TEFDisc()->AutoAtivarGP = false;
    tef->TEFDial()->Habilitado = true;
    try {
        tef->Inicializar();
        FAIL();
    } catch (const ETulkTEFDErro& e) {
        EXPECT_TRUE(e.message().endsWith(QLatin1String("\r\n")));
        EXPECT_TRUE(e.message().contains(QLatin1String("TEF_Disc")));
    }
    EXPECT_TRUE(tef->TEFDial()->Inicializado());
    EXPECT_FALSE(tef->TEFDisc()->Inicializado());
}

TEST_F(Componente, SettingsThatWaitForAnEmptyPendingList) {
    // Even a blank response counts as pending and blocks switching the setting on, while false is
    // still accepted.
    tef->RespostasPendentes().Add(std::make_unique<TTulkTEFDRespTXT>());
    try {
        tef->setAutoEfetuarPagamento(true);
        FAIL();
    } catch (const ETulkTEFDErro& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Existem Respostas Pendentes. Não é possível alterar \"AutoEfetuarPagamento\""));
    }
    EXPECT_NO_THROW(tef->setAutoEfetuarPagamento(false));
    // The list is emptied first, so the refusal below comes from the initialised manager and not
    // from a pending response.
    tef->RespostasPendentes().Clear();
    tef->Inicializar(gpTefDial);
    EXPECT_THROW(tef->setPathBackup(path("other")), ETulkTEFDErro);
}

// The component on the Auttar manager, answered by a simulator of its own.
class ComAuttar : public TefFixture {
protected:
    // The base set-up must run first, since it supplies the component and the directory used here.
    // The request and response folders have to exist before the manager is initialised.
    void SetUp() override {
        TefFixture::SetUp();
        QDir().mkpath(path("Auttar_TefIP/req"));
        QDir().mkpath(path("Auttar_TefIP/resp"));
        auttar = std::make_unique<SimuladorGP>(path("Auttar_TefIP/req/intpos.001"), path("Auttar_TefIP/resp/intpos.001"),
                                               path("Auttar_TefIP/resp/intpos.sts"));
        auttar->setRoteiro([](const SimuladorGP::Resposta& p) { return SimuladorGP::aprovada(p, "9"); });
        // The simulator advances only while the component waits for an answer, so without this
        // step a request would stay unanswered. Calls with a negative count are skipped.
        tef->OnAguardaResp = [this](const QString&, int s, bool&) {
            if (s >= 0) auttar->passo();
        };
    }
    std::unique_ptr<SimuladorGP> auttar;
};

TEST_F(ComAuttar, FlagsRequestsWhileACardIsPending) {
    tef->setMultiplosCartoes(true);
    tef->Inicializar(gpTefAuttar);
    ASSERT_TRUE(tef->CRT(20.0, "01"));
    ASSERT_TRUE(tef->CRT(30.0, "01"));
    QStringList comFlag;
    // ATV requests are left out because they only ask whether the manager is active. The first CRT
    // has nothing pending and carries no 099-000; the second card first confirms the 20.0 one, and
    // both that CNF and the new CRT carry the field.
    for (const auto& p : auttar->pedidos)
        if (p.at("000-000") != QLatin1String("ATV")) comFlag << p.at("000-000") + (p.count("099-000") ? "+" : "");
    EXPECT_EQ(comFlag, (QStringList{"CRT", "CNF+", "CRT+"}));
}

TEST_F(ComAuttar, CancellationShowsItsOwnNoticeOnce) {
    tef->Inicializar(gpTefAuttar);
    ASSERT_TRUE(tef->CRT(20.0, "01"));
    // Messages shown during the sale are dropped, so that the count below covers the cancellation
    // alone.
    mensagens.clear();
    tef->CancelarTransacoesPendentes();
    EXPECT_EQ(auttar->pedidos.last().at("000-000"), "NCN");
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_EQ(mensagens.first().first, opmOK);
    EXPECT_EQ(mensagens.first().second, QStringLiteral("Transação TEF não Efetuada Reter o Cupom Fiscal!"));
    EXPECT_TRUE(backups().isEmpty());
}

TEST(Auttar, ProgramFromTheEnvironment) {
    // The blanks around the value check that the path is trimmed. A new component is built for
    // each check, so each one sees the environment as it is at that moment.
    qputenv("ProgramFiles(x86)", " D:\\Apps ");
    EXPECT_EQ(TTulkTEFD().TEFAuttar()->GPExeName(), QStringLiteral("D:\\Apps\\Auttar\\IntegradorTEF-IP.exe"));
    qunsetenv("ProgramFiles(x86)");
    // The variable is saved and put back at the end, because the environment is shared by the
    // whole test process. With both variables gone the path falls back to the fixed folder on
    // drive C.
    const QByteArray programFiles = qgetenv("ProgramFiles");
    qunsetenv("ProgramFiles");
    EXPECT_EQ(TTulkTEFD().TEFAuttar()->GPExeName(),
              QStringLiteral("C:\\Program Files (x86)\\Auttar\\IntegradorTEF-IP.exe"));
    if (!programFiles.isEmpty()) qputenv("ProgramFiles", programFiles);
}

TEST_F(Componente, AdministrativeVoucherPrintsAsAReport) {
    sim->setRoteiro([](const SimuladorGP::Resposta& p) {
        auto r = SimuladorGP::aprovada(p, "55");
        r["029-001"] = "\"C\"";
        r["029-002"] = "\"L\"";
        r["028-001"] = "1";  // two copies in one: line 1 for the customer, line 2 for the store
        r.erase("028-000");
        return r;
    });
    estado = QStringLiteral("L");
    // Three copies are asked for but the answer holds only two lines: copy 1 prints C, copy 2
    // prints L, and copy 3 repeats L. Between copies the notice gives the number of the copy about
    // to be printed, and none follows the last.
    tef->TEFDial()->SetNumVias(3);
    tef->Inicializar(gpTefDial);
    EXPECT_TRUE(tef->ADM());
    EXPECT_EQ(eventos, (QStringList{"opeAbreGerencial", "trGerencial 1 C", "opePulaLinhas", "Destaque a 2ª Via",
                                    "trGerencial 2 L", "opePulaLinhas", "Destaque a 3ª Via", "trGerencial 3 L",
                                    "opeFechaGerencial"}));
    EXPECT_EQ(headers().last(), "CNF");
    EXPECT_TRUE(backups().isEmpty());
}

TEST_F(Componente, ReportThePrinterRefusesIsNotConfirmed) {
    sim->setRoteiro([](const SimuladorGP::Resposta& p) {
        auto r = SimuladorGP::aprovada(p, "56");
        r["029-001"] = "\"C\"";
        return r;
    });
    estado = QStringLiteral("L");
    tef->Inicializar(gpTefDial);
    // Only opening the report fails; other operations succeed, so the error can come from nowhere
    // else.
    tef->OnComandaECF = [](TTulkTEFDOperacaoECF op, TTulkTEFDResp&, int& ret) { ret = op == opeAbreGerencial ? 0 : 1; };
    tef->OnExibeMsg = [this](TTulkTEFDOperacaoMensagem op, const QString& msg, int& resultado) {
        mensagens << std::make_pair(op, msg);
        resultado = 0;  // anything but yes
    };
    try {
        tef->ADM();
        FAIL();
    } catch (const ETulkTEFDECF& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Impressão de Relatório Falhou"));
    }
    // The manager had approved transaction 56, so a report that was not printed must be undone
    // with NCN. The response file, the backup and the keyboard lock have to go too, or they would
    // reach into the next operation.
    EXPECT_EQ(acoes(), (QStringList{"ADM ", "NCN 56"}));
    EXPECT_EQ(mensagens.first().second, QStringLiteral("Erro na impressão.\r\nDeseja tentar novamente ?"));
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_FALSE(existe("TEF_DIAL/resp/intpos.001"));
    EXPECT_FALSE(tef->TecladoBloqueado());
}

TEST_F(Componente, PendingVouchersPrintPerPaymentOrderAndAreConfirmed) {
    tef->Inicializar(gpTefDial);
    // The pending responses are built by hand, each with its own order, amount and text: order 2
    // has 20 to pay and the lines c2 and l2. Any mix-up between payments or copies therefore shows
    // in the event list.
    for (int ordem : {1, 2}) {
        auto r = std::make_unique<TTulkTEFDRespTXT>();
        r->Conteudo().GravaInformacao(0, 0, QStringLiteral("CRT"));
        r->ConteudoToProperty();
        r->TipoGP = gpTefDial;
        r->DocumentoVinculado = QString::number(ordem);
        r->ValorTotal = 10 * ordem;
        r->NSU = QString::number(ordem);
        r->setIndiceFPG_ECF(QStringLiteral("01"));
        r->setOrdemPagamento(ordem);
        r->ImagemComprovante1aVia << QStringLiteral("c%1").arg(ordem);
        r->ImagemComprovante2aVia << QStringLiteral("l%1").arg(ordem);
        tef->RespostasPendentes().Add(std::move(r));
    }
    estado = QStringLiteral("L");
    tef->ImprimirTransacoesPendentes();
    // Each payment order opens and closes its own voucher, and order 1 is finished before order 2
    // begins. A tear-off notice follows each copy except the very last one.
    EXPECT_EQ(eventos, (QStringList{"Vinculado 1 01 10", "trVinculado 1 c1", "opePulaLinhas", "Destaque a 1ª Via",
                                    "trVinculado 2 l1", "opePulaLinhas", "Destaque a 2ª Via", "opeFechaVinculado",
                                    "Vinculado 2 01 20", "trVinculado 1 c2", "opePulaLinhas", "Destaque a 1ª Via",
                                    "trVinculado 2 l2", "opeFechaVinculado"}));
    EXPECT_EQ(acoes(), (QStringList{"CNF 1", "CNF 2"}));
    EXPECT_EQ(tef->RespostasPendentes().Count(), 0);
}

TEST_F(Componente, Grouping) {
    // The two "01" responses are not adjacent, yet they form one group with a total of 1.0 + 2.0 =
    // 3.0.
    for (auto [indice, valor] : {std::pair{"01", 1.0}, std::pair{"02", 5.0}, std::pair{"01", 2.0}}) {
        auto r = std::make_unique<TTulkTEFDRespTXT>();
        r->setIndiceFPG_ECF(QString::fromLatin1(indice));
        r->ValorTotal = valor;
        tef->RespostasPendentes().Add(std::move(r));
    }
    tef->RespostasPendentes().Objects(1)->setOrdemPagamento(0);
    TTulkTEFDArrayGrupoRespostasPendentes g;
    tef->AgruparRespostasPendentes(g);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].IndiceFPG_ECF, "01");
    EXPECT_DOUBLE_EQ(g[0].Total, 3.0);
    EXPECT_EQ(g[1].IndiceFPG_ECF, "02");
}

TEST_F(Componente, ClosingANonFiscalReceiptWalksSaleThenPaymentThenClose) {
    auto r = std::make_unique<TTulkTEFDRespTXT>();
    r->setIndiceFPG_ECF(QStringLiteral("01"));
    r->ValorTotal = 50;
    // The list takes ownership on the next line, so this plain pointer is kept for the check at
    // the end. It stays valid only while the response remains in the list.
    TTulkTEFDResp* pendente = r.get();
    tef->RespostasPendentes().Add(std::move(r));
    estado = QStringLiteral("N");
    tef->OnComandaECFPagamento = [this](const QString& indice, double valor, int& ret) {
        eventos << QStringLiteral("Pagamento %1 %2").arg(indice).arg(valor);
        // The handler plays the printer's part: once the 50 is paid nothing is left to pay, and
        // the component can go on to close the receipt.
        subTotal = QStringLiteral("0");
        ret = 1;
    };
    tef->FinalizarCupom();
    EXPECT_EQ(eventos, (QStringList{"opeSubTotalizaCupom", "Pagamento 01 50", "opeFechaCupom"}));
    // Paying through the printer gives the response its payment order, starting at 1.
    EXPECT_EQ(pendente->OrdemPagamento(), 1);
    EXPECT_FALSE(tef->TecladoBloqueado());
}

TEST_F(Componente, UnhandledPaymentCommandIsOfferedForRetry) {
    auto r = std::make_unique<TTulkTEFDRespTXT>();
    r->setIndiceFPG_ECF(QStringLiteral("01"));
    r->ValorTotal = 50;
    tef->RespostasPendentes().Add(std::move(r));
    int perguntas = 0;
    tef->OnExibeMsg = [&](TTulkTEFDOperacaoMensagem op, const QString& msg, int& res) {
        // Other messages arrive through the same event, so only the retry question is counted.
        if (op == opmYesNo && msg == QStringLiteral("Erro na impressão.\r\nDeseja tentar novamente ?")) ++perguntas;
        res = 7;  // no
    };
    tef->FinalizarCupom();
    // Answering no ends the retries after one question. The receipt is then cancelled and the
    // pending list emptied, so that no card payment stays tied to a receipt that was never paid.
    EXPECT_EQ(perguntas, 1);
    EXPECT_EQ(comandos.last(), opeCancelaCupom);
    EXPECT_EQ(tef->RespostasPendentes().Count(), 0);
}

TEST_F(Componente, LogLinesCarryTheTimeAndTheClientName) {
    // The log path set on the component is passed on to its manager clients.
    tef->setArqLOG(path("tef.log"));
    EXPECT_EQ(tef->TEFDial()->ArqLOG, path("tef.log"));
    QStringList vistas;
    bool tratar = false;
    tef->OnGravarLog = [&](TTulkTEFDTipo gp, const QString& linha, bool& tratado) {
        EXPECT_EQ(gp, gpTefDial);
        vistas << linha;
        // The handler decides whether the component still writes the line: false lets it reach the
        // file, true keeps it out.
        tratado = tratar;
    };
    tef->Inicializar(gpTefDial);
    const QList<QByteArray> linhas = readFile("tef.log").split('\n');
    ASSERT_GE(linhas.size(), 2);
    // The file line has the date, the time to the millisecond and the end of line added, while the
    // handler receives the bare text. Splitting at the line feed leaves the carriage return in
    // place.
    EXPECT_EQ(linhas.first(), QByteArray("-- 29/12 10:00:00:000 - TEF_DIAL Inicializado\r"));
    EXPECT_EQ(vistas.first(), QStringLiteral("TEF_DIAL Inicializado"));
    tratar = true;
    // The size is taken after the switch to handled, so any line that ATV wrote to the file would
    // make it grow.
    const qsizetype tamanho = readFile("tef.log").size();
    tef->ATV();
    EXPECT_EQ(readFile("tef.log").size(), tamanho);
}
