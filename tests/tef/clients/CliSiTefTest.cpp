/*
 * Drives a TTulkTEFD component with the CliSiTef client through whole payment functions and checks
 * what reached the library, the operator and the disk. A test writes a script of library records,
 * calls CRT, ADM, CNC or CHQ, and then reads the logged calls, whose lines begin with Configura,
 * Inicia, Continua or Finaliza. The fixture's handlers answer the component and note what it
 * asked, and because that state belongs to the fixture it outlives the component. Destroying the
 * component and building another over the same folder plays the part of a crash and restart, with
 * the backups in TEF as the link between the two lives. Two tests at the response level need no
 * component and feed numbered fields straight into TTulkTEFDRespCliSiTef.
 */
#include "tef/clients/TulkTEFDCliSiTef.h"
#include "tests/support/TempDir.h"
#include "tests/tef/core/KillPointFiles.h"
#include "tests/tef/core/NoBackupFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <memory>
#include <ostream>

// These overloads sit in the global namespace, where QString lives, so that GoogleTest finds them
// by argument-dependent lookup and prints readable text in a failed comparison.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << l.join(QStringLiteral(" / ")).toStdString(); }

namespace {

// A component on the library client, its script and call log in the test's folder, a fake
// clock, and a printer in payment with a subtotal of 50,00.
class CliSiTefTest : public testsupport::TempDirTest {
protected:
    // The paths go into the environment and the clock is installed before criar(), so the
    // component is built with its surroundings already in place.
    void SetUp() override {
        TempDirTest::SetUp();
        RegistrarTEFDCliSiTef();
        qputenv("PDV_DRIVE_C", path().toLocal8Bit());
        qputenv("CLISITEF_SCRIPT", path("script.txt").toLocal8Bit());
        qputenv("CLISITEF_LOG", path("chamadas.txt").toLocal8Bit());
        // With no configured result in the environment the start succeeds, which the tests calling
        // iniciar() rely on.
        qunsetenv("CLISITEF_CONFIG");
        QDir().mkpath(path("TEF"));
        setCurrentClock(&clock);
        criar();
    }
    // The component goes first, while the clock is still installed. The clock is a member of the
    // fixture, so its pointer must be withdrawn before the fixture is destroyed.
    void TearDown() override {
        tef.reset();
        setCurrentClock(nullptr);
        for (const char* v : {"PDV_DRIVE_C", "CLISITEF_SCRIPT", "CLISITEF_LOG", "CLISITEF_CONFIG"}) qunsetenv(v);
    }

    // Builds a component with its handlers and terminal data, both for the first start and for a
    // restart within a test. The assignment destroys the old component only after the new one is
    // constructed, so tests that model a crash call tef.reset() beforehand. Settings such as
    // setAutoFinalizarCupom(false) are lost here and must be repeated, while estado, pago and the
    // recorded lists carry over.
    void criar() {
        tef = std::make_unique<TTulkTEFD>();
        tef->setPathBackup(path("TEF"));
        tef->OnAguardaResp = [](const QString&, int, bool&) {};
        // Questions and plain messages arrive through the same event, so each one is recorded and
        // also answered, with yes unless a test changes respostaSimNao.
        tef->OnExibeMsg = [this](TTulkTEFDOperacaoMensagem op, const QString& msg, int& resultado) {
            mensagens << std::make_pair(op, msg);
            resultado = respostaSimNao;
        };
        tef->OnComandaECF = [this](TTulkTEFDOperacaoECF op, TTulkTEFDResp&, int& ret) {
            // Closing the receipt or printing its payments moves the simulated printer from "P" to
            // "L", so later state queries see a receipt that is no longer open.
            if (op == opeFechaCupom || op == opeImprimePagamentos) estado = QStringLiteral("L");
            ret = 1;
        };
        tef->OnComandaECFPagamento = [this](const QString&, double valor, int& ret) {
            pago += valor;
            ret = 1;
        };
        tef->OnComandaECFAbreVinculado = [](const QString&, const QString&, double, int& ret) { ret = 1; };
        tef->OnComandaECFImprimeVia = [this](TTulkTEFDTipoRelatorio, int via, const QStringList& l, int& ret) {
            // One entry is one printed copy: copy 1 with the lines A and B is kept as "1:A|B".
            vias << QStringLiteral("%1:%2").arg(via).arg(l.join(QLatin1Char('|')));
            ret = 1;
        };
        tef->OnInfoECF = [this](TTulkTEFDInfoECF op, QString& ret) {
            // The subtotal stays at 50,00 whatever has been paid; queries other than state and
            // subtotal get the sum gathered by OnComandaECFPagamento. A sale of 50 therefore
            // covers the receipt in full.
            ret = op == ineEstadoECF ? estado : op == ineSubTotal ? QStringLiteral("50,00") : QString::number(pago);
        };
        cli()->OnExibeMenu = [this](const QString& titulo, const QStringList& opcoes, int& item, bool&) {
            menus << titulo + QLatin1Char('>') + opcoes.join(QLatin1Char(';'));
            // The item is a zero-based position in the list, and -1 leaves the menu unanswered.
            item = itemMenu;
        };
        cli()->OnObtemCampo = [this](const QString& titulo, int, int, int tipo, TTulkTEFDCliSiTefOperacaoCampo,
                                     QString& resposta, bool&, bool&) {
            campos << QStringLiteral("%1:%2").arg(tipo).arg(titulo);
            // The test is for null, not for empty: a null respostaCampo leaves the client's own
            // value untouched, while an empty but non-null string would be handed over as the
            // answer.
            if (!respostaCampo.isNull()) resposta = respostaCampo;
        };
        cli()->EnderecoIP = QStringLiteral("127.0.0.9");
        cli()->CodigoLoja = QStringLiteral("00000000");
        cli()->NumeroTerminal = QStringLiteral("SE000001");
        cli()->Operador = QStringLiteral("CAIXA1");
        tef->setGPAtual(gpCliSiTef);
    }

    // static_cast makes no run-time check, so this holds only while TEFCliSiTef() returns an
    // object of this class.
    TTulkTEFDCliSiTef* cli() { return static_cast<TTulkTEFDCliSiTef*>(tef->TEFCliSiTef()); }
    void script(const QString& s) { writeFile("script.txt", s.toLatin1()); }
    // Reads the log afresh at each call. A missing file gives an empty list, so a test can delete
    // the log to start counting again, and the empty piece after the last line break is dropped.
    QStringList chamadas() {
        QFile f(path("chamadas.txt"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList l = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
        l.removeAll(QString());
        return l;
    }
    // The prefix becomes part of a regular expression, so special characters must be escaped by
    // the caller, as in "Inicia\\|200\\|".
    QStringList chamadas(const QString& prefixo) { return chamadas().filter(QRegularExpression("^" + prefixo)); }
    // Starting is also the moment when backups left by an earlier component are settled, so a test
    // must set estado and the script before calling this.
    void iniciar() {
        cli()->Habilitado = true;
        cli()->Inicializar();
    }

    // This instant explains the expected log texts: the date appears as 20261229 and the time as
    // 101112.
    FakeClock clock{EncodeDateTime(2026, 12, 29, 10, 11, 12, 0)};
    // The members declared below are destroyed before this one, yet the handlers refer to them;
    // TearDown therefore resets the component explicitly.
    std::unique_ptr<TTulkTEFD> tef;
    QString estado = QStringLiteral("P");
    int respostaSimNao = mrYes;
    double pago = 0;
    int itemMenu = -1;
    QString respostaCampo;
    QList<std::pair<TTulkTEFDOperacaoMensagem, QString>> mensagens;
    QStringList vias, menus, campos;
};

// INICIA carries the result of the starting call and FIM the final one. The records between them
// hold a command, a field number, two numbers and a text. The doubled backslash puts a literal \n
// into the script, which keeps a voucher on one script line; it becomes a line break later, so
// field 121 yields three lines.
const char* kAprovada =
    "INICIA|10000\n"
    "3|5005|0|0|Passe o cartao\n"
    "0|100|0|0|0200\n"
    "0|134|0|0|123456\n"
    "0|156|0|0|REDECARD\n"
    "0|121|0|0|VIA CLIENTE\\nLINHA 2\\nLINHA 3\n"
    "0|122|0|0|VIA LOJA\\nLINHA 2\n"
    "FIM|0\n";

// Automatic closing is left at its default here, so the single CRT call carries the sale through
// payment, printing and confirmation. Tests that need a sale still pending switch it off.
TEST_F(CliSiTefTest, CreditSaleApprovedIsKeptPrintedAndConfirmedOnce) {
    iniciar();
    EXPECT_EQ(chamadas("Configura"),
              QStringList{"Configura|127.0.0.9|00000000|SE000001|0|[]"});
    script(kAprovada);
    cli()->setDocumentoFiscal(QString());
    ASSERT_TRUE(tef->CRT(50, QStringLiteral("03")));

    // An empty document is the time of day; the value goes with a comma and back as cents.
    EXPECT_EQ(chamadas("Inicia"), QStringList{"Inicia|0|50,00|101112|20261229|101112|CAIXA1|[10]"});
    EXPECT_TRUE(mensagens.contains(std::make_pair(opmExibirMsgOperador, QStringLiteral("Passe o cartao"))));
    EXPECT_TRUE(mensagens.contains(std::make_pair(opmExibirMsgCliente, QStringLiteral("Passe o cartao"))));
    // The whole sale is paid: the receipt closes, both vouchers print and the library confirms.
    ASSERT_EQ(chamadas("Finaliza").size(), 1);
    // The first number after Finaliza is the decision: 1 confirms the transaction and 0 undoes it.
    // The document that follows must match the one sent with Inicia.
    EXPECT_TRUE(chamadas("Finaliza")[0].startsWith("Finaliza|1|101112|20261229|"));
    ASSERT_GE(vias.size(), 2);
    EXPECT_TRUE(vias.join(' ').contains("VIA CLIENTE|LINHA 2|LINHA 3"));
    EXPECT_TRUE(tef->RespostasPendentes().isEmpty());
    // Once confirmed, nothing may remain on the disk, or the next start would settle this sale a
    // second time.
    EXPECT_TRUE(QDir(path("TEF")).entryList({"Tulk_*.tef"}, QDir::Files).isEmpty());

    TTulkTEFDResp& r = tef->Resp();
    EXPECT_EQ(r.NSU, "123456");
    EXPECT_EQ(r.Rede, "REDECARD");
    EXPECT_TRUE(r.Credito);
    EXPECT_EQ(r.TipoOperacao, opAvista);
    EXPECT_DOUBLE_EQ(r.ValorTotal, 50.0);
    EXPECT_EQ(r.ImagemComprovante1aVia.size(), 3);
    // Fields under 899 are the component's own notes beside the library's data: 103 holds the
    // amount in cents, so 50.00 is "5000", and 102 holds the document.
    EXPECT_EQ(r.Conteudo().LeInformacao(899, 103).AsString(), "5000");
    EXPECT_EQ(r.Conteudo().LeInformacao(899, 102).AsString(), "101112");

    // A second confirmation of the same document does not reach the library.
    tef->CNF(QString(), QString(), QString(), QStringLiteral("101112"));
    EXPECT_EQ(chamadas("Finaliza").size(), 1);
}

// A negative FIM makes CRT return false. No Finaliza may follow, since there is no approved
// transaction to confirm or undo.
TEST_F(CliSiTefTest, DeclinedSaleKeepsNothingAndShowsTheReason) {
    iniciar();
    cli()->ExibirErroRetorno = true;
    script("INICIA|10000\n1|0|0|0|Aguarde\nFIM|-40\n");
    EXPECT_FALSE(tef->CRT(10.5, QStringLiteral("03"), QStringLiteral("777")));
    EXPECT_EQ(chamadas("Inicia"), QStringList{"Inicia|0|10,50|777|20261229|101112|CAIXA1|[10]"});
    EXPECT_TRUE(tef->RespostasPendentes().isEmpty());
    EXPECT_TRUE(chamadas("Finaliza").isEmpty());
    // last() must not be called on an empty list, so this check has to stop the test first.
    ASSERT_FALSE(mensagens.isEmpty());
    EXPECT_EQ(mensagens.last(), std::make_pair(opmOK, QStringLiteral("Transação negada pelo SiTef")));
    EXPECT_FALSE(cli()->AguardandoResposta());
}

// The library's value text and the cents kept in the response are one rounding of the amount.
TEST_F(CliSiTefTest, TheAmountIsRoundedOnceForTheLibraryAndTheResponse) {
    iniciar();
    struct Caso {
        double valor;
        const char* texto;
        const char* centavos;
    };
    // The half-cent cases are the hard ones: 1.005 and 2.675 are stored in binary slightly below
    // their written value, so plain rounding of the double could give 1,00 and 2,67. The expected
    // texts round the decimal amount upwards, and 10.5 is exactly representable.
    for (const Caso& c : {Caso{0.285, "0,29", "29"}, Caso{1.005, "1,01", "101"}, Caso{2.675, "2,68", "268"},
                          Caso{10.5, "10,50", "1050"}, Caso{49.995, "50,00", "5000"}}) {
        SCOPED_TRACE(c.texto);
        // Without this, value(0) below would keep returning the first round's call.
        QFile::remove(path("chamadas.txt"));
        script("INICIA|10000\nFIM|-2\n");
        EXPECT_FALSE(tef->CRT(c.valor, QStringLiteral("03"), QStringLiteral("777")));
        // Splitting "Inicia|0|0,29|777|..." at the bars gives the amount at index 2. The refused
        // function still leaves its cents in the response, which the next check reads.
        EXPECT_EQ(chamadas("Inicia").value(0).section('|', 2, 2), c.texto);
        EXPECT_EQ(tef->Resp().Conteudo().LeInformacao(899, 103).AsString(), c.centavos);
    }
}

// The text of command 4 becomes the title of the menu opened by command 21. Position 1 picks
// "2:Debito", and the library receives its key 2, not the position. The same typed 4111 goes back
// unchanged for command 30 but as 4.111,00 for command 34.
TEST_F(CliSiTefTest, MenuAndFieldAreAnsweredThroughTheEvents) {
    iniciar();
    itemMenu = 1;
    respostaCampo = QStringLiteral("4111");
    script("INICIA|10000\n4|0|0|0|Escolha\n21|0|0|0|1:Credito;2:Debito\n30|512|4|4|Ultimos digitos\n"
           "34|130|0|9|Saque\nFIM|-2\n");
    EXPECT_FALSE(tef->ADM());
    EXPECT_EQ(menus, QStringList{"Escolha>1:Credito;2:Debito"});
    EXPECT_EQ(campos, (QStringList{"512:Ultimos digitos", "130:Saque"}));
    // Each answer goes back in the next call; the number entry returns in the Brazilian form.
    EXPECT_EQ(chamadas("Continua"), (QStringList{"Continua|0|", "Continua|0|", "Continua|0|2", "Continua|0|4111",
                                                 "Continua|0|4.111,00"}));
    EXPECT_EQ(tef->Resp().Conteudo().LeInformacao(512, 0).AsString(), "4111");
}

TEST_F(CliSiTefTest, TheComponentReportsWaitingWhileTheLibraryAsks) {
    iniciar();
    QList<bool> vistos;
    cli()->OnExibeMenu = [&](const QString&, const QStringList&, int& item, bool&) {
        vistos << tef->AguardandoResposta();
        item = 0;
    };
    cli()->OnObtemCampo = [&](const QString&, int, int, int, TTulkTEFDCliSiTefOperacaoCampo, QString& resposta,
                              bool&, bool&) {
        vistos << tef->AguardandoResposta();
        // A second request from inside the dialogue is refused.
        EXPECT_THROW(tef->ADM(), ETulkTEFDErro);
        resposta = QStringLiteral("1");
    };
    script("INICIA|10000\n21|0|0|0|1:Credito;2:Debito\n30|512|4|4|Digitos\nFIM|-2\n");
    EXPECT_FALSE(tef->AguardandoResposta());
    EXPECT_FALSE(tef->ADM());
    EXPECT_EQ(vistos, (QList<bool>{true, true}));
    EXPECT_FALSE(tef->AguardandoResposta());
    EXPECT_EQ(chamadas("Inicia").size(), 1);
}

// The script would end in success with FIM|0, yet ADM returns false because the unanswered menu
// was sent back as -1. Both displays must also be cleared.
TEST_F(CliSiTefTest, MenuLeftUnansweredCancelsTheFunction) {
    iniciar();
    script("INICIA|10000\n21|0|0|0|1:Credito;2:Debito\nFIM|0\n");
    EXPECT_FALSE(tef->ADM());
    EXPECT_EQ(chamadas("Continua").last(), "Continua|-1|");
    EXPECT_TRUE(mensagens.contains(std::make_pair(opmRemoverMsgOperador, QString())));
    EXPECT_TRUE(mensagens.contains(std::make_pair(opmRemoverMsgCliente, QString())));
}

// The exception has to reach the caller without leaving the waiting flag or the keyboard lock
// behind. Data received before it, here the NSU of field 134, stays readable in the response.
TEST_F(CliSiTefTest, AHandlerThatRaisesLeavesTheClientReadyForTheNextFunction) {
    iniciar();
    cli()->OnObtemCampo = [](const QString&, int, int, int, TTulkTEFDCliSiTefOperacaoCampo, QString&, bool&, bool&) {
        throw ETulkTEFDErro(QStringLiteral("tela fechada"));
    };
    script("INICIA|10000\n0|134|0|0|654321\n30|512|4|4|Digitos\nFIM|0\n");
    EXPECT_THROW(tef->ADM(), ETulkTEFDErro);
    EXPECT_FALSE(cli()->AguardandoResposta());
    EXPECT_FALSE(tef->TecladoBloqueado());
    EXPECT_EQ(tef->Resp().NSU, "654321");
    script("INICIA|10000\nFIM|-2\n");
    // False comes from FIM|-2 and not from a refusal: a client still marked as busy would throw
    // instead.
    EXPECT_FALSE(tef->ADM());
}

// CNC already knows the amount, NSU and date, so fields 146, 516 and 515 are answered from its
// arguments. 12.5 becomes "12,50" and the date is written as day, month and year without
// separators.
TEST_F(CliSiTefTest, CancellationAnswersItsPreparedFields) {
    iniciar();
    script("INICIA|10000\n30|146|0|12|Valor\n30|516|0|12|NSU\n30|515|8|8|Data\nFIM|-2\n");
    EXPECT_FALSE(tef->CNC(QString(), QStringLiteral("998877"), EncodeDate(2026, 12, 28), 12.5));
    EXPECT_EQ(chamadas("Continua"), (QStringList{"Continua|0|", "Continua|0|12,50", "Continua|0|998877",
                                                 "Continua|0|28122026"}));
}

// The customer's document is reduced to its digits, and the cheque field is one run of zero-padded
// parts after "0:". It reads 018, 001, 0123, 5, 0000098765, 0, 000012 and 7; the "-4" of the
// branch "0123-4" is dropped.
TEST_F(CliSiTefTest, ChequeAnswersTheCustomerAndTheChequeFields) {
    iniciar();
    script("INICIA|10000\n30|501|1|1|Pessoa\n30|502|0|14|Documento\n30|517|0|40|Cheque\n30|506|8|8|Data\n"
           "FIM|-2\n");
    EXPECT_FALSE(tef->CHQ(20, QStringLiteral("02"), QString(), QString(), 'J', QStringLiteral(" 12.345.678/0001-90 "),
                          EncodeDate(2027, 1, 5), QStringLiteral("1"), QStringLiteral("0123-4"), QStringLiteral("5"),
                          QStringLiteral("98765"), QStringLiteral("0"), QStringLiteral("12"), QStringLiteral("7"),
                          QStringLiteral("18")));
    // Taking everything from index 7 on leaves just the bracketed list, which differs from the
    // [10] sent for card sales.
    EXPECT_EQ(chamadas("Inicia").value(0).section('|', 7), "[15;25]");
    EXPECT_EQ(chamadas("Continua"), (QStringList{"Continua|0|", "Continua|0|1", "Continua|0|12345678000190",
                                                 "Continua|0|0:01800101235000009876500000127",
                                                 "Continua|0|05012027"}));
}

TEST_F(CliSiTefTest, PaymentLeftByACrashIsSettledAtTheNextStartByTheReceiptState) {
    struct Caso {
        const char* estado;
        const char* finaliza;
        const char* mensagem;
    };
    for (const Caso& c : {Caso{"L", "Finaliza|1|555|20261229|101112", "Transação TEF efetuada."},
                          Caso{"P", "Finaliza|0|555|20261229|101112", "Transação não efetuada."}}) {
        SCOPED_TRACE(c.estado);
        QFile::remove(path("chamadas.txt"));
        estado = QStringLiteral("P");
        // With automatic closing off, CRT returns with the sale approved but undecided, so its
        // backup is still on the disk when the component is destroyed.
        tef->setAutoFinalizarCupom(false);
        iniciar();
        script(kAprovada);
        ASSERT_TRUE(tef->CRT(50, QStringLiteral("03"), QStringLiteral("555")));
        EXPECT_TRUE(chamadas("Finaliza").isEmpty());
        EXPECT_EQ(QDir(path("TEF")).entryList({"Tulk_CliSiTef_*.tef"}, QDir::Files).size(), 1);

        // The process ends here; the next one finds the backup: a closed receipt confirms it,
        // one still open undoes it.
        tef.reset();
        criar();
        estado = QString::fromLatin1(c.estado);
        // Messages of the first life are dropped so that last() below can only come from the
        // restart.
        mensagens.clear();
        iniciar();
        // The log was not cleared at the restart, so this single line also proves that destroying
        // the component sent no decision of its own.
        EXPECT_EQ(chamadas("Finaliza"), QStringList{QString::fromLatin1(c.finaliza)});
        EXPECT_TRUE(QDir(path("TEF")).entryList({"Tulk_CliSiTef_*.tef"}, QDir::Files).isEmpty());
        ASSERT_FALSE(mensagens.isEmpty());
        EXPECT_TRUE(mensagens.last().second.startsWith(QString::fromUtf8(c.mensagem))) << mensagens.last().second.toStdString();
        // Leaves the next round a component that has not been started, with default settings.
        tef.reset();
        criar();
    }
}

// NCN takes the undo path for a pending sale: the decision sent is 0, and the message adds the
// request to hold back the receipt after its first line.
TEST_F(CliSiTefTest, UndoneSaleTellsTheOperatorToKeepTheReceipt) {
    tef->setAutoFinalizarCupom(false);
    iniciar();
    script(kAprovada);
    ASSERT_TRUE(tef->CRT(50, QStringLiteral("03"), QStringLiteral("556")));
    tef->NCN(QString(), QString(), QString(), 0, QStringLiteral("556"));
    EXPECT_EQ(chamadas("Finaliza"), QStringList{"Finaliza|0|556|20261229|101112"});
    EXPECT_EQ(mensagens.last(), std::make_pair(opmOK, QStringLiteral("Transação não efetuada.\r\nFavor reter o Cupom")));
}

TEST_F(CliSiTefTest, MissingLibraryOrEntryPointStopsTheStart) {
    // Nothing creates this folder, so loading fails at the first entry point needed, the one named
    // in the expected message.
    cli()->PathDLL = path("vazio");
    try {
        iniciar();
        FAIL();
    } catch (const ETulkTEFDErro& e) {
        EXPECT_EQ(e.message(),
                  "Erro ao carregar a função:ConfiguraIntSiTefInterativoEx de: CliSiTef32I.dll");
    }
    EXPECT_FALSE(cli()->Inicializado());
    // A failed start must leave the client unusable: a direct request throws as well.
    EXPECT_THROW(cli()->ADM(), ETulkTEFDErro);
}

TEST_F(CliSiTefTest, ConfigurationResults) {
    struct Caso {
        const char* resultado;
        const char* erro;
    };
    // A null erro marks results that do not stop the start: with 4 and -1 the client still counts
    // as initialised, whereas 2 and 13 raise their own texts.
    for (const Caso& c : {Caso{"2", "Código da loja inválido"}, Caso{"4", nullptr}, Caso{"-1", nullptr},
                          Caso{"13", "Caminho da DLL inválido (o caminho completo das bibliotecas está muito grande)."}}) {
        SCOPED_TRACE(c.resultado);
        criar();
        qputenv("CLISITEF_CONFIG", c.resultado);
        if (c.erro) {
            try {
                iniciar();
                // ADD_FAILURE lets the loop go on to the remaining results, where FAIL would leave
                // the test at once.
                ADD_FAILURE();
            } catch (const ETulkTEFDErro& e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(c.erro));
            }
        } else {
            iniciar();
        }
        EXPECT_EQ(cli()->Inicializado(), c.erro == nullptr);
    }
}

// The options must be set before iniciar(), because they travel in the configuration call. The
// software house is padded to eight characters before the "10", hence the four spaces after TULK.
TEST_F(CliSiTefTest, PinPadPortAndAutomationVersionGoIntoTheParameters) {
    cli()->PortaPinPad = 3;
    tef->Identificacao().setSoftwareHouse(QStringLiteral("TULK"));
    tef->OnComandaECFSubtotaliza = [](double, int& ret) { ret = 1; };
    iniciar();
    EXPECT_EQ(chamadas("Configura").value(0),
              "Configura|127.0.0.9|00000000|SE000001|0|[PortaPinPad=3;VersaoAutomacaoCielo=TULK    10]");
}

// An amount of 100.00 in three parts gives 33.33 twice, and the last instalment takes the
// remaining cent as 33.34. Due dates count from field 105 in steps of thirty days, so the first
// falls on 28 January 2027.
TEST(CliSiTefResposta, InstalmentsShareTheTotalAndFallDueEveryThirtyDays) {
    TTulkTEFDRespCliSiTef r;
    r.GravaInformacao(105, QStringLiteral("20261229101112"));
    r.GravaInformacao(505, QStringLiteral("3"));
    r.GravaInformacao(100, QStringLiteral("0203"));
    r.GravaInformacao(141, QStringLiteral("01"));
    // Writing a field number again does not overwrite it: the second value goes to the next
    // position and is read back as 141-2.
    r.GravaInformacao(141, QStringLiteral("02"));
    r.Conteudo().GravaInformacao(899, 103, QStringLiteral("10000"));
    // The properties are derived from the stored fields in this call, so the writes must all come
    // before it.
    r.ConteudoToProperty();
    EXPECT_EQ(r.Conteudo().LeInformacao(141, 2).AsString(), "02");
    EXPECT_EQ(r.ParceladoPor, parcADM);
    EXPECT_EQ(r.TipoOperacao, opParcelado);
    ASSERT_EQ(r.Parcelas.size(), 3u);
    const double valores[] = {33.33, 33.33, 33.34};
    const TDateTime base = EncodeDateTime(2026, 12, 29, 10, 11, 12, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(r.Parcelas[i].Valor, valores[i]);
        // The dates are counted in days, so the tolerance of 1e-6 is about a tenth of a second.
        EXPECT_NEAR(r.Parcelas[i].Vencimento, base + 30.0 * (i + 1), 1e-6);
    }
}

// Fields 601 and 607 repeat once per bill and so build two entries, while 609 and 610 are totals
// for the whole list. Amounts are in cents: 2500 becomes 25.00. The totals live beside the
// entries, so copying and clearing must each handle both.
TEST(CliSiTefResposta, BillPaymentsCarryTheirTotals) {
    TTulkTEFDRespCliSiTef r;
    for (const char* valor : {"1000", "2500"}) {
        r.GravaInformacao(601, QString::fromLatin1(valor));
        r.GravaInformacao(607, QStringLiteral("1"));
    }
    r.GravaInformacao(609, QStringLiteral("3500"));
    r.GravaInformacao(610, QStringLiteral("1200"));
    r.ConteudoToProperty();
    ASSERT_EQ(r.CorrespBancarios.size(), 2u);
    EXPECT_DOUBLE_EQ(r.CorrespBancarios[1].ValorPago, 25.0);
    EXPECT_DOUBLE_EQ(r.CorrespBancarios.TotalTitulos, 35.0);
    EXPECT_DOUBLE_EQ(r.CorrespBancarios.TotalTitulosNaoPago, 12.0);
    // Kept through a copy, and gone with the response's content.
    TTulkTEFDRespCliSiTef copia;
    copia.Assign(r);
    EXPECT_DOUBLE_EQ(copia.CorrespBancarios.TotalTitulos, 35.0);
    r.Clear();
    EXPECT_TRUE(r.CorrespBancarios.empty());
    EXPECT_DOUBLE_EQ(r.CorrespBancarios.TotalTitulos, 0);
    EXPECT_DOUBLE_EQ(r.CorrespBancarios.TotalTitulosNaoPago, 0);
}

}  // namespace

// Two cards of one sale, the first one's backup recorded as confirmed, then a crash with the
// receipt still open. Both share the sale's document, yet each is settled: the
// second is undone by the library's finishing call, the confirmed first goes through the
// library's cancellation with its NSU, amount and date. A cancellation the library refuses
// leaves that backup, not counted as cancelled, for the next start.
TEST_F(CliSiTefTest, ConfirmedCardLeftByACrashIsCancelledThroughTheLibrary) {
    struct Caso {
        const char* fim;
        QStringList restam;
        int cancelados;
    };
    // c.fim ends the cancellation, not the sales. When it succeeds, both transactions count as
    // cancelled; when refused, only the second card does and the first backup remains.
    for (const Caso& c : {Caso{"FIM|0", {}, 2}, Caso{"FIM|-40", {"Tulk_CliSiTef_001.tef"}, 1}}) {
        SCOPED_TRACE(c.fim);
        for (const QString& b : QDir(path("TEF")).entryList({"Tulk_*.tef"}, QDir::Files)) QFile::remove(path("TEF/" + b));
        QFile::remove(path("chamadas.txt"));
        tef.reset();
        criar();
        estado = QStringLiteral("P");
        tef->setAutoFinalizarCupom(false);
        iniciar();
        // Field 105 dates the first card 28 December, a day before the clock. The cancellation
        // must answer 28122026, which shows that the date comes from the saved response and not
        // from today.
        script("INICIA|10000\n0|134|0|0|123456\n0|156|0|0|REDECARD\n0|105|0|0|20261228093000\n"
               "0|121|0|0|VIA 1\nFIM|0\n");
        ASSERT_TRUE(tef->CRT(20, QStringLiteral("03"), QStringLiteral("555")));
        script("INICIA|10000\n0|134|0|0|654321\n0|156|0|0|REDECARD\n0|121|0|0|VIA 2\nFIM|0\n");
        ASSERT_TRUE(tef->CRT(30, QStringLiteral("03"), QStringLiteral("555")));
        TTulkTEFDArquivo primeiro;
        // The whole file is loaded, one field is changed and everything is written back, so the
        // backup keeps the data the cancellation needs.
        primeiro.LeArquivo(path("TEF/Tulk_CliSiTef_001.tef"));
        primeiro.GravaInformacao(899, 1, QStringLiteral("S"));
        primeiro.GravarArquivo(path("TEF/Tulk_CliSiTef_001.tef"));

        tef.reset();
        criar();
        // Removes the calls of the two sales, so what follows counts only the work of the restart.
        QFile::remove(path("chamadas.txt"));
        script(QStringLiteral("INICIA|10000\n30|146|0|12|Valor\n30|516|0|12|NSU\n30|515|8|8|Data\n") + c.fim + "\n");
        int cancelados = 0;
        // The handler adds up, so the total is right whether the transactions are reported
        // together or one at a time.
        tef->OnDepoisCancelarTransacoes = [&](TTulkTEFDRespostasPendentes& r) { cancelados += r.Count(); };
        iniciar();
        EXPECT_EQ(chamadas("Finaliza").value(0).section('|', 0, 2), "Finaliza|0|555");
        const QStringList cancelamentos = chamadas("Inicia\\|200\\|");
        ASSERT_FALSE(cancelamentos.isEmpty());
        // Only the first four calls are compared, and the list of cancellations need only be
        // non-empty, so a repeated attempt after a refusal does not fail the test.
        EXPECT_EQ(chamadas("Continua").mid(0, 4), (QStringList{"Continua|0|", "Continua|0|20,00", "Continua|0|123456",
                                                              "Continua|0|28122026"}));
        EXPECT_EQ(QDir(path("TEF")).entryList({"Tulk_*.tef"}, QDir::Files), c.restam);
        EXPECT_EQ(cancelados, c.cancelados);
    }
}

// A payment whose backup cannot be saved is undone through the library before the failure is
// raised, as on the file-exchange managers.
TEST_F(CliSiTefTest, ApprovedPaymentWhoseBackupCannotBeSavedIsUndone) {
    NoBackupFiles files;
    iniciar();
    script(kAprovada);
    // Installed after the start, so that only the sale meets the failing file system. The
    // qualified name reaches the namespace tef despite the member of the same name, because lookup
    // before :: ignores variables.
    tef::setFileSystem(&files);
    EXPECT_THROW(tef->CRT(50, QStringLiteral("03"), QStringLiteral("77")), EFCreateError);
    // EXPECT_THROW does not leave the test when it fails, so this line is reached either way and
    // the pointer is withdrawn before the local object dies.
    tef::setFileSystem(nullptr);
    ASSERT_EQ(chamadas("Finaliza").size(), 1);
    EXPECT_TRUE(chamadas("Finaliza")[0].startsWith("Finaliza|0|77|")) << chamadas("Finaliza")[0].toStdString();
    EXPECT_TRUE(tef->RespostasPendentes().isEmpty());
    EXPECT_TRUE(QDir(path("TEF")).entryList({"Tulk_*.tef"}, QDir::Files).isEmpty());
}

// From the library's first record of an approval (its authorisation code) on, a kill at any
// step leaves the transaction on the disk: each backup taken in the command loop and the one of
// the function's success step replace the one before, never follow its deletion. The next
// start, with the receipt still open, settles it once (a payment undone; a report confirmed
// again once its confirmation was on its way) and keeps nothing.
TEST_F(CliSiTefTest, AKillAtAnyStepOnceTheApprovalBeganLeavesItToSettle) {
    for (const bool pagamento : {true, false}) {
        SCOPED_TRACE(pagamento);
        tef.reset();
        criar();
        tef->setAutoFinalizarCupom(false);
        // The payment runs on an open receipt and the report on a closed one.
        estado = pagamento ? QStringLiteral("P") : QStringLiteral("L");
        iniciar();
        script("INICIA|10000\n0|133|0|0|998877\n0|134|0|0|123456\n0|952|0|0|998877\n0|156|0|0|REDECARD\n"
               "0|121|0|0|VIA 1\nFIM|0\n");
        // Starting the component has already written to the log; from here on it holds only the
        // function being observed.
        QFile::remove(path("chamadas.txt"));
        auto backups = [this] { return QDir(path("TEF")).entryList({"Tulk_*.tef"}, QDir::Files); };
        KillPointFiles<> files(path(), {"TEF"}, [&] { return !backups().isEmpty(); },
                               [this] { return chamadas("Finaliza").join(' '); });
        tef::setFileSystem(&files);
        const bool aprovada = pagamento ? tef->CRT(50, QStringLiteral("03"), QStringLiteral("555")) : tef->ADM();
        tef::setFileSystem(nullptr);
        ASSERT_TRUE(aprovada);
        // Guards against an empty run: without recorded points the loop below would pass without
        // checking anything.
        ASSERT_GT(files.pontos.size(), 3);
        // ADM is given no document, so the clock's time takes its place, as for a sale with an
        // empty one.
        const QString documento = pagamento ? QStringLiteral("555") : QStringLiteral("101112");  // the time
        for (const auto& ponto : files.pontos) {
            SCOPED_TRACE(ponto.passo.toStdString());
            // Puts the folder back to the moment of the kill before the new component starts; the
            // log is then cleared so that only the restart's decisions are counted.
            files.restaurar(ponto);
            tef.reset();
            criar();
            QFile::remove(path("chamadas.txt"));
            estado = QStringLiteral("P");
            iniciar();
            const QStringList finaliza = chamadas("Finaliza");
            EXPECT_EQ(backups(), QStringList());
            // Settled already before the kill: at most confirmed again.
            if (!ponto.nota.isEmpty()) {
                EXPECT_LE(finaliza.size(), 1);
                continue;
            }
            ASSERT_EQ(finaliza.size(), 1);
            // A payment is undone; a report, marked when its confirmation was on its way, may be confirmed.
            if (pagamento) {
                EXPECT_EQ(finaliza.first().section('|', 1, 1), "0");
            }
            // Whichever way it was decided, the call must name the document of the interrupted
            // function, since that is how the library is told which transaction is meant.
            EXPECT_EQ(finaliza.first().section('|', 2, 2), documento);
        }
    }
}
