// Payments and the issue of the NFC-e: whole sales against the sandbox's two servers.
#include "SaleFixture.h"
#include "BreakingProxy.h"

#include "app/backend/BackendSettings.h"
#include "app/backend/Jobs.h"
#include "app/plugin/module/ModuleState.h"
#include "app/screens/CallProc.h"
#include "app/screens/DBGrid.h"
#include "app/screens/IssueJournal.h"
#include "app/screens/TEFAdapter.h"
#include "app/screens/TFormPrincipal.h"
#include "app/tef/HandleTEF.h"
#include "app/screens/TFormPOS.h"
#include "app/screens/TFormPrevenda.h"
#include "app/screens/TFormVendedores.h"
#include "platform/memtable/MemTable.h"
#include "platform/memtable/MemTableModel.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <map>
#include <sys/stat.h>

using ui::PromptKind;

namespace {
const int kCash = 0, kCredit = 1, kDebit = 2;
const int kVisa = 0, kMastercard = 1;

QString U(const char* s) { return QString::fromUtf8(s); }

class PaymentTest : public SaleFixture {
protected:
    // A sale of 50,00 (2 x 25,00), closed without salesperson or customer.
    void closeSaleOf50() {
        open();
        sell("1001", "2", "25,00");
        closeWithoutIdentifying();
        prompter.verify();
        ASSERT_DOUBLE_EQ(form->AmountDue(), 50.0);
    }
    // A sale of 50,00 paid in cash whose issue job the service drops before it sees it.
    void droppedSaleOf50() {
        sandbox::addDfeFault(sb->db(), "CreateNFCe", "drop");
        closeSaleOf50();
        prompter.expect(PromptKind::Error, "");
        pay(kCash, "50");
        prompter.verify();
    }
    // Chooses the means (and flag), types the amount and presses Enter in eValor.
    void pay(int means, const QString& amount, int flag = -1) {
        form->ePagamento->setFocus();
        form->ePagamento->setCurrentIndex(means);
        key(Qt::Key_Return);
        if (means != kCash) {
            ASSERT_EQ(QApplication::focusWidget(), form->eBandeira);
            if (flag >= 0) form->eBandeira->setCurrentIndex(flag);
            key(Qt::Key_Return);
        }
        ASSERT_EQ(QApplication::focusWidget(), form->eValor);
        type(amount);
        key(Qt::Key_Return);
    }
    // The card machine's data typed into its dialog when it opens.
    static void onCardMachine(const QString& autorizacao, const QString& parcelas, int rede) {
        onNextModal<TFormPOS>([=](TFormPOS& d) {
            d.eAutorizacao->setText(autorizacao);
            d.eParcelas->setText(parcelas);
            d.eRede->setCurrentIndex(rede);
            d.btOK->click();
        });
    }
    std::vector<sandbox::Json> nfce(int number) {
        return query("SELECT * FROM nfce WHERE number = ? AND issuer = 1", {number});
    }
    int counter() { return query("SELECT nfce FROM dfeconfig WHERE id = 1")[0]["nfce"].get<int>(); }
    // The NFC-e number each payment row carries (the card vouchers print it).
    QList<int> rowNumbers() {
        QList<int> v;
        MemTable& t = *form->tbPagamentos;
        for (int r = 0; r < t.recordCount(); ++r) v << t.valueAt(r, t.fieldIndex("NumeroNFCE")).toInt();
        return v;
    }
    // Numbers the DFe service holds for the demo issuer, in order.
    QList<int> issuedNumbers() {
        QList<int> v;
        for (const auto& row : query("SELECT number FROM dfe_document WHERE cnpj = '12345678000195' AND number > 120 "
                                     "ORDER BY number"))
            v << row["number"].get<int>();
        return v;
    }
    // The service runs the last issue job once more, as it did when only the reply was lost.
    void serviceRanTheLastIssue() {
        const auto rows = query("SELECT body FROM request_log WHERE server = 'dfe' ORDER BY id DESC LIMIT 1");
        ASSERT_EQ(rows.size(), 1u);
        const auto job = sandbox::Json::parse(rows[0]["body"].get<std::string>());
        ASSERT_EQ(job["module"]["proc"], "CreateNFCe");
        TJobRequest replay;
        replay.Host = moduleState().hostDFe;
        replay.Port = moduleState().port;
        replay.Module->Name = QStringLiteral("nfce");
        replay.Module->Proc = QStringLiteral("CreateNFCe");
        replay.Module->Param = QString::fromStdString(job["module"]["param"].get<std::string>());
        replay.Execute();
    }
    QList<double> rowValues() {
        QList<double> v;
        MemTable& t = *form->tbPagamentos;
        for (int r = 0; r < t.recordCount(); ++r) v << t.valueAt(r, t.fieldIndex("Valor")).toDouble();
        return v;
    }
};
}  // namespace

TEST_F(PaymentTest, CashWithChangeIssuesAndRecords) {
    closeSaleOf50();
    pay(kCash, "20");
    EXPECT_DOUBLE_EQ(form->AmountDue(), 30.0);
    EXPECT_EQ(form->eValor->text(), "30,00");
    EXPECT_EQ(QApplication::focusWidget(), form->ePagamento);
    EXPECT_EQ(form->ePagamento->currentIndex(), -1);

    prompter.expectMessage("Valor do troco: R$ 10,00");
    pay(kCash, "40");
    EXPECT_EQ(rowValues(), QList<double>({20.0, 30.0}));
    EXPECT_EQ(form->eDisplay->text(), "NFC-e 121 AUTORIZADA COM SUCESSO!");
    EXPECT_TRUE(form->NFCeIssued());
    EXPECT_TRUE(form->pMensagem->isVisible());
    EXPECT_TRUE(form->btMail->isEnabled());
    EXPECT_EQ(form->btPrint->text(), "Imprimir");

    const auto rows = nfce(121);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["status"], 1);
    EXPECT_EQ(rows[0]["saler"], 1);
    EXPECT_EQ(rows[0]["cashier"], 1);
    EXPECT_EQ(rows[0]["operation"], "S");
    EXPECT_DOUBLE_EQ(rows[0]["value"].get<double>(), 50.0);
    EXPECT_EQ(QString::fromStdString(rows[0]["key"].get<std::string>()), form->LastNFCeKey());
    EXPECT_EQ(form->eMemo->toPlainText(),
              "\nProtocolo: " + QString::fromStdString(rows[0]["protocol"].get<std::string>()));
    EXPECT_EQ(counter(), 121);

    const auto job = lastJobParam("CreateNFCe");
    EXPECT_EQ(job["number"], 121);
    EXPECT_EQ(job["natureOperation"]["name"], "VENDA");
    ASSERT_EQ(job["payment"].size(), 2u);
    EXPECT_EQ(job["payment"][1]["payment"], "fpDinheiro");
    EXPECT_EQ(job["payment"][1]["int"], "tiNaoInformado");
    EXPECT_EQ(job["payment"][1]["aut"], "");
    EXPECT_EQ(job["enterprise"], "lojademo");
    // Printing starts from the authorised XML, downloaded beside the program.
    EXPECT_TRUE(QFile::exists(path("bin/TempData/nfce.xml")));

    // Enter in the value field under the message panel issues nothing more.
    form->eValor->setFocus();
    key(Qt::Key_Return);
    EXPECT_EQ(nfce(122).size(), 0u);
    EXPECT_EQ(lastJobParam("CreateNFCe")["number"], 121);

    form->btClose->click();
    EXPECT_FALSE(form->SaleOpen());
    EXPECT_EQ(form->tbPagamentos->recordCount(), 0);
    EXPECT_EQ(form->eDisplay->text(), "CAIXA LIVRE");
    EXPECT_TRUE(form->pVenda->isVisible());

    // The next sale in the same screen, starting with the last sale's product, sells and issues.
    sell("1001", "2", "25,00");
    EXPECT_EQ(form->SaleProducts().size(), 1u);
    closeWithoutIdentifying();
    prompter.verify();
    ASSERT_DOUBLE_EQ(form->AmountDue(), 50.0);
    pay(kCash, "50");
    EXPECT_EQ(form->eDisplay->text(), "NFC-e 122 AUTORIZADA COM SUCESSO!");
    EXPECT_EQ(nfce(122).size(), 1u);
}

TEST_F(PaymentTest, APreSaleIsConsumedAndTheCustomerOffersTheMail) {
    open();
    onNextModal<TFormPrevenda>([](TFormPrevenda& d) {
        ASSERT_TRUE(d.tbPrevenda->locate("ID", 1));
        d.btAdicionar->click();
    });
    key(Qt::Key_F2);
    key(Qt::Key_F3);  // salesperson and customer came with the pre-sale
    ASSERT_DOUBLE_EQ(form->AmountDue(), 67.7);
    prompter.expectInput("e-Mail", "maria@example.com").expect(PromptKind::Message, "");
    pay(kCash, "67,70");
    prompter.verify();
    EXPECT_EQ(prompter.seen()[0].value, "maria.silva@example.com");
    EXPECT_TRUE(form->NFCeIssued());
    const auto presale = query("SELECT idNFCe, user, saler FROM presale WHERE id = 1");
    EXPECT_EQ(presale[0]["idNFCe"], 121);
    EXPECT_EQ(presale[0]["user"], "CAIXA");
    EXPECT_EQ(presale[0]["saler"], "2");
    EXPECT_EQ(query("SELECT address FROM outbox")[0]["address"], "maria@example.com");
    // "Enviar e-Mail" asks again; cancelled, nothing is sent.
    prompter.expectInputCancelled("e-Mail");
    form->btMail->click();
    prompter.verify();
    EXPECT_EQ(query("SELECT count(*) AS n FROM outbox")[0]["n"], 1);
    const auto job = lastJobParam("CreateNFCe");
    EXPECT_EQ(job["customer"]["corporateCode"], "11144477735");
    EXPECT_EQ(nfce(121)[0]["client"], 1);
}

TEST_F(PaymentTest, ACardAmountAboveTheDueIsRefusedAndTheCardMachineIsSent) {
    closeSaleOf50();
    prompter.expectMessage(U("O valor digitado está superior ao valor do cupom para pagamento com cartão!"));
    pay(kCredit, "60", kMastercard);
    EXPECT_EQ(form->eValor->text(), "50,00");
    EXPECT_EQ(form->tbPagamentos->recordCount(), 0);

    onCardMachine("123456", "2", 1);  // REDE
    key(Qt::Key_Return);
    EXPECT_EQ(form->eDisplay->text(), "NFC-e 121 AUTORIZADA COM SUCESSO!");
    const auto job = lastJobParam("CreateNFCe");
    ASSERT_EQ(job["payment"].size(), 1u);
    const auto& card = job["payment"][0];
    EXPECT_EQ(card["payment"], "fpCartaoCredito");
    EXPECT_DOUBLE_EQ(card["value"].get<double>(), 50.0);
    EXPECT_EQ(card["int"], "tiPagNaoIntegrado");
    EXPECT_EQ(card["cNPJ"], "55667788000186");
    EXPECT_EQ(card["band"], "bcMasterCard");
    EXPECT_EQ(card["aut"], "123456");
    // No valid CPF/CNPJ: an empty customer, and no e-mail offered.
    EXPECT_EQ(job["customer"]["corporateCode"], "");
    EXPECT_EQ(job["customer"]["name"], "");
    MemTable& t = *form->tbPagamentos;
    t.first();
    EXPECT_EQ(t["Rede"].asString(), "55667788000186");
    EXPECT_EQ(t["Parcelas"].asInteger(), 2);
    EXPECT_EQ(t["Bandeira"].asString(), "MASTERCARD");
}

// Without a window manager nothing gives the sale screen its focus back when the card-machine
// dialog closes: the screen takes it back itself, whether the dialog was accepted or cancelled,
// so the operator's next keys reach the field that opened it (the amount) or the one the
// payment moves to.
TEST_F(PaymentTest, TheKeyboardComesBackAfterTheCardMachineDialog) {
    closeSaleOf50();
    struct Case { bool accept; const char* amount; };
    for (const Case& c : {Case{false, "50"}, Case{true, "20"}}) {
        SCOPED_TRACE(c.accept);
        onNextModal<TFormPOS>([&](TFormPOS& d) {
            d.eAutorizacao->setText("123456");
            d.eParcelas->setText("1");
            d.eRede->setCurrentIndex(0);
            (c.accept ? d.btOK : d.btCancelar)->click();
        });
        pay(kCredit, c.amount, kMastercard);
        // The window system hears of the activation as the event loop runs.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == form->windowHandle(); }, 2000));
        EXPECT_EQ(QApplication::focusWidget(), c.accept ? static_cast<QWidget*>(form->ePagamento) : form->eValor);
    }
    EXPECT_EQ(form->tbPagamentos->recordCount(), 1);
}

TEST_F(PaymentTest, ACardWithoutFlagIsRefused) {
    closeSaleOf50();
    prompter.expectMessage(U("Favor selecionar a bandeira do cartão!"));
    pay(kDebit, "50");
    EXPECT_EQ(QApplication::focusWidget(), form->eBandeira);
    EXPECT_EQ(form->tbPagamentos->recordCount(), 0);
}

TEST_F(PaymentTest, ATakenNumberGivesWayToTheNext) {
    query("UPDATE dfeconfig SET nfce = 119 WHERE id = 1");  // 120 is already issued
    closeSaleOf50();
    EXPECT_EQ(form->NFCeNumber(), 120);
    onCardMachine("777", "1", 0);
    pay(kCredit, "30", kVisa);
    pay(kCash, "20");
    EXPECT_EQ(form->NFCeNumber(), 121);
    EXPECT_EQ(rowNumbers(), QList<int>({121, 121}));
    EXPECT_EQ(form->eDisplay->text(), "NFC-e 121 AUTORIZADA COM SUCESSO!");
    EXPECT_EQ(QString::fromStdString(nfce(121).at(0)["key"].get<std::string>()), form->LastNFCeKey());
    EXPECT_EQ(counter(), 121);
}

TEST_F(PaymentTest, ADeniedIssueIsRecordedAndCanBeTriedAgain) {
    sandbox::addDfeFault(sb->db(), "CreateNFCe", "stat110");
    closeSaleOf50();
    pay(kCash, "50");
    EXPECT_EQ(form->eDisplay->text(), U("ERRO NA EMISSÃO DA NFC-e!  CÓDIGO DO ERRO: 110"));
    EXPECT_EQ(form->btPrint->text(), "Tentar Novamente");
    EXPECT_FALSE(form->btMail->isEnabled());
    EXPECT_FALSE(form->NFCeIssued());
    const auto rows = nfce(121);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["status"], 3);
    EXPECT_EQ(counter(), 121);

    form->btPrint->click();  // the denied number is taken: the next one is authorised
    EXPECT_TRUE(form->NFCeIssued());
    EXPECT_EQ(form->eDisplay->text(), "NFC-e 122 AUTORIZADA COM SUCESSO!");
    EXPECT_EQ(form->btPrint->text(), "Imprimir");
}

// "Fechar" after a retry whose reply was lost ends the sale only on an explicit Yes.
TEST_F(PaymentTest, ClosingAfterALostRetryAsksFirst) {
    sandbox::addDfeFault(sb->db(), "CreateNFCe", "stat110");
    closeSaleOf50();
    pay(kCash, "50");
    ASSERT_EQ(form->btPrint->text(), "Tentar Novamente");
    sandbox::addDfeFault(sb->db(), "CreateNFCe", "drop");
    prompter.expect(PromptKind::Error, "");
    form->btPrint->click();
    prompter.verify();
    const QString question = U("A NFC-e Nº ") + QString::number(form->NFCeNumber()) +
                             U(" PODE JÁ TER SIDO EMITIDA. Deseja abandonar a venda assim mesmo?");
    prompter.expectQuestion(question, false);
    form->btClose->click();
    prompter.verify();
    EXPECT_TRUE(prompter.seen().last().defaultNo);
    EXPECT_TRUE(form->SaleOpen());
    EXPECT_TRUE(form->pMensagem->isVisible());
    EXPECT_EQ(form->SaleProducts().size(), 1u);
    prompter.expectQuestion(question, true);
    form->btClose->click();
    prompter.verify();
    EXPECT_FALSE(form->SaleOpen());
    EXPECT_EQ(form->eDisplay->text(), "CAIXA LIVRE");
}

TEST_F(PaymentTest, ADroppedConnectionLeavesTheSaleOnThePaymentPanel) {
    droppedSaleOf50();
    EXPECT_TRUE(form->pPagamento->isVisible());
    EXPECT_FALSE(form->pMensagem->isVisible());
    EXPECT_TRUE(nfce(121).empty());
    EXPECT_EQ(requests("%/1007/%/nfce", "POST"), 0);
    EXPECT_EQ(counter(), 120);
    // Enter again tries the issue again: the number was free, so the outcome is known.
    form->eValor->setFocus();
    key(Qt::Key_Return);
    EXPECT_TRUE(form->NFCeIssued());
    EXPECT_EQ(form->eDisplay->text(), "NFC-e 121 AUTORIZADA COM SUCESSO!");
    EXPECT_EQ(issuedNumbers(), QList<int>({121}));
}

// The reply to the issue is lost after the service issued the NFC-e, and the service then calls
// the number taken without naming its document: the number may hold this very sale, so the
// sale never moves on to another number by itself.
TEST_F(PaymentTest, ALostReplyNeverIssuesTheSaleTwice) {
    sandbox::addDfeFault(sb->db(), "CreateNFCe", "drop");
    closeSaleOf50();
    onCardMachine("777", "1", 0);
    pay(kCredit, "30", kVisa);
    prompter.expect(PromptKind::Error, "");
    pay(kCash, "20");
    prompter.verify();
    serviceRanTheLastIssue();
    ASSERT_EQ(issuedNumbers(), QList<int>({121}));
    sandbox::addDfeFault(sb->db(), "CreateNFCe", "stat204", 0, 3);

    const QString warning = U("A NFC-e Nº 121 PODE JÁ TER SIDO EMITIDA. VERIFIQUE ANTES DE EMITIR NOVAMENTE.");
    const QString question =
        U("CONFIRMA QUE A NFC-e Nº 121 NÃO FOI EMITIDA E DESEJA EMITIR ESTA VENDA COM A NFC-e Nº 122?");
    for (int attempt = 0; attempt < 2; ++attempt) {  // each Enter asks again; No keeps everything
        prompter.expect(PromptKind::Warning, warning).expectQuestion(question, false);
        form->eValor->setFocus();
        key(Qt::Key_Return);
        prompter.verify();
        EXPECT_TRUE(prompter.seen().last().defaultNo);
        EXPECT_EQ(issuedNumbers(), QList<int>({121}));
        EXPECT_FALSE(form->NFCeIssued());
        EXPECT_EQ(form->NFCeNumber(), 121);
        EXPECT_EQ(form->eDisplay->text(), warning);
        EXPECT_TRUE(form->pPagamento->isVisible());
        EXPECT_EQ(form->SaleProducts().size(), 1u);
        EXPECT_EQ(rowValues(), QList<double>({30.0, 20.0}));
        EXPECT_EQ(rowNumbers(), QList<int>({121, 121}));
        EXPECT_EQ(requests("%/1007/%/nfce", "POST"), 0);
        EXPECT_EQ(counter(), 120);
    }

    // Abandoning the sale while 121 is uncertain asks first, No by default, then about the card.
    prompter.expectQuestion("Deseja desistir da venda?", true)
        .expectQuestion(U("A NFC-e Nº 121 PODE JÁ TER SIDO EMITIDA. Deseja abandonar a venda assim mesmo?"), false);
    key(Qt::Key_F4);
    prompter.verify();
    EXPECT_TRUE(prompter.seen().last().defaultNo);
    EXPECT_TRUE(form->SaleOpen());
    EXPECT_EQ(rowValues(), QList<double>({30.0, 20.0}));

    // The operator checked that 121 is not this sale's: it goes out under 122.
    prompter.expect(PromptKind::Warning, warning).expectQuestion(question, true);
    form->eValor->setFocus();
    key(Qt::Key_Return);
    EXPECT_TRUE(form->NFCeIssued());
    EXPECT_EQ(form->eDisplay->text(), "NFC-e 122 AUTORIZADA COM SUCESSO!");
    EXPECT_EQ(issuedNumbers(), QList<int>({121, 122}));
    EXPECT_EQ(rowNumbers(), QList<int>({122, 122}));
    EXPECT_EQ(counter(), 122);
}

TEST_F(PaymentTest, AFailedDownloadLeavesTheNFCeAuthorisedAndReprintable) {
    sandbox::addDfeFault(sb->db(), "DownloadXML", "http500");
    closeSaleOf50();
    prompter.expect(PromptKind::Error, "");
    pay(kCash, "50");
    prompter.verify();
    EXPECT_TRUE(form->NFCeIssued());
    EXPECT_TRUE(form->pMensagem->isVisible());
    EXPECT_EQ(form->btPrint->text(), "Imprimir");
    EXPECT_EQ(nfce(121).size(), 1u);
    form->btPrint->click();
    EXPECT_TRUE(QFile::exists(path("bin/TempData/nfce.xml")));
    EXPECT_EQ(nfce(122).size(), 0u);
}

// A sale at 00:30 UTC on the first of April on a machine whose clock is in UTC: in São Paulo
// it is still 31 March, the month the service files the NFC-e under; the receipt's XML is
// downloaded from there.
TEST_F(PaymentTest, TheReceiptIsDownloadedFromTheIssuersMonthAtTheEdgeOfTheDay) {
    sb->db().setSetting("now", "2026-04-01T00:30:00Z");
    clock.set(EncodeDateTime(2026, 4, 1, 0, 30, 0, 0));
    closeSaleOf50();
    pay(kCash, "50");
    prompter.verify();  // no download failure
    ASSERT_TRUE(form->NFCeIssued());
    EXPECT_EQ(form->LastNFCeKey().mid(2, 4), "2603");
    EXPECT_TRUE(QFile::exists(path("bin/TempData/nfce.xml")));
    EXPECT_EQ(sb->db().query("SELECT id FROM request_log WHERE server = 'dfe' AND route LIKE '%/NFCe/202603/%'").size(), 1u);
}

TEST_F(PaymentTest, TheAuthorisationStaysOnTheDisplayUntilTheNextSale) {
    closeSaleOf50();
    // A receipt printed nowhere.
    PrintDANFE = [](const QString&, const QString&, const QString&) {};
    pay(kCash, "50");
    const QString authorised = "NFC-e 121 AUTORIZADA COM SUCESSO!";
    ASSERT_EQ(form->eDisplay->text(), authorised);
    ASSERT_EQ(QApplication::focusWidget(), form->btClose);  // the sale ends with "Fechar"

    // The window given back after another one, and a reprint, good or failed.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QApplication::setActiveWindow(form);
    EXPECT_EQ(form->eDisplay->text(), authorised);
    form->btPrint->click();
    EXPECT_EQ(form->eDisplay->text(), authorised);
    sandbox::addDfeFault(sb->db(), "DownloadXML", "http500");
    prompter.expect(PromptKind::Error, "");
    form->btPrint->click();
    prompter.verify();
    EXPECT_EQ(form->eDisplay->text(), authorised);
    // Moving into the payment means under the message panel is no new payment.
    form->eValor->setFocus();
    form->ePagamento->setFocus();
    EXPECT_EQ(form->eDisplay->text(), authorised);

    form->btClose->click();
    EXPECT_EQ(form->eDisplay->text(), "CAIXA LIVRE");
}

TEST_F(PaymentTest, ACardPaymentTakenStaysWithTheSale) {
    closeSaleOf50();
    onCardMachine("777", "1", 0);
    pay(kDebit, "30", kVisa);
    EXPECT_DOUBLE_EQ(form->AmountDue(), 20.0);
    EXPECT_TRUE(form->ePagamentos->isVisible());

    form->btCancelar->click();  // back to the items, the card row kept
    EXPECT_FALSE(form->pPagamento->isVisible());
    sell("1005");
    closeWithoutIdentifying();
    EXPECT_DOUBLE_EQ(form->AmountDue(), 22.79);  // only what the card did not cover
    EXPECT_EQ(form->eValor->text(), "22,79");
    EXPECT_TRUE(form->ePagamentos->isVisible());

    prompter.expectQuestion("Deseja desistir da venda?", true)
        .expectQuestion(U("Esta venda tem pagamento com cartão já aprovado, que não será desfeito. "
                          "Deseja abandonar a venda assim mesmo?"),
                        false);
    key(Qt::Key_F4);
    EXPECT_TRUE(form->SaleOpen());
    EXPECT_EQ(form->tbPagamentos->recordCount(), 1);

    pay(kCash, "22,79");
    EXPECT_TRUE(form->NFCeIssued());
    const auto job = lastJobParam("CreateNFCe");
    ASSERT_EQ(job["payment"].size(), 2u);
    EXPECT_EQ(job["payment"][0]["aut"], "777");
    EXPECT_EQ(job["payment"][0]["payment"], "fpCartaoDebito");
    EXPECT_EQ(job["payment"][0]["band"], "bcVisa");
}

TEST_F(PaymentTest, ObservationGoesWithTheNFCe) {
    closeSaleOf50();
    prompter.expectInput(U("Observações"), "ENTREGAR NA PORTA");
    form->btObs->click();
    // Opened again, the box goes on from the observation typed, as a text asked again does.
    prompter.expectInput(U("Observações"), "ENTREGAR NA PORTA DOS FUNDOS");
    form->btObs->click();
    ASSERT_FALSE(prompter.seen().isEmpty());
    EXPECT_EQ(prompter.seen().last().value, "ENTREGAR NA PORTA");
    EXPECT_TRUE(prompter.seen().last().typeOn);
    pay(kCash, "50");
    EXPECT_EQ(lastJobParam("CreateNFCe")["obs"], "ENTREGAR NA PORTA DOS FUNDOS");
}

namespace {
// A TEF adapter that approves every payment and keeps what it was asked.
class FakeTEF : public TefAdapterSlot, public TEFAdapter {
public:
    void PrepareTEFConp(const QString& enterprise) override {
        calls << "prepare " + enterprise + " " + ServiceHost + ":" + QString::number(ServicePort);
        if (OnResponse) OnResponse(*this, "Gerenciador Padrão Ativado");
    }
    void Payment(const QString& enterprise, const QString& band, TAutorization& a, const QString& cupom,
                 double value) override {
        calls << "payment " + enterprise + " " + band + " " + cupom + " " + QString::number(value);
        if (OnMessageOp) OnMessageOp(*this, "PASSE O CARTAO");
        a.Success = approve;
        if (approve) {
            a.Code = "998877";
            a.Rede = "REDECARD";
            a.Parcela = 1;
        }
    }
    void Administration(const QString& enterprise) override {
        calls << "adm " + enterprise;
        if (OnResponse) OnResponse(*this, "Administrativo TEF");
    }
    void EndTEF(const QString& enterprise) override { calls << "end " + enterprise; }
    QStringList calls;
    bool approve = true;
};
}  // namespace

TEST_F(PaymentTest, IntegratedTEFTakesTheCardThroughTheAdapter) {
    qputenv("PDV_DRIVE_C", path("C").toUtf8());
    QDir().mkpath(path("C/TEF_DIAL"));
    moduleState().tef = "INTEGRADO";
    auto owned = std::make_unique<FakeTEF>();
    FakeTEF* tef = owned.get();
    moduleState().tefAdapter = std::move(owned);

    closeSaleOf50();
    EXPECT_TRUE(form->mnTEFAdm->isEnabled());
    ASSERT_FALSE(tef->calls.isEmpty());
    EXPECT_EQ(tef->calls[0], QString("prepare lojademo %1:%2").arg(QString::fromStdString(sb->address())).arg(sb->dfePort()));

    tef->approve = false;
    pay(kCredit, "50", kMastercard);
    EXPECT_EQ(form->tbPagamentos->recordCount(), 0);
    EXPECT_EQ(form->eMsn->text(), "PASSE O CARTAO");

    tef->approve = true;
    pay(kCredit, "50", kMastercard);
    EXPECT_EQ(tef->calls.last(), "payment lojademo 02 121 50");
    EXPECT_TRUE(form->NFCeIssued());
    const auto card = lastJobParam("CreateNFCe")["payment"][0];
    EXPECT_EQ(card["int"], "tiPagIntegrado");
    EXPECT_EQ(card["aut"], "998877");
    EXPECT_EQ(card["cNPJ"], "33445566000186");

    form->btClose->click();
    form->eDisplay->setText("CAIXA LIVRE");
    form->mnTEFAdm->trigger();
    EXPECT_EQ(tef->calls.last(), "adm lojademo");
    EXPECT_EQ(form->eDisplay->text(), "CAIXA LIVRE");

    form->close();
    EXPECT_EQ(tef->calls.last(), "end lojademo");
    qunsetenv("PDV_DRIVE_C");
}

// ---- What a lost reply, a refused write, a huge reply or a crash leaves behind ----------

namespace {

// The screens reach the DFe service through a proxy that breaks replies on request.
class JournalTest : public PaymentTest {
protected:
    void SetUp() override {
        PaymentTest::SetUp();
        if (!childOf().isEmpty()) return;
        proxy = std::make_unique<testsupport::BreakingProxy>(sb->address(), sb->address(), sb->dfePort());
        moduleState().port = proxy->port();
    }
    void TearDown() override {
        if (QWidget* main = moduleState().mainWindow) delete main;
        PaymentTest::TearDown();
        proxy.reset();
        backendProxy.reset();
    }
    // The host quits and starts again: a new module state, the same folders and servers.
    void restart() {
        prompter.verify();
        delete form.data();
        if (QWidget* main = moduleState().mainWindow) delete main;
        startModule(QString::fromStdString(sb->address()), proxy->port(), backendUrl);
    }
    // The backend, too, is reached through a proxy of its own from now on.
    void breakBackendReplies() {
        backendProxy = std::make_unique<testsupport::BreakingProxy>(sb->address(), sb->address(), sandbox::kBackendPort);
        backendUrl = QStringLiteral("http://%1:%2/korvane/v1/tavrune/index.php")
                         .arg(QString::fromStdString(sb->address()))
                         .arg(backendProxy->port());
        startModule(QString::fromStdString(sb->address()), proxy->port(), backendUrl);
    }
    // The host opens the module: its ini names the servers the fixture uses.
    TFormPrincipal& openMainWindow() {
        const QByteArray ha1 = QCryptographicHash::hash(QByteArray("admin:Korvane:") + sandbox::kDefaultPassword,
                                                        QCryptographicHash::Md5).toHex();
        const QByteArray address = moduleState().hostDFe.toUtf8();
        QFile ini(qEnvironmentVariable("PDV_DRIVE_C") + QStringLiteral("/Qarvo/Bin/Qarvo.ini"));
        EXPECT_TRUE(QDir().mkpath(QFileInfo(ini).absolutePath()) && ini.open(QIODevice::WriteOnly));
        ini.write("[General]\r\nHost=" + address + "\r\nHostDFe=" + address +
                  "\r\nPort=" + QByteArray::number(moduleState().port) +
                  "\r\nStoreDefault=LojaDemo\r\nBackendHA1=" + ha1 + "\r\n");
        ini.close();
        host.resize(1000, 700);
        host.show();
        RunCallProc(QStringLiteral("NFC-e"), &host, 1, "caixa");
        auto* main = qobject_cast<TFormPrincipal*>(moduleState().mainWindow.data());
        EXPECT_NE(main, nullptr);
        return *main;
    }
    // Makes the listed NFC-e the current row.
    static bool select(TFormPrincipal& main, int number) {
        MemTable& t = *main.tbNFCe;
        for (int row = 0; row < t.recordCount(); ++row)
            if (t.valueAt(row, t.fieldIndex("Numero")).toInt() == number)
                main.eGrade->setCurrentIndex(main.gradeModel->index(row, 0));
        return t.field("Numero").asInteger() == number;
    }
    // The status the main window lists for the NFC-e.
    static QString listedStatus(TFormPrincipal& main, int number) {
        MemTable& t = *main.tbNFCe;
        for (int row = 0; row < t.recordCount(); ++row)
            if (t.valueAt(row, t.fieldIndex("Numero")).toInt() == number)
                return t.valueAt(row, t.fieldIndex("Status")).toString();
        return {};
    }
    QString journalPath(const QString& name = {}) { return path(QStringLiteral("C/Qarvo/Bin/NFCeJournal/")) + name; }
    QStringList journalFiles() { return QDir(journalPath()).entryList(QDir::Files); }
    // Rewrites every journal file as the module wrote it before it kept the sale's data and the
    // record's key beside each write.
    void makeJournalOld() {
        for (const QString& name : journalFiles()) {
            QFile f(journalPath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            auto record = sandbox::Json::parse(f.readAll().toStdString());
            f.close();
            record.erase("sale");
            record.erase("cancellation");
            for (auto& w : record["writes"]) {
                w.erase("recordKey");
                w.erase("recordDate");
            }
            writeFile(QStringLiteral("C/Qarvo/Bin/NFCeJournal/") + name, QByteArray::fromStdString(record.dump()));
        }
    }
    std::vector<sandbox::Json> posts(const std::string& routeLike, const std::string& verb = "POST") {
        return query("SELECT body FROM request_log WHERE server = 'backend' AND verb = ? AND route LIKE ? ORDER BY id",
                     {verb, routeLike});
    }
    static QString warningFor(int n) {
        return U("A NFC-e Nº ") + QString::number(n) + U(" PODE JÁ TER SIDO EMITIDA. VERIFIQUE ANTES DE EMITIR NOVAMENTE.");
    }
    // A sale of 50,00 paid in cash whose issue shows a warning box: NFC-e 121 is authorised.
    void issueWithWarning(const QString& part) {
        closeSaleOf50();
        prompter.expectContaining(PromptKind::Warning, part);
        pay(kCash, "50");
        prompter.verify();
        EXPECT_TRUE(form->NFCeIssued());
        EXPECT_EQ(form->eDisplay->text(), "NFC-e 121 AUTORIZADA COM SUCESSO!");
    }
    // A sale of 50,00 as closeSaleOf50 makes it, after the sale the screen shows when it is open.
    void nextSaleOf50() {
        if (!form) return closeSaleOf50();
        form->btClose->click();
        sell("1001", "2", "25,00");
        closeWithoutIdentifying();
    }
    static QString unrecorded121() { return U("NFC-e 121 autorizada, mas não gravada no servidor: será gravada novamente"); }
    static QString questionFor(int n) {
        return U("CONFIRMA QUE A NFC-e Nº ") + QString::number(n) +
               U(" NÃO FOI EMITIDA E DESEJA EMITIR ESTA VENDA COM A NFC-e Nº ") + QString::number(n + 1) + u'?';
    }

    // NFC-e 120 is cancelled on the backend with the operator's justification, and listed so.
    void expectCancelledAsAsked(TFormPrincipal& main) {
        const auto row = nfce(120).at(0);
        EXPECT_EQ(row["status"], 2);
        EXPECT_EQ(row["cancelJustify"], "CLIENTE DESISTIU DA COMPRA");
        EXPECT_EQ(listedStatus(main, 120), "CANCELADO");
        EXPECT_TRUE(journalFiles().isEmpty());
    }
    // Runs this test again in a child process, as another host of the same store: its
    // journal and ini under `drive`, the DFe service on `dfePort`.
    void startChild(QProcess& child, const QString& drive, int dfePort) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PDV_SALE_CHILD_OF"),
                   QString::fromStdString(sb->backendUrl() + ' ' + sb->address() + ' ' + std::to_string(dfePort)));
        env.insert(QStringLiteral("PDV_SALE_CHILD_ISSUER"), QString::fromStdString(issuerRow().dump()));
        env.insert(QStringLiteral("PDV_DRIVE_C"), path(drive));
        QDir().mkpath(path(drive + QStringLiteral("-tmp")));
        env.insert(QStringLiteral("TMPDIR"), path(drive + QStringLiteral("-tmp")));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromUtf8(test->test_suite_name()),
                                                                 QString::fromUtf8(test->name()))});
        ASSERT_TRUE(child.waitForStarted());
    }
    // A child host whose sale's record POST reaches the backend and waits there.
    void startChildHeldAtTheRecord(QProcess& child, const QString& drive, int dfePort) {
        sandbox::BackendFault hold;
        hold.route = "%/1007/%/nfce";
        hold.verb = "POST";
        hold.delayMs = 60000;
        sandbox::addBackendFault(sb->db(), hold);
        startChild(child, drive, dfePort);
        ASSERT_TRUE(waitFor(child, [this] { return !posts("%/1007/%/nfce").empty(); })) << child.readAll().toStdString();
    }
    void killChild(QProcess& child) {
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished());
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();
    }
    // Waits, without a time of its own, until the condition holds or the child has ended.
    static bool waitFor(QProcess& child, const std::function<bool()>& condition) {
        while (!condition()) {
            if (child.state() == QProcess::NotRunning) return condition();
            child.waitForFinished(50);
        }
        return true;
    }
    // The store's books: every record once, its key the service's document of its number and
    // status, and the records' total the money the sales took.
    void expectBooksBalance(const std::map<int, double>& sold) {
        double taken = 0, recorded = 0;
        for (const auto& [number, value] : sold) {
            SCOPED_TRACE(number);
            taken += value;
            const auto rows = nfce(number);
            ASSERT_EQ(rows.size(), 1u);
            const auto doc = query("SELECT key, status FROM dfe_document WHERE cnpj = '12345678000195' AND number = ?",
                                   {number});
            ASSERT_EQ(doc.size(), 1u);
            EXPECT_EQ(rows[0]["key"], doc[0]["key"]);
            EXPECT_EQ(rows[0]["status"], doc[0]["status"]);
            EXPECT_DOUBLE_EQ(rows[0]["value"].get<double>(), value);
            recorded += rows[0]["value"].get<double>();
        }
        EXPECT_DOUBLE_EQ(recorded, taken);
        EXPECT_TRUE(query("SELECT key FROM nfce GROUP BY key HAVING count(*) > 1").empty());
        QList<int> numbers;
        for (const auto& [number, value] : sold) numbers << number;
        EXPECT_EQ(issuedNumbers(), numbers);  // nothing issued that no sale took
    }

    // F4 on a sale whose NFC-e may have been issued under the number: Yes, and Yes again.
    void abandonUncertainSale(int number) {
        prompter.expectQuestion("Deseja desistir da venda?", true)
            .expectQuestion(U("A NFC-e Nº ") + QString::number(number) +
                                U(" PODE JÁ TER SIDO EMITIDA. Deseja abandonar a venda assim mesmo?"),
                            true);
        key(Qt::Key_F4);
        prompter.verify();
    }
    // A sale of 50,00 whose reply is cut after the service issued 121, then abandoned.
    void lostSaleOf50Abandoned() {
        proxy->on("CreateNFCe", testsupport::BreakingProxy::Fault::Cut);
        closeSaleOf50();
        prompter.expect(PromptKind::Error, "");
        pay(kCash, "50");
        prompter.verify();
        abandonUncertainSale(121);
    }
    // Two sales of 50,00 whose replies are cut; the first, abandoned, issued 121; the second
    // (the same goods or others) tries again and must not take the first one's NFC-e.
    void lostSalesOf50(bool sameGoods) {
        lostSaleOf50Abandoned();

        if (sameGoods) sell("1001", "2", "25,00");
        else sell("1004", "5", "10,00");
        closeWithoutIdentifying();
        ASSERT_EQ(form->NFCeNumber(), 121);
        proxy->on("CreateNFCe", testsupport::BreakingProxy::Fault::Cut);
        prompter.expect(PromptKind::Error, "");
        pay(kCash, "50");
        prompter.verify();
        ASSERT_EQ(journalFiles().size(), 2);

        const QString key121 = QString::fromStdString(
            query("SELECT key FROM dfe_document WHERE cnpj = '12345678000195' AND number = 121").at(0)["key"].get<std::string>());
        if (sameGoods) {
            const QString shown = U("A NFC-e Nº 121 do serviço (chave ") + key121 +
                                  U("), emitida em 10/03/2026 12:00:00, total R$ 50,00, itens: 1001 x 2 a R$ 25,00.\r");
            prompter.expectQuestion(shown + U("É A NFC-e DESTA VENDA?"), false)
                .expectQuestion(shown + U("É A NFC-e DA VENDA ENVIADA EM 10/03/2026 12:00:00?"), true);
        }
        prompter.expectContaining(PromptKind::Warning, U("NFC-e 121 autorizada para uma venda anterior"));
        form->eValor->setFocus();
        key(Qt::Key_Return);
        prompter.verify();
        EXPECT_EQ(form->eDisplay->text(), "NFC-e 122 AUTORIZADA COM SUCESSO!");
        EXPECT_NE(form->LastNFCeKey(), key121);
        expectBooksBalance({{121, 50.0}, {122, 50.0}});
        EXPECT_EQ(lastJobParam("CreateNFCe")["products"][0]["id"], sameGoods ? 1001 : 1004);
        EXPECT_TRUE(journalFiles().isEmpty());
    }

    std::unique_ptr<testsupport::BreakingProxy> proxy;
    std::unique_ptr<testsupport::BreakingProxy> backendProxy;
    QString backendUrl;  // empty: the sandbox's own
    QWidget host;
};

// Counts the paint events a widget gets while a condition holds.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* widget, std::function<bool()> waiting) : waiting(std::move(waiting)) {
        widget->installEventFilter(this);
    }
    std::function<bool()> waiting;
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && waiting()) ++paints;
        return false;
    }
};

// The peak resident memory of this process since the last reset, in KiB.
long peakResidentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}
void resetPeakResident() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

}  // namespace

// The service issued 121 and its reply was cut: a new host process warns before it takes a
// number, and asks nothing the service can still tell. The next sale's issue of 121 hears
// from the service which NFC-e holds it: the earlier sale's, recorded as that sale built it,
// and the new sale goes on under 122.
TEST_F(JournalTest, ALostReplyIsKnownToTheNextProcess) {
    proxy->on("CreateNFCe", testsupport::BreakingProxy::Fault::Cut);
    open();
    sell("1001", "2", "25,00");
    prompter.expectQuestion("Deseja identificar o vendedor?", true);
    onNextModal<TFormVendedores>([](TFormVendedores& d) {
        ASSERT_TRUE(d.tbVendedores->locate("ID", 3));
        d.btOK->click();
    });
    prompter.expectQuestion("Deseja identificar o Cliente?", false);
    key(Qt::Key_F3);
    prompter.verify();
    prompter.expectContaining(PromptKind::Error, U("A NFC-e Nº 121 pode ter sido emitida"));
    pay(kCash, "50");
    prompter.verify();
    ASSERT_EQ(issuedNumbers(), QList<int>({121}));  // the service did issue it
    EXPECT_EQ(form->eDisplay->text(), warningFor(121));

    const QStringList files = journalFiles();
    ASSERT_EQ(files.size(), 1);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(journalPath(files[0])).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    QFile f(journalPath(files[0]));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto record = sandbox::Json::parse(f.readAll().toStdString());
    EXPECT_EQ(record["tenant"], "lojademo");
    EXPECT_EQ(record["issuer"], "12345678000195");
    EXPECT_EQ(record["number"], 121);
    EXPECT_EQ(record["time"], "2026-03-10T12:00:00");
    EXPECT_EQ(record["sale"]["saler"], 3);
    EXPECT_EQ(sandbox::Json::parse(record["param"].get<std::string>()), lastJobParam("CreateNFCe"));

    clock.advance(3600 * 1000);
    restart();
    const int counterReads = requests("%/dfeconfig/%");
    prompter.expect(PromptKind::Warning, warningFor(121));
    open();
    prompter.verify();
    EXPECT_EQ(requests("%/dfeconfig/%"), counterReads);  // shown before any number is taken
    EXPECT_EQ(journalFiles().size(), 1);                 // the backend has no record of 121 yet

    sell("1002", "1", "8,49");
    closeWithoutIdentifying();
    ASSERT_EQ(form->NFCeNumber(), 121);
    prompter.expect(PromptKind::Warning, U("NFC-e 121 autorizada para uma venda anterior, cuja resposta se perdeu: "
                                           "foi gravada no servidor e pode ser cancelada na tela principal. Esta "
                                           "venda segue com a NFC-e 122."));
    pay(kCash, "8,49");
    prompter.verify();
    EXPECT_TRUE(form->NFCeIssued());
    EXPECT_EQ(form->eDisplay->text(), "NFC-e 122 AUTORIZADA COM SUCESSO!");
    EXPECT_EQ(issuedNumbers(), QList<int>({121, 122}));
    EXPECT_EQ(rowNumbers(), QList<int>({122}));

    const auto held = query("SELECT key, protocol, total FROM dfe_document WHERE number = 121");
    const auto rows = nfce(121);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["key"], held.at(0)["key"]);
    EXPECT_EQ(rows[0]["protocol"], held[0]["protocol"]);
    EXPECT_DOUBLE_EQ(rows[0]["value"].get<double>(), 50.0);
    EXPECT_EQ(rows[0]["status"], 1);
    EXPECT_EQ(rows[0]["saler"], 3);                        // as the earlier sale had it
    EXPECT_EQ(rows[0]["date"], "2026-03-10T12:00:00");    // when it was issued
    const auto later = nfce(122);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_DOUBLE_EQ(later[0]["value"].get<double>(), 8.49);
    EXPECT_EQ(counter(), 122);
    EXPECT_TRUE(journalFiles().isEmpty());
}

// The backend refused the counter and the record after the authorisation: the operator is
// told, the sale goes on, and the next start writes the record built at authorisation time.
// A counter that another workstation moved on in between is not moved back.
TEST_F(JournalTest, WritesTheBackendRefusedAreSentAtTheNextStart) {
    for (const char* route : {"%/1008/suporte/%", "%/1007/%/nfce"}) {
        sandbox::BackendFault refuse;
        refuse.route = route;
        refuse.status = 500;
        refuse.body = "Internal Server Error";
        sandbox::addBackendFault(sb->db(), refuse);
    }
    issueWithWarning(unrecorded121());
    EXPECT_TRUE(nfce(121).empty());
    EXPECT_EQ(counter(), 120);
    ASSERT_EQ(journalFiles().size(), 1);

    query("UPDATE dfeconfig SET nfce = 125 WHERE id = 1");
    clock.advance(3600 * 1000);
    restart();
    open();
    prompter.verify();
    const auto rows = nfce(121);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["status"], 1);
    const auto sent = posts("%/1007/%/nfce");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1]["body"], sent[0]["body"]);  // the record as built an hour before
    EXPECT_EQ(counter(), 125);
    EXPECT_EQ(posts("%/1008/suporte/%", "PATCH").size(), 1u);
    EXPECT_TRUE(journalFiles().isEmpty());
}

// A record the backend refused goes with the next issue of the same screen, before it.
TEST_F(JournalTest, ARefusedRecordGoesWithTheNextIssue) {
    sandbox::BackendFault refuse;
    refuse.route = "%/1007/%/nfce";
    refuse.status = 500;
    sandbox::addBackendFault(sb->db(), refuse);
    issueWithWarning(unrecorded121());
    ASSERT_TRUE(nfce(121).empty());
    form->btClose->click();

    sell("1001", "2", "25,00");
    closeWithoutIdentifying();
    pay(kCash, "50");
    EXPECT_EQ(form->eDisplay->text(), "NFC-e 122 AUTORIZADA COM SUCESSO!");
    EXPECT_EQ(nfce(121).size(), 1u);
    EXPECT_EQ(nfce(122).size(), 1u);
    EXPECT_EQ(counter(), 122);
    EXPECT_TRUE(journalFiles().isEmpty());
}

// The journal cannot take the authorised NFC-e's writes (a folder stands where their new copy
// goes): the sale is authorised all the same, its writes go once, and the operator hears why.
TEST_F(JournalTest, AJournalThatCannotBeRewrittenStillRecordsTheSale) {
    proxy->beforeReply("CreateNFCe", [this] {
        for (const QString& f : journalFiles()) QDir().mkpath(journalPath(f + QStringLiteral(".tmp")));
    });
    issueWithWarning(U("Não foi possível gravar o diário de emissões"));
    EXPECT_EQ(nfce(121).size(), 1u);
    EXPECT_EQ(counter(), 121);
}

// 60 MB answering "Status": a clear error, and the memory stays flat.
TEST_F(JournalTest, AHugeReplyIsRefusedWithinBoundedMemory) {
    proxy->on("\"proc\":\"Status\"", testsupport::BreakingProxy::Fault::Huge, qint64(60) << 20);
    open();
    resetPeakResident();
    prompter.expect(PromptKind::Error,
                    U("Não foi possível consultar o status do serviço: a resposta do serviço passou do limite de tamanho."));
    key(Qt::Key_F7);
    prompter.verify();
    const long peak = peakResidentKiB();
    ASSERT_GT(peak, 0);
    EXPECT_LT(peak, 200 * 1024);
}

// A host killed after the authorisation, while the record's POST is on its way, loses no
// record: the next start sends it. The test runs itself as that host in a child process.
TEST_F(JournalTest, AKillBetweenAuthorisationAndRecordLosesNothing) {
    if (!childOf().isEmpty()) {  // the child: sells until its parent kills it
        closeSaleOf50();
        pay(kCash, "50");
        return;
    }
    QProcess child;  // the record's POST waits at the backend until the kill
    startChildHeldAtTheRecord(child, QStringLiteral("C"), proxy->port());
    killChild(child);
    EXPECT_TRUE(nfce(121).empty());
    EXPECT_EQ(issuedNumbers(), QList<int>({121}));
    EXPECT_EQ(counter(), 121);

    open();
    const auto rows = nfce(121);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["status"], 1);
    const auto sent = posts("%/1007/%/nfce");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1]["body"], sent[0]["body"]);
    EXPECT_TRUE(journalFiles().isEmpty());
}

// Another workstation moves the counter from 120 to 140 while this sale's NFC-e 121 is issued:
// the write after the authorisation leaves it there.
TEST_F(JournalTest, AnotherWorkstationsCounterStaysWhereItIs) {
    proxy->beforeReply("CreateNFCe", [this] { query("UPDATE dfeconfig SET nfce = 140 WHERE id = 1"); });
    closeSaleOf50();
    pay(kCash, "50");
    EXPECT_EQ(form->eDisplay->text(), "NFC-e 121 AUTORIZADA COM SUCESSO!");
    EXPECT_EQ(counter(), 140);
    EXPECT_TRUE(posts("%/1008/suporte/%", "PATCH").empty());
    EXPECT_EQ(nfce(121).size(), 1u);
    EXPECT_TRUE(journalFiles().isEmpty());

    // A counter still below the number is written, and only the number's own.
    form->btClose->click();
    query("UPDATE dfeconfig SET nfce = 121 WHERE id = 1");
    sell("1001", "2", "25,00");
    closeWithoutIdentifying();
    ASSERT_EQ(form->NFCeNumber(), 122);
    proxy->beforeReply("CreateNFCe", [this] { query("UPDATE dfeconfig SET nfce = 121 WHERE id = 1"); });
    pay(kCash, "50");
    EXPECT_EQ(counter(), 122);
    EXPECT_EQ(posts("%/1008/suporte/%", "PATCH").size(), 1u);
}

// The backend stored the record and its reply was cut: the operator hears that it will be sent
// again, and the next start finds it on the backend (by its key in the list of its date) or, when
// the backend keeps another date, has the second record refused as a duplicate. One row stays.
TEST_F(JournalTest, ACutReplyToTheRecordLeavesOneRow) {
    breakBackendReplies();
    struct Case {
        int number;
        bool backendKeepsAnotherDate;
        size_t posts;
    };
    for (const Case c : {Case{121, false, 1}, Case{122, true, 2}}) {
        SCOPED_TRACE(c.number);
        backendProxy->on("/1007/lojademo/nfce", testsupport::BreakingProxy::Fault::Cut);
        open();
        sell("1001", "2", "25,00");
        closeWithoutIdentifying();
        ASSERT_EQ(form->NFCeNumber(), c.number);
        prompter.expect(PromptKind::Warning, UnrecordedNFCeMessage(c.number));
        pay(kCash, "50");
        prompter.verify();
        EXPECT_TRUE(form->NFCeIssued());
        ASSERT_EQ(nfce(c.number).size(), 1u);  // the backend took it before the reply broke
        ASSERT_EQ(journalFiles().size(), 1);
        if (c.backendKeepsAnotherDate) query("UPDATE nfce SET date = '2026-03-09T23:59:00' WHERE number = ?", {c.number});

        restart();
        open();
        prompter.verify();
        EXPECT_EQ(nfce(c.number).size(), 1u);
        const auto sent = posts("%/1007/%/nfce");
        EXPECT_EQ(sent.size(), c.posts + (c.number - 121));
        EXPECT_TRUE(journalFiles().isEmpty());
        delete form.data();
    }
    const auto refused = query("SELECT status FROM request_log WHERE server = 'backend' AND verb = 'POST' "
                               "AND route LIKE '%/1007/%/nfce' ORDER BY id DESC LIMIT 1");
    EXPECT_EQ(refused.at(0)["status"], 409);
}

// Journal files of an earlier version of the module: an issue whose reply was lost is recorded
// with the issuer, counter and customer the job names (the salesperson was not kept), and a
// record whose reply was cut is taken as recorded once the backend refuses it as a duplicate.
TEST_F(JournalTest, AnOlderJournalStillRecordsWhatItHolds) {
    proxy->on("CreateNFCe", testsupport::BreakingProxy::Fault::Cut);
    open();
    onNextModal<TFormPrevenda>([](TFormPrevenda& d) {
        ASSERT_TRUE(d.tbPrevenda->locate("ID", 1));
        d.btAdicionar->click();
    });
    key(Qt::Key_F2);
    key(Qt::Key_F3);
    prompter.expect(PromptKind::Error, "");
    pay(kCash, "67,70");
    prompter.verify();
    ASSERT_EQ(journalFiles().size(), 1);
    makeJournalOld();

    restart();
    prompter.expect(PromptKind::Warning, warningFor(121));
    open();
    prompter.verify();
    sell("1002", "1", "8,49");
    closeWithoutIdentifying();
    prompter.expectContaining(PromptKind::Warning, U("NFC-e 121 autorizada para uma venda anterior"));
    pay(kCash, "8,49");
    prompter.verify();
    EXPECT_EQ(form->eDisplay->text(), "NFC-e 122 AUTORIZADA COM SUCESSO!");
    const auto rows = nfce(121);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["issuer"], 1);
    EXPECT_EQ(rows[0]["client"], 1);
    EXPECT_DOUBLE_EQ(rows[0]["value"].get<double>(), 67.7);
    EXPECT_EQ(counter(), 122);
    EXPECT_TRUE(journalFiles().isEmpty());

    breakBackendReplies();
    backendProxy->on("/1007/lojademo/nfce", testsupport::BreakingProxy::Fault::Cut);
    form->btClose->click();
    sell("1001", "2", "25,00");
    closeWithoutIdentifying();
    prompter.expect(PromptKind::Warning, UnrecordedNFCeMessage(123));
    pay(kCash, "50");
    prompter.verify();
    ASSERT_EQ(journalFiles().size(), 1);
    makeJournalOld();
    query("UPDATE nfce SET date = '2026-03-09T23:59:00' WHERE number = 123");  // not found by its date

    restart();
    open();
    prompter.verify();
    EXPECT_EQ(nfce(123).size(), 1u);
    EXPECT_TRUE(journalFiles().isEmpty());
}

// The service cancelled NFC-e 120 and the backend's update failed: the operator is told, the
// list still says authorised, and the next start of the module records the cancellation.
TEST_F(JournalTest, ACancellationTheBackendRefusedIsRecordedAtTheNextStart) {
    sandbox::BackendFault refuse;
    refuse.route = "%/1008/lojademo/nfce/%";
    refuse.verb = "PATCH";
    refuse.status = 500;
    refuse.body = "Internal Server Error";
    sandbox::addBackendFault(sb->db(), refuse);
    TFormPrincipal& main = openMainWindow();
    prompter.verify();
    ASSERT_EQ(listedStatus(main, 120), "AUTORIZADO");
    ASSERT_TRUE(select(main, 120));

    prompter.expectInput("Justificativa", "cliente desistiu da compra")
        .expect(PromptKind::Warning, U("NFC-e 120 cancelada, mas não gravada no servidor: será gravada novamente"))
        .expectMessage(U("Código: 135 - Evento registrado e vinculado a NF-e"));
    main.Cancelar1->trigger();
    prompter.verify();
    EXPECT_EQ(query("SELECT status FROM dfe_document WHERE number = 120 AND cnpj = '12345678000195'").at(0)["status"], 2);
    EXPECT_EQ(nfce(120).at(0)["status"], 1);
    EXPECT_EQ(listedStatus(main, 120), "AUTORIZADO");
    ASSERT_EQ(journalFiles().size(), 1);

    restart();
    TFormPrincipal& again = openMainWindow();
    prompter.verify();
    expectCancelledAsAsked(again);
    EXPECT_EQ(posts("%/1008/lojademo/nfce/%", "PATCH").size(), 2u);
}

// A cancellation that finds no service is told as not done. The service cancelled NFC-e 120 and
// its reply was cut: the operator reads that it may be cancelled, and the list still says
// authorised. Asked again, the service answers that 120 is already cancelled, and the backend
// records the cancellation the operator asked for.
TEST_F(JournalTest, ACancellationWhoseReplyWasLostIsRecordedWhenAskedAgain) {
    TFormPrincipal& main = openMainWindow();
    prompter.verify();
    ASSERT_TRUE(select(main, 120));
    const int port = moduleState().port;
    moduleState().port = testsupport::BreakingProxy(sb->address(), sb->address(), port).port();  // closed now
    prompter.expectInput("Justificativa", "cliente desistiu da compra")
        .expect(PromptKind::Error, U("A NFC-e 120 não foi cancelada: não foi possível conectar ao serviço."));
    main.Cancelar1->trigger();
    prompter.verify();
    moduleState().port = port;

    ASSERT_TRUE(select(main, 120));
    proxy->on("\"proc\":\"Cancel\"", testsupport::BreakingProxy::Fault::Cut);
    prompter.expectInput("Justificativa", "cliente desistiu da compra")
        .expect(PromptKind::Error, U("A NFC-e 120 pode ter sido cancelada: a conexão com o serviço falhou ou foi "
                                     "interrompida. Cancele-a novamente para conferir."));
    main.Cancelar1->trigger();
    prompter.verify();
    EXPECT_EQ(query("SELECT status FROM dfe_document WHERE number = 120 AND cnpj = '12345678000195'").at(0)["status"], 2);
    ASSERT_EQ(listedStatus(main, 120), "AUTORIZADO");

    ASSERT_TRUE(select(main, 120));
    prompter.expectInput("Justificativa", "cliente desistiu da compra")
        .expectMessage(U("Código: 218 - Rejeição: NF-e já está cancelada na base de dados da SEFAZ"));
    main.Cancelar1->trigger();
    prompter.verify();
    expectCancelledAsAsked(main);
}

// Every other exchange with the DFe service that fails is told in Portuguese: what did not
// happen, or is not known to have happened, and why. An e-mail whose reply was cut may well
// have gone, so it is never told as sent nor as not sent.
TEST_F(JournalTest, AFailedExchangeWithTheServiceIsToldInPortuguese) {
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        std::function<void()> act;
        QString text;
    };
    const QString mailUnknown = U("O envio do e-mail da NFC-e não foi confirmado: ");
    const QString statusFailed = U("Não foi possível consultar o status do serviço: ");
    const QString xmlFailed = U("O XML da NFC-e não foi baixado: ");
    const QString cut = U("a conexão com o serviço falhou ou foi interrompida.");
    const QString notJson = U("a resposta do serviço não é um objeto JSON.");
    const QString http500 = U("o serviço respondeu com o status HTTP 500.");
    static int printed;
    printed = 0;
    PrintDANFE = [](const QString&, const QString&, const QString&) { ++printed; };
    const int port = moduleState().port;
    bool refused = false;  // the next action finds no service
    const auto cutJob = [this](const char* proc) {
        return [this, proc] { proxy->on(QByteArray("\"proc\":\"") + proc + '"', testsupport::BreakingProxy::Fault::Cut); };
    };
    const auto fault = [this](const char* proc, const char* kind) {
        return [this, proc, kind] { sandbox::addDfeFault(sb->db(), proc, kind); };
    };

    TFormPrincipal& main = openMainWindow();
    prompter.verify();
    const std::vector<Case> mainCases = {
        {"status, not JSON", fault("Status", "notjson"), [&] { main.StatusdoServico1->trigger(); }, statusFailed + notJson},
        {"status, cut", cutJob("Status"), [&] { main.StatusdoServico1->trigger(); }, statusFailed + cut},
        {"e-mail, cut", cutJob("SendMail"), [&] { main.Enviar1->trigger(); }, mailUnknown + cut},
        {"e-mail, not JSON", fault("SendMail", "notjson"), [&] { main.Enviar1->trigger(); }, mailUnknown + notJson},
        {"e-mail, refused", [&] { refused = true; }, [&] { main.Enviar1->trigger(); },
         U("O e-mail da NFC-e não foi enviado: não foi possível conectar ao serviço.")},
        {"print, status 500", fault("DownloadXML", "http500"), [&] { main.Imprimir1->trigger(); }, xmlFailed + http500},
        {"open, status 500", fault("DownloadPDF", "http500"), [&] { main.Abrir1->trigger(); },
         U("O PDF da NFC-e não foi baixado: ") + http500},
    };
    // An e-mail's address is asked before the job goes.
    const auto expectFor = [this](const Case& c) {
        if (QByteArray(c.name).startsWith("e-mail")) prompter.expectInput("e-Mail", "maria@example.com");
        prompter.expect(PromptKind::Error, c.text);
    };
    for (const Case& c : mainCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(select(main, 120));
        c.breakIt();
        if (refused) moduleState().port = testsupport::BreakingProxy(sb->address(), sb->address(), port).port();
        expectFor(c);
        c.act();
        prompter.verify();
        moduleState().port = port;
        refused = false;
    }
    // The cut reply came after the service had sent the e-mail; the others sent nothing.
    EXPECT_EQ(query("SELECT count(*) AS n FROM outbox")[0]["n"], 1);
    EXPECT_EQ(printed, 0);

    closeSaleOf50();
    pay(kCash, "50");
    prompter.verify();
    ASSERT_TRUE(form->NFCeIssued());
    printed = 0;
    const std::vector<Case> saleCases = {
        {"status, cut", cutJob("Status"), [this] { key(Qt::Key_F7); }, statusFailed + cut},
        {"e-mail, not JSON", fault("SendMail", "notjson"), [this] { form->btMail->click(); }, mailUnknown + notJson},
        {"reprint, status 500", fault("DownloadXML", "http500"), [this] { form->btPrint->click(); }, xmlFailed + http500},
    };
    for (const Case& c : saleCases) {
        SCOPED_TRACE(c.name);
        c.breakIt();
        expectFor(c);
        c.act();
        prompter.verify();
    }
    EXPECT_EQ(query("SELECT count(*) AS n FROM outbox")[0]["n"], 1);
    EXPECT_EQ(printed, 0);
    EXPECT_EQ(form->eDisplay->text(), "NFC-e 121 AUTORIZADA COM SUCESSO!");
}

// The service cannot hand out the TEF settings: the sale screen opens without TEF, and the
// operator reads in Portuguese why.
TEST_F(JournalTest, TEFSettingsThatCannotBeReadAreToldInPortuguese) {
    qputenv("PDV_DRIVE_C", path("C").toUtf8());
    QDir().mkpath(path("C/TEF_DIAL"));
    moduleState().tef = "INTEGRADO";
    moduleState().tefAdapter = std::make_unique<THandleTEF>();
    const std::vector<std::pair<std::function<void()>, QString>> cases = {
        {[this] { sandbox::addDfeFault(sb->db(), "Config", "notjson"); }, U("a resposta do serviço não é um objeto JSON.")},
        {[this] { proxy->on("\"proc\":\"Config\"", testsupport::BreakingProxy::Fault::Cut); },
         U("a conexão com o serviço falhou ou foi interrompida.")},
    };
    for (const auto& [breakIt, reason] : cases) {
        SCOPED_TRACE(reason.toStdString());
        breakIt();
        prompter.expect(PromptKind::Error, U("As configurações do TEF não foram obtidas do serviço: ") + reason);
        open();
        prompter.verify();
        EXPECT_FALSE(form->mnTEFAdm->isEnabled());
        delete form.data();
    }
    qunsetenv("PDV_DRIVE_C");
}

// A reply to the issue that is no JSON object, or that breaks off after the service issued the
// NFC-e: the operator reads in Portuguese that 121 may have been issued, the display leaves
// "EMITINDO", and trying again ends with this sale authorised under 121 and nothing under 122.
TEST_F(JournalTest, AnUnreadableIssueReplyIsToldAndTheSameSaleEndsUnderItsNumber) {
    struct Case {
        const char* name;
        std::function<void()> breakReply;
        QString reason;
    };
    const std::vector<Case> cases = {
        {"not JSON", [this] { sandbox::addDfeFault(sb->db(), "CreateNFCe", "notjson"); },
         U("a resposta do serviço não é um objeto JSON")},
        {"cut", [this] { proxy->on("CreateNFCe", testsupport::BreakingProxy::Fault::Cut); },
         U("a conexão com o serviço falhou ou foi interrompida")},
    };
    int number = 121;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.breakReply();
        nextSaleOf50();
        ASSERT_EQ(form->NFCeNumber(), number);
        prompter.expect(PromptKind::Error, U("A NFC-e Nº ") + QString::number(number) + U(" pode ter sido emitida: ") +
                                               c.reason + U(". Ela será verificada na próxima emissão ou abertura do PDV."));
        pay(kCash, "50");
        prompter.verify();
        EXPECT_EQ(form->eDisplay->text(), warningFor(number));
        EXPECT_TRUE(form->pPagamento->isVisible());
        EXPECT_FALSE(form->NFCeIssued());
        EXPECT_EQ(journalFiles().size(), 1);

        form->eValor->setFocus();
        key(Qt::Key_Return);
        prompter.verify();
        EXPECT_TRUE(form->NFCeIssued());
        EXPECT_EQ(form->eDisplay->text(), "NFC-e " + QString::number(number) + " AUTORIZADA COM SUCESSO!");
        const auto rows = nfce(number);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(QString::fromStdString(rows[0]["key"].get<std::string>()), form->LastNFCeKey());
        EXPECT_EQ(counter(), number);
        EXPECT_TRUE(journalFiles().isEmpty());
        ++number;
    }
    EXPECT_EQ(issuedNumbers(), QList<int>({121, 122}));
}

// A service that takes the issue and says nothing, and one that never takes the connection: the
// wait ends at the settings' time-out in "may have been issued", not in a frozen till. While it
// waits the screen goes on painting and the operator's keys are kept out; trying again ends with
// this sale authorised under its number.
TEST_F(JournalTest, ASilentServiceEndsTheWaitAsMayHaveBeenIssued) {
    const int port = sb->dfePort();
    DFeTimeouts() = {300, 300};
    std::unique_ptr<sandbox::UnansweredPort> unanswered;
    struct Case {
        const char* name;
        std::function<void()> silence;
    };
    const std::vector<Case> cases = {
        {"no answer to the job", [&] { sandbox::addDfeFault(sb->db(), "CreateNFCe", "silent", 5000); }},
        {"no answer to the connection",
         [&] {
             unanswered = std::make_unique<sandbox::UnansweredPort>(sb->address());
             moduleState().port = unanswered->port();
         }},
    };
    QLineEdit probe;  // another window of the application
    probe.show();
    int number = 121;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        moduleState().port = port;
        nextSaleOf50();
        ASSERT_EQ(form->NFCeNumber(), number);
        c.silence();
        PaintWatch watch(form->eDisplay, [this] { return form->eDisplay->text().startsWith(U("EMITINDO")); });
        QTimer ticks;
        int ticksWhileWaiting = 0;
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            if (!watch.waiting()) return;
            if (ticksWhileWaiting++ == 0)
                QCoreApplication::postEvent(&probe, new QKeyEvent(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5"));
            form->eDisplay->update();
        });
        ticks.start(20);
        prompter.expect(PromptKind::Error, U("A NFC-e Nº ") + QString::number(number) +
                                               U(" pode ter sido emitida: o serviço não respondeu a tempo. Ela será "
                                                 "verificada na próxima emissão ou abertura do PDV."));
        pay(kCash, "50");
        prompter.verify();
        ticks.stop();
        QCoreApplication::processEvents();
        EXPECT_GT(ticksWhileWaiting, 0);
        EXPECT_GT(watch.paints, 0);
        EXPECT_EQ(probe.text(), "");
        EXPECT_EQ(form->eDisplay->text(), warningFor(number));
        EXPECT_TRUE(form->pPagamento->isVisible());
        EXPECT_EQ(journalFiles().size(), 1);

        moduleState().port = port;
        form->eValor->setFocus();
        key(Qt::Key_Return);
        prompter.verify();
        EXPECT_EQ(form->eDisplay->text(), "NFC-e " + QString::number(number) + " AUTORIZADA COM SUCESSO!");
        ASSERT_EQ(nfce(number).size(), 1u);
        EXPECT_TRUE(journalFiles().isEmpty());
        ++number;
    }
    EXPECT_EQ(issuedNumbers(), QList<int>({121, 122}));
}

// The service cannot be reached at all: the job never left, so the operator reads that nothing
// was issued, the journal keeps nothing and the next try of the same number asks nothing.
TEST_F(JournalTest, AnIssueThatFindsNoServiceIsToldNotIssued) {
    const int refusing = proxy->port();
    proxy.reset();  // its port now refuses every connection
    closeSaleOf50();
    ASSERT_EQ(moduleState().port, refusing);
    prompter.expect(PromptKind::Error, U("A NFC-e Nº 121 não foi emitida: não foi possível conectar ao serviço. "
                                           "Tente novamente."));
    pay(kCash, "50");
    prompter.verify();
    EXPECT_EQ(form->eDisplay->text(), "EM PAGAMENTO");
    EXPECT_TRUE(form->pPagamento->isVisible());
    EXPECT_TRUE(journalFiles().isEmpty());

    moduleState().port = sb->dfePort();
    form->eValor->setFocus();
    key(Qt::Key_Return);
    prompter.verify();
    EXPECT_EQ(form->eDisplay->text(), "NFC-e 121 AUTORIZADA COM SUCESSO!");
    EXPECT_EQ(issuedNumbers(), QList<int>({121}));
    EXPECT_TRUE(journalFiles().isEmpty());
}

// The service denied 121 and its reply was cut. Asked again, it names the denied document that
// holds the number: the same sale ends denied under 121, recorded so; in a later sale the earlier
// one is recorded denied and the new sale goes on under the next number. Neither is recorded as
// authorised, and the journal keeps nothing.
TEST_F(JournalTest, ADeniedNFCeWhoseReplyWasLostIsRecordedDenied) {
    for (const bool sameSale : {true, false}) {
        SCOPED_TRACE(sameSale);
        const int number = sameSale ? 121 : 122;
        sandbox::addDfeFault(sb->db(), "CreateNFCe", "stat110");
        proxy->on("CreateNFCe", testsupport::BreakingProxy::Fault::Cut);
        nextSaleOf50();
        ASSERT_EQ(form->NFCeNumber(), number);
        prompter.expect(PromptKind::Error, "");
        pay(kCash, "50");
        prompter.verify();
        if (sameSale) {
            form->eValor->setFocus();
            key(Qt::Key_Return);
            prompter.verify();
            EXPECT_EQ(form->eDisplay->text(), U("ERRO NA EMISSÃO DA NFC-e!  CÓDIGO DO ERRO: 110"));
            EXPECT_EQ(form->btPrint->text(), "Tentar Novamente");
        } else {
            restart();
            prompter.expect(PromptKind::Warning, warningFor(number));
            open();
            prompter.verify();
            sell("1002", "1", "8,49");
            closeWithoutIdentifying();
            prompter.expect(PromptKind::Warning, U("NFC-e 122 denegada para uma venda anterior, cuja resposta se "
                                                   "perdeu: foi gravada no servidor. Esta venda segue com a NFC-e 123."));
            pay(kCash, "8,49");
            prompter.verify();
            EXPECT_EQ(form->eDisplay->text(), "NFC-e 123 AUTORIZADA COM SUCESSO!");
        }
        const auto rows = nfce(number);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]["status"], 3);
        EXPECT_EQ(rows[0]["key"], query("SELECT key FROM dfe_document WHERE number = ?", {number}).at(0)["key"]);
        EXPECT_TRUE(journalFiles().isEmpty());
    }
}

// Sale A's NFC-e 121 was issued with its reply lost, and A was abandoned; sale B's first try of
// 121 was lost before the service saw it. B's next try hears that A's NFC-e holds 121: A's is
// recorded, B goes on under 122, and B's try of 121 leaves the journal with A's.
TEST_F(JournalTest, AnotherSalesNFCeUnderTheNumberSettlesThisSalesTryToo) {
    lostSaleOf50Abandoned();

    sell("1002", "1", "8,49");
    closeWithoutIdentifying();
    ASSERT_EQ(form->NFCeNumber(), 121);
    sandbox::addDfeFault(sb->db(), "CreateNFCe", "drop");
    prompter.expect(PromptKind::Error, "");
    pay(kCash, "8,49");
    prompter.verify();
    ASSERT_EQ(journalFiles().size(), 2);

    prompter.expectContaining(PromptKind::Warning, U("NFC-e 121 autorizada para uma venda anterior"));
    form->eValor->setFocus();
    key(Qt::Key_Return);
    prompter.verify();
    EXPECT_EQ(form->eDisplay->text(), "NFC-e 122 AUTORIZADA COM SUCESSO!");
    ASSERT_EQ(nfce(121).size(), 1u);
    EXPECT_DOUBLE_EQ(nfce(121)[0]["value"].get<double>(), 50.0);
    EXPECT_TRUE(journalFiles().isEmpty());
}

// The journal cannot take the issue (a file stands where its folder goes): nothing is sent, the
// operator reads why, and the display goes back to the payment.
TEST_F(JournalTest, AnIssueTheJournalCannotKeepIsNotSent) {
    writeFile(QStringLiteral("C/Qarvo/Bin/NFCeJournal"), "x");
    closeSaleOf50();
    prompter.expectContaining(PromptKind::Error, U("Não foi possível gravar o diário de emissões"));
    pay(kCash, "50");
    prompter.verify();
    EXPECT_EQ(form->eDisplay->text(), "EM PAGAMENTO");
    EXPECT_TRUE(form->pPagamento->isVisible());
    EXPECT_EQ(issuedNumbers(), QList<int>());
    EXPECT_TRUE(nfce(121).empty());
}

// The service says 121 is taken without naming the document after a reply was lost. In the
// sale, the operator's Yes moves it on and the try leaves the journal, kept in its log. Two
// abandoned sales whose tries of 123 got that answer are asked about once at the next start;
// Yes settles both, and the next sale goes out under the number the question named.
TEST_F(JournalTest, AKeylessTakenNumberIsAskedOnceAndSettledByTheOperator) {
    const auto lostThenTaken = [this](int number, bool yes) {
        sandbox::addDfeFault(sb->db(), "CreateNFCe", "drop");
        prompter.expect(PromptKind::Error, "");
        payCash("50");
        prompter.verify();
        sandbox::addDfeFault(sb->db(), "CreateNFCe", "stat204");
        prompter.expect(PromptKind::Warning, warningFor(number)).expectQuestion(questionFor(number), yes);
        form->eValor->setFocus();
        key(Qt::Key_Return);
        prompter.verify();
    };
    closeSaleOf50();
    lostThenTaken(121, true);
    EXPECT_EQ(form->eDisplay->text(), "NFC-e 122 AUTORIZADA COM SUCESSO!");
    EXPECT_TRUE(journalFiles().filter(".json").isEmpty());
    QFile log(journalPath("removidas.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().count("\"number\":121"), 1);
    log.close();

    for (int sale = 0; sale < 2; ++sale) {  // two sales try 123 and hear it is taken
        form->btClose->click();
        sell("1001", "2", "25,00");
        closeWithoutIdentifying();
        ASSERT_EQ(form->NFCeNumber(), 123);
        lostThenTaken(123, false);
        EXPECT_EQ(form->NFCeNumber(), 123);
        abandonUncertainSale(123);
    }
    ASSERT_EQ(journalFiles().filter(".json").size(), 2);

    restart();
    prompter.expect(PromptKind::Warning, warningFor(123)).expectQuestion(questionFor(123), true);
    open();
    prompter.verify();
    EXPECT_TRUE(journalFiles().filter(".json").isEmpty());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().count("\"number\":123"), 2);
    // The answer lasts: the counter is past 123, for the next start and for every other till.
    EXPECT_EQ(counter(), 123);
    restart();
    open();
    prompter.verify();
    sell("1002", "1", "8,49");
    closeWithoutIdentifying();
    EXPECT_EQ(form->NFCeNumber(), 124);
    payCash("8,49");
    EXPECT_EQ(form->eDisplay->text(), "NFC-e 124 AUTORIZADA COM SUCESSO!");
    restart();
    open();  // nothing left to ask
}

// Two tills take 121 from the counter. Till A, another process with a journal of its own, has
// 121 authorised while its record's POST hangs at the backend, and is killed there. Till B's
// issue of its own sale, the same goods for the same money a minute later, has its reply cut
// after the service called 121 taken by A's NFC-e; tried again, B hears it named: a document
// emitted before B's try left is not B's, so B goes on under 122 and records nothing of A's.
// A's next start records A's 121. Every paid sale has its own NFC-e, once.
TEST_F(JournalTest, TwoTillsOnOneNumberKeepTheirOwnNFCe) {
    if (!childOf().isEmpty()) {  // till A: sells until the parent kills it
        closeSaleOf50();
        pay(kCash, "50");
        return;
    }
    open();
    sell("1001", "2", "25,00");
    closeWithoutIdentifying();
    prompter.verify();
    ASSERT_EQ(form->NFCeNumber(), 121);

    QProcess tillA;  // its record waits at the backend until the kill
    startChildHeldAtTheRecord(tillA, QStringLiteral("tillA/C"), sb->dfePort());
    ASSERT_EQ(issuedNumbers(), QList<int>({121}));

    clock.advance(60 * 1000);
    proxy->on("CreateNFCe", testsupport::BreakingProxy::Fault::Cut);
    prompter.expectContaining(PromptKind::Error, U("A NFC-e Nº 121 pode ter sido emitida"));
    pay(kCash, "50");
    prompter.verify();
    form->eValor->setFocus();
    key(Qt::Key_Return);
    prompter.verify();
    EXPECT_EQ(form->eDisplay->text(), "NFC-e 122 AUTORIZADA COM SUCESSO!");
    const auto held121 = query("SELECT key FROM dfe_document WHERE cnpj = '12345678000195' AND number = 121");
    EXPECT_NE(form->LastNFCeKey().toStdString(), held121.at(0)["key"].get<std::string>());
    EXPECT_TRUE(nfce(121).empty());
    EXPECT_TRUE(journalFiles().isEmpty());
    killChild(tillA);

    // Till A starts again.
    delete form.data();
    query("DELETE FROM backend_fault");
    qputenv("PDV_DRIVE_C", path(QStringLiteral("tillA/C")).toUtf8());
    restart();
    open();
    prompter.verify();
    qputenv("PDV_DRIVE_C", path(QStringLiteral("C")).toUtf8());
    expectBooksBalance({{121, 50.0}, {122, 50.0}});
    EXPECT_EQ(counter(), 122);
    EXPECT_TRUE(QDir(path(QStringLiteral("tillA/C/Qarvo/Bin/NFCeJournal"))).entryList(QDir::Files).isEmpty());
}

// Two sales of this till, both of 50,00, both with their replies cut; the first issued 121 and
// was abandoned. The second's retry hears 121 named: what the document holds tells whose it is,
// the first sale's NFC-e is recorded as that sale built it, and the second goes on under 122.
TEST_F(JournalTest, TwoLostSalesOfOneTotalAreToldApartByTheirGoods) { lostSalesOf50(false); }

// The same goods at the same time: nothing tells, and the operator says, shown the document.
TEST_F(JournalTest, TwoLostSalesAlikeAreToldApartByTheOperator) { lostSalesOf50(true); }

// A cut reply: the sale whose try may hold 121 keeps its items, payments, customer and
// observation; the operator reads what can be done, and trying again ends it under 121 alone.
TEST_F(JournalTest, ASaleWhoseTryMayHaveBeenIssuedCannotChange) {
    proxy->on("CreateNFCe", testsupport::BreakingProxy::Fault::Cut);
    open();
    sell("1002", "1", "8,49");
    closeWithoutIdentifying();
    prompter.expect(PromptKind::Error, "");
    pay(kCash, "8,49");
    prompter.verify();
    const QString locked =
        U("A NFC-e Nº 121 PODE JÁ TER SIDO EMITIDA PARA ESTA VENDA: os itens, os pagamentos, o cliente e a observação "
          "ficam como estão até que ela seja conferida. Tecle Enter em Valor para emitir novamente, ou F4 para "
          "abandonar a venda.");
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"Cancelar", [this] { form->btCancelar->click(); }},
        {"Inserir OBS", [this] { form->btObs->click(); }},
        {"F2", [this] { key(Qt::Key_F2); }},
        {"F3", [this] { key(Qt::Key_F3); }},
        {"F6", [this] { key(Qt::Key_F6); }},
        {"another payment", [this] { pay(kCash, "1"); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        prompter.expect(PromptKind::Warning, locked);
        change();
        prompter.verify();
        ASSERT_TRUE(form->pPagamento->isVisible());
        ASSERT_EQ(form->SaleProducts().size(), 1u);
        ASSERT_EQ(rowValues(), QList<double>({8.49}));
    }
    form->eValor->setFocus();
    key(Qt::Key_Return);
    prompter.verify();
    EXPECT_EQ(form->eDisplay->text(), "NFC-e 121 AUTORIZADA COM SUCESSO!");
    expectBooksBalance({{121, 8.49}});

    // Settled, the next sale is free again.
    form->btClose->click();
    sell("1005", "1", "2,79");
    closeWithoutIdentifying();
    pay(kCash, "2,79");
    EXPECT_EQ(form->eDisplay->text(), "NFC-e 122 AUTORIZADA COM SUCESSO!");
    expectBooksBalance({{121, 8.49}, {122, 2.79}});
}

// The host is killed while the service's reply to a cancellation is on its way: the service has
// NFC-e 120 cancelled, the backend still lists it authorised. The next start asks the service
// again and records the cancellation the operator asked for.
TEST_F(JournalTest, ACancellationWhoseHostDiedIsSettledAtTheNextStart) {
    if (!childOf().isEmpty()) {  // the host that cancels 120 and is killed before the reply
        TFormPrincipal& main = openMainWindow();
        ASSERT_TRUE(select(main, 120));
        prompter.expectInput("Justificativa", "cliente desistiu da compra");
        main.Cancelar1->trigger();
        return;
    }
    QProcess child;
    std::atomic<bool> killed{false};
    proxy->beforeReply("\"proc\":\"Cancel\"", [&] {
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        killed = true;
    });
    startChild(child, QStringLiteral("C"), proxy->port());
    ASSERT_TRUE(child.waitForFinished(-1));
    EXPECT_TRUE(killed) << child.readAll().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(query("SELECT status FROM dfe_document WHERE number = 120 AND cnpj = '12345678000195'").at(0)["status"], 2);
    ASSERT_EQ(nfce(120).at(0)["status"], 1);

    restart();
    TFormPrincipal& main = openMainWindow();
    prompter.verify();
    expectCancelledAsAsked(main);
}

// The first of a busy month: 30,000 NFC-e on one day, a list far beyond a single reply's limit.
// Two records whose replies were cut are looked up by their keys at the next start: the one of
// that day is found and not sent again; the other, of a day whose list the backend cannot give,
// stays for the next round without holding the first back.
TEST_F(JournalTest, RecordsAreLookedUpOnABusyDayAndOneLeftHoldsNoneBack) {
    sb.reset();
    sb = std::make_unique<sandbox::InProcessSandbox>(path("busy").toStdString(), sandbox::InProcessSandbox::Seed::Busy,
                                                     "2026-03-01T12:00:00");
    clock.set(EncodeDateTime(2026, 3, 1, 12, 0, 0, 0));
    breakBackendReplies();
    const int first = counter() + 1;
    ASSERT_GT(query("SELECT count(*) AS n FROM nfce WHERE date LIKE '2026-03-01%'")[0]["n"].get<int>(), 20000);
    for (const int number : {first, first + 1}) {
        backendProxy->on("/1007/lojademo/nfce", testsupport::BreakingProxy::Fault::Cut);
        nextSaleOf50();
        ASSERT_EQ(form->NFCeNumber(), number);
        if (number != first) prompter.expect(PromptKind::Warning, UnrecordedNFCeMessage(first));
        prompter.expect(PromptKind::Warning, UnrecordedNFCeMessage(number));
        pay(kCash, "50");
        prompter.verify();
        if (number != first) continue;
        // The first one's record is of a day the backend cannot list.
        ASSERT_EQ(journalFiles().size(), 1);
        QFile f(journalPath(journalFiles()[0]));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        auto record = sandbox::Json::parse(f.readAll().toStdString());
        f.close();
        for (auto& w : record["writes"]) w["recordDate"] = "2026-02-28";
        writeFile(QStringLiteral("C/Qarvo/Bin/NFCeJournal/") + journalFiles()[0], QByteArray::fromStdString(record.dump()));
        sandbox::BackendFault refuse;
        refuse.route = "%/viewnfce/date/between/2026-02-28/%";
        refuse.status = 500;
        refuse.uses = -1;
        sandbox::addBackendFault(sb->db(), refuse);
    }
    ASSERT_EQ(journalFiles().size(), 2);

    restart();
    prompter.expect(PromptKind::Warning, UnrecordedNFCeMessage(first));
    open();
    prompter.verify();
    EXPECT_EQ(journalFiles().size(), 1);
    for (const int number : {first, first + 1}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(nfce(number).size(), 1u);
        EXPECT_EQ(posts("%/1007/%/nfce").size(), 2u);  // neither was sent again
    }
}

// A try whose reply was lost, of a number the backend then records: of another issuer (the key
// names it), the try stays; of this issuer, recorded by another workstation, it leaves the
// journal for its log without a question.
TEST_F(JournalTest, ALostTryOfANumberTheBackendRecordsForTheIssuerLeavesTheJournal) {
    droppedSaleOf50();
    for (const char* recorded :
         {"", "41260312345678000276650010000001211999999991", "35260312345678000195650010000001211999999990"}) {
        SCOPED_TRACE(recorded);
        const bool settles = QByteArray(recorded).contains("12345678000195");
        if (*recorded)
            query("INSERT INTO nfce (number, date, status, issuer, key, tenant) "
                  "VALUES (121, '2026-03-10T11:59:00', 1, ?, ?, 'lojademo')",
                  {settles ? 1 : 2, recorded});
        restart();
        if (!settles) prompter.expect(PromptKind::Warning, warningFor(121));
        open();
        prompter.verify();
        EXPECT_EQ(journalFiles().filter(".json").size(), settles ? 0 : 1);
    }
}
