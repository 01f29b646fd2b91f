// Item entry, pre-sales, salesperson, customer and closing the sale.
#include "SaleFixture.h"

#include "EditChecks.h"

#include "app/plugin/module/ModuleState.h"
#include "app/screens/DBGrid.h"
#include "app/screens/TFormClientes.h"
#include "app/screens/TFormPrevenda.h"
#include "app/screens/ScreenLinks.h"
#include "app/screens/TFormVendedores.h"
#include "platform/memtable/MemTable.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest/QTest>
#include <QTest>
#include <gtest/gtest.h>

using ui::PromptKind;

namespace {
// Drives the sale screen by keys and checks both what it shows and the sale it holds. A test calls
// `open()`, then enters items with `sell()`, or field by field with `enterIn()`, `type()` and
// `key()`. Answers and dialog scripts have to be queued before the key that needs them, because
// the prompt or the modal dialog comes up while that key is still being handled. `requests()`
// counts the look-ups made to the backend, and `query()` changes or reads the demo data behind
// them.
class SaleTest : public SaleFixture {
protected:
    // F2 on pre-sale 2, once the script has done its part in the dialog: the pre-sale brings
    // no customer, and its product 9999 has left the catalogue, which the operator is told.
    void importPreSale2(const std::function<void(TFormPrevenda&)>& inDialog = {}) {
        // `inDialog` is captured by value and runs with pre-sale 2 as the current row, before the
        // click that adds it, so a test can still change its items. That click also closes the
        // dialog, which a script has to do for F2 to return.
        onNextModal<TFormPrevenda>([inDialog](TFormPrevenda& d) {
            ASSERT_TRUE(d.tbPrevenda->locate("ID", 2));
            if (inDialog) inDialog(d);
            d.btAdicionar->click();
        });
        // The warning about 9999 belongs to each import of pre-sale 2, so a test that uses this
        // helper must leave that item in the pre-sale.
        prompter
            .expect(PromptKind::Warning, "ITENS DA PREVENDA NÃO LOCALIZADOS NO CADASTRO DE PRODUTOS, FORA DA VENDA:\r"
                                         "9999 - PRODUTO FORA DE LINHA (QTD 1)")
            .expectQuestion("Deseja identificar o Cliente?", false);
        key(Qt::Key_F2);
        prompter.verify();
    }
};

QStringList receiptLines(TformPDV& f) { return f.eCupom->toPlainText().split(QLatin1Char('\n')); }
}  // namespace

TEST_F(SaleTest, OpensFreeWithItsCaptions) {
    TformPDV& f = open();
    EXPECT_EQ(f.eDisplay->text(), "CAIXA LIVRE");
    EXPECT_EQ(QApplication::focusWidget(), f.eCodigo);
    EXPECT_FALSE(f.pPagamento->isVisible());
    EXPECT_FALSE(f.pMensagem->isVisible());
    EXPECT_FALSE(f.mnTEFAdm->isEnabled());
    QStringList keys;
    for (auto* l : f.keyLabels) keys << l->text();
    // The order counts as well as the texts: `F12LeavesOnYes` clicks the last label and takes it
    // to be F12.
    EXPECT_EQ(keys, QStringList({"F2 - Prevenda", "F3 - Fechar Venda", "F4 - Cancelar Venda",
                                 "F5 - Identificar Vendedor", "F6 - Identificar Cliente", "F7 - Status do Serviço",
                                 "F12 - Sair"}));
    QStringList menu;
    for (auto* a : f.pmMenu->actions()) menu << a->text();
    EXPECT_EQ(menu, QStringList({"Status do Serviço", "Funções Administrativas TEF", "Identificar Vendedor",
                                 "Identificar Cliente", "Sair"}));
    EXPECT_EQ(f.eBandeira->count(), 10);
    EXPECT_EQ(f.AcquirerCNPJ(), "33445566000186");
}

// Walks one item through its four stops: code, quantity, price, item total. The look-up belongs to
// the first Enter alone, so the request count is checked there and again once the item has been
// added.
TEST_F(SaleTest, EnterInTheCodeLooksTheProductUpOnce) {
    TformPDV& f = open();
    enterIn(f.eCodigo, "1001");
    EXPECT_EQ(requests("%/viewdfeproduct/1001"), 1);
    EXPECT_EQ(QApplication::focusWidget(), f.eQuantidade);
    EXPECT_EQ(f.eDisplay->text(), "ARROZ TIPO 1 5KG");
    EXPECT_EQ(f.ePreco->text(), "24,90");
    EXPECT_EQ(f.eQuantidade->text(), "1");
    EXPECT_EQ(f.eTotalItem->text(), "24,90");
    EXPECT_TRUE(f.SaleOpen());

    // The item total follows the quantity as soon as Enter leaves the field: 3 x 24,90 = 74,70.
    // Nothing is in the sale until Enter on the item total itself.
    f.eQuantidade->selectAll();
    type("3");
    key(Qt::Key_Return);
    EXPECT_EQ(f.eTotalItem->text(), "74,70");
    key(Qt::Key_Return);  // the catalogue price as it stands
    EXPECT_EQ(f.ePreco->text(), "24,90");
    key(Qt::Key_Return);
    EXPECT_EQ(requests("%/viewdfeproduct/1001"), 1);
    ASSERT_EQ(f.SaleProducts().size(), 1u);
    EXPECT_EQ(f.SaleProducts()[0].Ammount, 3);
    EXPECT_DOUBLE_EQ(f.SaleProducts()[0].Price, 24.9);
    EXPECT_EQ(f.eTotalCupom->text(), "74,70");
    // Counts receipt lines, not units: three bags on one line are 1 item.
    EXPECT_EQ(f.eItens->text(), "1");
    EXPECT_EQ(receiptLines(f), QStringList({"Item | Código | Descrição | Qtd. | Preço | Valor",
                                            "001 1001 ARROZ TIPO 1 5KG 3 24,90 74,70"}));
    EXPECT_EQ(QApplication::focusWidget(), f.eCodigo);
    EXPECT_TRUE(f.eCodigo->text().isEmpty());
}

// Equal codes are neither merged into one line nor served from the previous look-up: two entries
// give two requests and two lines, here 1 + 2 units at 24,90.
TEST_F(SaleTest, TheSameProductTwiceInARowMakesTwoLines) {
    TformPDV& f = open();
    sell("1001");
    sell("1001", "2");
    EXPECT_EQ(requests("%/viewdfeproduct/1001"), 2);
    ASSERT_EQ(f.SaleProducts().size(), 2u);
    EXPECT_EQ(f.SaleProducts()[1].Ammount, 2);
    EXPECT_DOUBLE_EQ(f.SaleTotal(), 3 * 24.9);
    EXPECT_TRUE(receiptLines(f).last().startsWith("002 1001 "));
}

// Cancelling empties the price field and moves the focus away from it, which must not count as the
// operator confirming a price. The only question queued is the one about giving up the sale, so a
// discount question would have no answer here.
TEST_F(SaleTest, ClearingTheItemFieldsIsNoLeavingOfThePrice) {
    TformPDV& f = open();
    sell("1003");
    enterIn(f.eCodigo, "1001");
    key(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), f.ePreco);
    f.ePreco->selectAll();
    // The question starts below 80% of the catalogue price, which for 24,90 is 19,92.
    type("1");  // far below the catalogue: leaving would ask about the discount
    prompter.expectQuestion("Deseja desistir da venda?", true);
    key(Qt::Key_F4);
    prompter.verify();
    EXPECT_TRUE(f.SaleProducts().empty());
    EXPECT_EQ(QApplication::focusWidget(), f.eCodigo);
}

TEST_F(SaleTest, AnUnknownCodeChangesNothing) {
    TformPDV& f = open();
    sell("1002");
    enterIn(f.eCodigo, "9999");
    EXPECT_EQ(f.eDisplay->text(), QString::fromUtf8("PRODUTO NÃO LOCALIZADO!"));
    EXPECT_EQ(QApplication::focusWidget(), f.eCodigo);
    EXPECT_TRUE(f.ePreco->text().isEmpty());
    // Nothing can be added from the failed look-up.
    f.eTotalItem->setFocus();
    // The focus was put on the item total by hand, since the failed look-up keeps it on the code.
    // Enter there would normally add an item; the sale must stay at the single 1002 for 8,49.
    key(Qt::Key_Return);
    EXPECT_EQ(f.SaleProducts().size(), 1u);
    EXPECT_DOUBLE_EQ(f.SaleTotal(), 8.49);
}

TEST_F(SaleTest, ABarcodeOfUpToFourteenDigitsFindsTheProduct) {
    TformPDV& f = open();
    EXPECT_EQ(f.eCodigo->maxLength(), 14);
    const struct {
        const char* typed;
        const char* kept;
    } codes[] = {
        {"7891000001042", "7891000001042"},      // EAN-13
        {"07891000001042", "07891000001042"},    // the same as GTIN-14
        {"078910000010429", "07891000001042"},   // a fifteenth digit does not fit
    };
    // Each round finds the same product 1004 and ends with the code field empty again, ready for
    // the next code. The request counter runs on through the test, so each round compares with its
    // own starting value.
    for (const auto& c : codes) {
        SCOPED_TRACE(c.typed);
        const int before = requests("%/viewdfeproduct/%");
        f.eCodigo->setFocus();
        // Typed without Enter, unlike `enterIn()`, so that the text the field kept can be checked
        // before the look-up. In the last case the final 9 is dropped and the remaining fourteen
        // digits are those of the second case.
        type(c.typed);
        EXPECT_EQ(f.eCodigo->text(), c.kept);
        key(Qt::Key_Return);
        EXPECT_EQ(f.eDisplay->text(), "REFRIGERANTE COLA 2L");
        EXPECT_EQ(QApplication::focusWidget(), f.eQuantidade);
        EXPECT_EQ(f.ePreco->text(), "9,99");
        // Leaving the code found by its barcode looks nothing up again.
        EXPECT_EQ(requests("%/viewdfeproduct/%"), before + 1);
        // Quantity, price and item total, each confirmed as it stands; the third Enter adds the
        // line.
        key(Qt::Key_Return);
        key(Qt::Key_Return);
        key(Qt::Key_Return);
    }
    ASSERT_EQ(f.SaleProducts().size(), 3u);
    EXPECT_EQ(f.SaleProducts()[2].Id, 1004);
}

TEST_F(SaleTest, TypingReplacesWhatAFieldShowsAndItsKeysStayFiltered) {
    TformPDV& f = open();
    expectEveryEditSelectsItsText(f);
    enterIn(f.eCodigo, "1001");
    type("2");  // over the 1 shown
    EXPECT_EQ(f.eQuantidade->text(), "2");
    key(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), f.ePreco);
    // The x and the a are dropped one by one as they are typed, and what is left closes up to
    // 23,5.
    type("x2a3,5");  // over 24,90; letters are no price
    EXPECT_EQ(f.ePreco->text(), "23,5");
    // Takes off the 5 and leaves "23,", so Ctrl+A has to select a text the user edited, not the
    // one the field was filled with. The 21 typed over it is within 20% of 24,90, hence no
    // discount question.
    key(Qt::Key_End);
    key(Qt::Key_Backspace);
    QTest::keyClick(f.ePreco, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(f.ePreco->selectedText(), "23,");
    type("21");
    key(Qt::Key_Return);
    key(Qt::Key_Return);
    ASSERT_EQ(f.SaleProducts().size(), 1u);
    EXPECT_EQ(f.SaleProducts()[0].Ammount, 2);
    EXPECT_DOUBLE_EQ(f.SaleProducts()[0].Price, 21.0);

    // The amount paid, over the amount due.
    closeWithoutIdentifying();
    // The first payment kind is chosen directly, and Enter moves on to the amount, which shows the
    // whole sum due, 2 x 21,00 = 42,00, already selected.
    f.ePagamento->setCurrentIndex(0);
    key(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), f.eValor);
    EXPECT_EQ(f.eValor->selectedText(), "42,00");
    type("R$10");
    EXPECT_EQ(f.eValor->text(), "10");
    QTest::keyClick(f.eValor, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(f.eValor->selectedText(), "10");
}

TEST_F(SaleTest, ItemsExcludedInThePreSaleDialogStayOutOfTheSale) {
    TformPDV& f = open();
    // 1005 excluded; 9999, no longer in the catalogue, left in.
    importPreSale2([](TFormPrevenda& d) {
        // Enter on the pre-sale list brings up its items. The exclusion works on the current row
        // of the items table, so `locate()` must come before the menu action.
        d.DBGrid1->setFocus();
        QTest::keyClick(d.DBGrid1, Qt::Key_Return);  // its items
        ASSERT_TRUE(d.tbPrevendaItens->locate("ProductId", 1005));
        d.mnExcluirItem->trigger();
    });
    ASSERT_EQ(f.SaleProducts().size(), 1u);
    EXPECT_EQ(f.SaleProducts()[0].Id, 1002);
    EXPECT_EQ(f.PreSaleIds(), QStringList{"2"});
}

TEST_F(SaleTest, APriceMoreThanTwentyPerCentBelowTheCatalogueAsks) {
    // A catalogue price of 10 puts the limit at exactly 8,00: 7,99 is more than 20% off and asks,
    // 8,00 is just 20% off and does not. With two units the totals are 15,98 for the accepted
    // discount, 20,00 for the refused one and 16,00 at the limit.
    query("UPDATE product SET price = 10 WHERE id = 1005");
    const struct {
        const char* typed;
        bool asks;
        bool yes;
        const char* kept;
        double total;
    } cases[] = {
        {"7,99", true, true, "7,99", 15.98},
        {"7,99", true, false, "10,00", 20.0},
        {"8,00", false, false, "8,00", 16.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        TformPDV& f = open();
        enterIn(f.eCodigo, "1005");
        f.eQuantidade->selectAll();
        type("2");
        key(Qt::Key_Return);
        f.ePreco->selectAll();
        type(c.typed);
        if (c.asks) prompter.expectQuestion("Desconto acima de 20%! Deseja incluir assim mesmo?", c.yes);
        if (c.yes || !c.asks) {
            key(Qt::Key_Return);
            EXPECT_EQ(QApplication::focusWidget(), f.eTotalItem);
        } else {
            // After a No the focus comes back to the price, which has returned to 10,00. The
            // second move then leaves the field with nothing to ask, so one queued question is
            // enough.
            f.eTotalItem->setFocus();
            EXPECT_EQ(QApplication::focusWidget(), f.ePreco);  // back on the price
            f.eTotalItem->setFocus();
        }
        EXPECT_EQ(f.ePreco->text(), c.kept);
        key(Qt::Key_Return);
        prompter.verify();
        ASSERT_EQ(f.SaleProducts().size(), 1u);
        EXPECT_DOUBLE_EQ(f.SaleTotal(), c.total);
        // Deleting the screen clears the `form` pointer too, and the next case starts with an
        // empty sale, as the check for a single product needs.
        delete form.data();
    }
}

TEST_F(SaleTest, ReceiptLinesAreNumberedFromOneOnAtLeastThreeDigits) {
    TformPDV& f = open();
    TDFeProduct p;
    p.Id = 1006;
    p.Name = QStringLiteral("DETERGENTE 500ML");
    p.Ammount = 1;
    p.Price = 3.29;
    // Adds the lines straight through `AddItem()`, without keys or look-ups. The number is padded
    // to three digits up to 999 and simply grows to four at 1000; with the heading that makes 1001
    // lines, and 1000 x 3,29 shows as 3.290,00.
    for (int i = 0; i < 1000; ++i) f.AddItem(p);
    const QStringList lines = receiptLines(f);
    ASSERT_EQ(lines.size(), 1001);
    EXPECT_TRUE(lines[1].startsWith("001 1006 ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[99].startsWith("099 "));
    EXPECT_TRUE(lines[1000].startsWith("1000 1006 ")) << lines[1000].toStdString();
    EXPECT_EQ(f.eTotalCupom->text(), "3.290,00");
    EXPECT_EQ(f.eItens->text(), "1000");
}

// The point is dropped as a thousands separator and the comma marks the decimals, so "1.234,56"
// becomes 1234.56. A text with no digit left, such as "R$ ," or an empty one, throws instead of
// giving zero.
TEST_F(SaleTest, TextToValueKeepsDigitsAndTheComma) {
    EXPECT_DOUBLE_EQ(TformPDV::TextToValue("1.234,56"), 1234.56);
    EXPECT_DOUBLE_EQ(TformPDV::TextToValue("R$ 7,9"), 7.9);
    EXPECT_DOUBLE_EQ(TformPDV::TextToValue("12"), 12);
    EXPECT_THROW(TformPDV::TextToValue("R$ ,"), EConvertError);
    EXPECT_THROW(TformPDV::TextToValue(""), EConvertError);
}

TEST_F(SaleTest, APreSaleAddsTheItemsTheCatalogueStillHas) {
    TformPDV& f = open();
    importPreSale2();
    // 3 x 1002 and 4 x 1005.
    ASSERT_EQ(f.SaleProducts().size(), 2u);
    EXPECT_EQ(f.SaleProducts()[0].Id, 1002);
    EXPECT_EQ(f.SaleProducts()[0].Ammount, 3);
    EXPECT_EQ(f.SaleProducts()[1].Id, 1005);
    // 25,47 + 11,16 = 36,63, compared with a tolerance because the total is a sum of
    // floating-point products.
    EXPECT_NEAR(f.SaleTotal(), 3 * 8.49 + 4 * 2.79, 1e-9);
    EXPECT_EQ(f.PreSaleIds().size(), 1);
    // This pre-sale leaves the salesperson at number 1, for whom the label stays blank.
    EXPECT_EQ(f.SalerId(), 1);
    EXPECT_TRUE(f.lVendedor->text().isEmpty());
    EXPECT_EQ(receiptLines(f).size(), 3);
}

TEST_F(SaleTest, APreSaleCustomerIsTakenUnlessItIsTheDefaultOne) {
    for (const bool isDefault : {false, true}) {
        SCOPED_TRACE(isDefault);
        // Read from the demo data, so the default customer can be set to exactly the one on
        // pre-sale 1. The 999 of the other round must differ from it.
        const int customerCode = query("SELECT customerCode FROM presale WHERE id = 1")[0]["customerCode"].get<int>();
        moduleState().clientePadrao = isDefault ? QString::number(customerCode) : QStringLiteral("999");
        TformPDV& f = open();
        onNextModal<TFormPrevenda>([](TFormPrevenda& d) {
            ASSERT_TRUE(d.tbPrevenda->locate("ID", 1));
            d.btAdicionar->click();
        });
        // A pre-sale for the default customer counts as one without a customer: the operator is
        // asked, and after No the sale has no CPF. Any other customer is taken over without a
        // question.
        if (isDefault) prompter.expectQuestion("Deseja identificar o Cliente?", false);
        key(Qt::Key_F2);
        prompter.verify();
        EXPECT_EQ(f.SaleProducts().size(), 2u);
        EXPECT_TRUE(f.lVendedor->text().startsWith("VENDEDOR: 2 - ANA")) << f.lVendedor->text().toStdString();
        EXPECT_EQ(f.SalerId(), 2);
        if (isDefault) {
            EXPECT_TRUE(f.SaleCustomer().CPFCNPJ.isEmpty());
        } else {
            EXPECT_EQ(f.SaleCustomer().CPFCNPJ, "11144477735");
            EXPECT_EQ(f.lCliente->text(), "CLIENTE: MARIA DA SILVA");
        }
        delete form.data();
    }
}

// Both keys work before the first item is entered, unlike F3 and F4. The customer is found
// although the CPF is typed with its points and dash.
TEST_F(SaleTest, SalespersonAndCustomerFromTheirDialogs) {
    TformPDV& f = open();
    onNextModal<TFormVendedores>([](TFormVendedores& d) {
        ASSERT_TRUE(d.tbVendedores->locate("ID", 3));
        d.btOK->click();
    });
    key(Qt::Key_F5);
    EXPECT_EQ(f.SalerId(), 3);
    EXPECT_EQ(f.lVendedor->text(), QString::fromUtf8("VENDEDOR: JOÃO"));

    onNextModal<TFormClientes>([](TFormClientes& d) {
        QTest::keyClicks(d.eCPFCNPJ, "111.444.777-35");
        QTest::keyClick(d.eCPFCNPJ, Qt::Key_Return);
        d.btOK->click();
    });
    key(Qt::Key_F6);
    EXPECT_EQ(f.SaleCustomer().ID, 1);
    EXPECT_EQ(f.SaleCustomer().EMail, "maria.silva@example.com");
    EXPECT_EQ(f.lCliente->text(), "CLIENTE: 1MARIA DA SILVA");
}

TEST_F(SaleTest, ClosingAsksForSalespersonAndCustomerAndReservesTheNumber) {
    TformPDV& f = open();
    sell("1001", "2");
    // The salesperson is asked for first, then the customer; No to the first leaves salesperson 1.
    prompter.expectQuestion("Deseja identificar o vendedor?", false)
        .expectQuestion("Deseja identificar o Cliente?", false);
    key(Qt::Key_F3);
    EXPECT_EQ(f.SalerId(), 1);
    EXPECT_EQ(f.NFCeNumber(), 121);  // the demo issuer's counter stands at 120
    EXPECT_EQ(f.CounterRecordId(), 1);
    EXPECT_EQ(f.eDisplay->text(), "EM PAGAMENTO");
    EXPECT_TRUE(f.pPagamento->isVisible());
    EXPECT_EQ(f.eValor->text(), "49,80");
    EXPECT_DOUBLE_EQ(f.AmountDue(), 49.8);
    EXPECT_EQ(QApplication::focusWidget(), f.ePagamento);
}

// A counter that cannot be read gives no number: the operator is told, nothing is issued and
// the sale stays on its items, to be closed again once the counter reads.
TEST_F(SaleTest, TheNumberFollowsTheCounterAndNoneWithoutIt) {
    TformPDV& f = open();
    // Changed after the screen was opened: the counter has to be read when the number is needed,
    // not kept from the start. The number is the counter plus one, 41 giving 42.
    query("UPDATE dfeconfig SET nfce = 41 WHERE id = 1");
    EXPECT_EQ(f.GetNFCeNumber(), 42);
    const QString told = QString::fromUtf8("O número da próxima NFC-e não foi lido do servidor: nenhuma NFC-e foi "
                                           "emitida e a venda continua como está. Tecle F3 para tentar novamente.");
    struct Case {
        const char* name;
        int status;
        const char* body;
        const char* contentType;
    };
    // Four ways to get no number: a failing status, a 200 that is not JSON, a counter that is
    // text, and a well-formed 41 in a reply of another datatype. The last would pass for 42 if the
    // datatype were not checked.
    for (const Case& c : {Case{"status 500", 500, "falha", "text/plain"},
                          Case{"not JSON", 200, "<html>erro</html>", "text/html"},
                          Case{"a number that is none", 200,
                               R"({"success":true,"code":200,"count":1,"datatype":"dfeconfig","data":[{"id":1,"nfce":"x"}]})",
                               "application/json"},
                          Case{"another kind of reply", 200,
                               R"({"success":true,"code":200,"count":1,"datatype":"salers","data":[{"id":1,"nfce":41}]})",
                               "application/json"}}) {
        SCOPED_TRACE(c.name);
        sandbox::BackendFault fault;
        fault.route = "%/dfeconfig/%";
        fault.status = c.status;
        fault.body = c.body;
        fault.contentType = c.contentType;
        sandbox::addBackendFault(sb->db(), fault);
        // Only the first round enters the item. The later ones close the same sale again, which
        // shows that a failed F3 leaves it whole.
        if (f.SaleProducts().empty()) sell("1001", "2");
        // Both questions come before the counter is read, so each new F3 asks them again and the
        // error follows as the third prompt.
        prompter.expectQuestion("Deseja identificar o vendedor?", false)
            .expectQuestion("Deseja identificar o Cliente?", false)
            .expect(ui::PromptKind::Error, told);
        key(Qt::Key_F3);
        prompter.verify();
        EXPECT_EQ(f.NFCeNumber(), 0);
        EXPECT_FALSE(f.pPagamento->isVisible());
        EXPECT_TRUE(f.SaleOpen());
        EXPECT_EQ(f.SaleProducts().size(), 1u);
    }
    prompter.expectQuestion("Deseja identificar o vendedor?", false)
        .expectQuestion("Deseja identificar o Cliente?", false);
    // No fault is taken away by hand, so this relies on each one having been used up by the F3 of
    // its own round.
    key(Qt::Key_F3);
    prompter.verify();
    EXPECT_EQ(f.NFCeNumber(), 42);
    EXPECT_TRUE(f.pPagamento->isVisible());
}

TEST_F(SaleTest, F3AndF4WaitForAnOpenSale) {
    TformPDV& f = open();
    // No answers are queued: without an open sale neither key may ask anything, and F3 may not
    // even read the counter, as the request count below confirms.
    key(Qt::Key_F3);
    key(Qt::Key_F4);
    EXPECT_FALSE(f.pPagamento->isVisible());
    // Their labels in the key list too: no payment panel for a sale without items.
    for (const char* label : {"lbF3", "lbF4"}) {
        auto* l = f.findChild<QLabel*>(QString::fromLatin1(label));
        ASSERT_NE(l, nullptr) << label;
        QTest::mouseClick(l, Qt::LeftButton);
    }
    EXPECT_FALSE(f.pPagamento->isVisible());
    EXPECT_EQ(requests("%/dfeconfig/%"), 0);
    sell("1003");
    prompter.expectQuestion("Deseja desistir da venda?", false);
    key(Qt::Key_F4);
    EXPECT_EQ(f.SaleProducts().size(), 1u);
    prompter.expectQuestion("Deseja desistir da venda?", true);
    key(Qt::Key_F4);
    EXPECT_TRUE(f.SaleProducts().empty());
    EXPECT_FALSE(f.SaleOpen());
    // The heading goes with the items, so the receipt is wholly empty.
    EXPECT_TRUE(f.eCupom->toPlainText().isEmpty());
    EXPECT_EQ(f.eItens->text(), "0");
    EXPECT_EQ(f.eDisplay->text(), "CAIXA LIVRE");
}

TEST_F(SaleTest, ServiceStatusShowsTheMotive) {
    open();
    prompter.expectMessage("Serviço em Operação");
    key(Qt::Key_F7);
}

TEST_F(SaleTest, F12LeavesOnYes) {
    TformPDV& f = open();
    prompter.expectQuestion("Deseja sair do PDV?", false);
    key(Qt::Key_F12);
    EXPECT_TRUE(f.isVisible());
    // The same exit by mouse: a click on the last key label acts like F12.
    prompter.expectQuestion("Deseja sair do PDV?", true);
    QTest::mouseClick(f.keyLabels.back(), Qt::LeftButton);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(SaleTest, TheMainWindowOpensItModallyForTheSelectedIssuer) {
    TDFeIssuer issuer;
    issuer.ID = 2;
    issuer.CorporateCode = "12345678000276";  // the Curitiba branch, counter at 45
    // The screen gets its issuer through this global pointer to a local object, so the pointer is
    // cleared again before the test ends.
    SelectedIssuer = &issuer;
    QPointer<TformPDV> shown;
    onNextModal<TformPDV>([&](TformPDV& f) {
        shown = &f;
        // Counter 45 plus one; the first issuer would give 121, so 46 proves that the selected
        // issuer is the one used.
        EXPECT_EQ(f.GetNFCeNumber(), 46);
        EXPECT_EQ(f.eDisplay->text(), "CAIXA LIVRE");
        EXPECT_EQ(f.eTEF->text(), QString::fromUtf8("TEF NÃO INTEGRADO"));
        prompter.expectQuestion("Deseja sair do PDV?", true);
        QTest::keyClick(&f, Qt::Key_F12);
    });
    ASSERT_NE(OpenSaleScreen, nullptr);
    // Returns only after the script has closed the screen, which is why the script may capture the
    // test's locals by reference.
    OpenSaleScreen(nullptr);
    SelectedIssuer = nullptr;
    EXPECT_TRUE(prompter.seen().size() == 1);
    // A deferred delete waits for an event loop, and the test runs none at this point. Sending
    // those events by hand lets the pointer show that the closed screen was really destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());
}
