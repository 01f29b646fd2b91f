// The pre-sale list: date range, items page, salesperson for a pre-sale without one, and the
// pre-sale's customer.
#include "DialogTest.h"

#include "app/backend/Customer.h"
#include "app/screens/DBGrid.h"
#include "app/screens/TFormPrevenda.h"
#include "app/screens/TFormVendedores.h"
#include "platform/ui/TestPrompter.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest/QTest>

namespace {
// The form is built and its list filled before it is run, so a test may read the rows at once or
// drive the dialog by mouse and keyboard inside execWith.
class PreSaleTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        dialog = std::make_unique<TFormPrevenda>();
        // Both ends of the range are the current day, 10/03/2026 here, so a test starts with
        // pre-sales 1, 2 and 3. Number 4 is of the day before and stays out.
        dialog->GetPreSale(*dialog->tbPrevenda, Date(), Date());
    }
    void TearDown() override {
        // Torn down in the reverse order of SetUp: the form goes while what the base fixture set
        // up is still there.
        dialog.reset();
        DialogTest::TearDown();
    }
    // Reads by row number in the order the table lists them, so the result shows the order as well
    // as the content. An empty table gives an empty list.
    QList<int> ids() {
        QList<int> out;
        MemTable& t = *dialog->tbPrevenda;
        for (int r = 0; r < t.recordCount(); ++r) out << t.valueAt(r, t.fieldIndex(QStringLiteral("ID"))).toInt();
        return out;
    }
    // Clicks the tab itself instead of setting the page by code, so what the form does on a user's
    // click runs too. The tab has to be visible, since a hidden one has no rectangle to click.
    void clickTab(int index) {
        QTabBar* bar = dialog->PageControl1->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
    std::unique_ptr<TFormPrevenda> dialog;
};
}  // namespace

TEST_F(PreSaleTest, ReloadsOnlyForARangeWhoseLastDateIsNotBeforeTheFirst) {
    EXPECT_EQ(dialog->windowTitle(), "Lista de Prevendas");
    EXPECT_EQ(ids(), (QList<int>{1, 2, 3}));
    auto* model = dialog->DBGrid1->model();
    EXPECT_EQ(model->headerData(4, Qt::Horizontal).toString(), "CPF/CNPJ");
    EXPECT_EQ(model->data(model->index(0, 1)).toString(), "10/03/2026");
    EXPECT_EQ(model->data(model->index(0, 3)).toString(), "67,70");

    execWith(*dialog, [&] {
        // Counted before the key is pressed: the same ids could also come from a reload, while an
        // unchanged count shows that the reversed range sent no request.
        const int before = requestCount();
        dialog->eDate2->setFocus();
        QTest::keyClick(dialog->eDate2, Qt::Key_Down);  // 09/03, before the first date
        EXPECT_EQ(dialog->eDate2->date(), QDate(2026, 3, 9));
        EXPECT_EQ(requestCount(), before);
        EXPECT_EQ(ids(), (QList<int>{1, 2, 3}));
        EXPECT_EQ(dialog->focusWidget(), dialog->eDate2);

        dialog->eDate1->setFocus();
        // Both dates are now 09/03. A range of a single day is not reversed, so this key does
        // reload and brings pre-sale 4 alone.
        QTest::keyClick(dialog->eDate1, Qt::Key_Down);  // the same day for both
        EXPECT_EQ(ids(), (QList<int>{4}));
        QTest::keyClick(dialog->eDate2, Qt::Key_Up);
        EXPECT_EQ(ids(), (QList<int>{1, 2, 3, 4}));
        QTest::mouseClick(dialog->btCancelar, Qt::LeftButton);
    });
}

TEST_F(PreSaleTest, ItemsPageAndASalespersonForAPreSaleWithoutOne) {
    // execWith hands back the dialog's result once the steps have closed it, which the click on
    // btAdicionar at their end does.
    const int result = execWith(*dialog, [&] {
        EXPECT_FALSE(dialog->PageControl1->isTabVisible(1));
        doubleClickRow(dialog->DBGrid1, 1);  // pre-sale 2: no salesperson
        EXPECT_TRUE(dialog->PageControl1->isTabVisible(1));
        EXPECT_EQ(dialog->PageControl1->currentIndex(), 1);
        EXPECT_EQ(dialog->ePreVenda->text(), "2");
        EXPECT_EQ(dialog->eVendedor->text(), "");
        // The total of the three items: 25,47 + 11,16 + 5,00 = 41,63.
        EXPECT_EQ(dialog->eValor->text(), "41,63");
        EXPECT_TRUE(dialog->btVendedor->isEnabled());
        MemTable& items = *dialog->tbPrevendaItens;
        ASSERT_EQ(items.recordCount(), 3);
        EXPECT_EQ(items.valueAt(0, items.fieldIndex(QStringLiteral("Amount"))).toInt(), 3);
        EXPECT_EQ(items.valueAt(1, items.fieldIndex(QStringLiteral("Amount"))).toInt(), 4);
        EXPECT_EQ(items.valueAt(2, items.fieldIndex(QStringLiteral("ProductId"))).toInt(), 9999);
        auto* m = dialog->eItens->model();
        EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "Descrição");
        EXPECT_EQ(m->data(m->index(0, 4)).toString(), "8,49");
        // Column 5 is the amount times the price of column 4: 3 x 8,49 = 25,47.
        EXPECT_EQ(m->data(m->index(0, 5)).toString(), "25,47");

        // Has to be registered before btVendedor is clicked, because that click runs the
        // salesperson list modally and returns only when the list has been closed.
        onNextModal<TFormVendedores>([](TFormVendedores& salers) {
            clickRow(salers.DBGrid1, 0);
            QTest::keyClick(salers.DBGrid1, Qt::Key_Return);
        });
        QTest::mouseClick(dialog->btVendedor, Qt::LeftButton);
        EXPECT_EQ(dialog->eVendedor->text(), "ANA");
        // The choice is written into the pre-sale's row, code and name together, and the table
        // still stands on pre-sale 2 afterwards.
        MemTable& t = *dialog->tbPrevenda;
        EXPECT_EQ(t[QStringLiteral("ID")].asInteger(), 2);
        EXPECT_EQ(t[QStringLiteral("CodVendedor")].asInteger(), 2);
        EXPECT_EQ(t[QStringLiteral("Vendedor")].asString(), "ANA");

        clickTab(0);  // the first page hides the items page again
        EXPECT_FALSE(dialog->PageControl1->isTabVisible(1));
        clickRow(dialog->DBGrid1, 0);  // pre-sale 1 has its salesperson
        QTest::keyClick(dialog->DBGrid1, Qt::Key_Return);
        EXPECT_EQ(dialog->PageControl1->currentIndex(), 1);
        EXPECT_EQ(dialog->eVendedor->text(), "ANA");
        // The button is for a pre-sale without a salesperson only; one that already has its own
        // cannot be given another here.
        EXPECT_FALSE(dialog->btVendedor->isEnabled());

        clickTab(0);
        // Accepting from the first page works without opening the items: the selected row is
        // enough.
        clickRow(dialog->DBGrid1, 2);
        QTest::mouseClick(dialog->btAdicionar, Qt::LeftButton);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    // After the dialog has closed, the chosen pre-sale is read from the table's current row, so
    // the row must still be the one selected at the end.
    MemTable& t = *dialog->tbPrevenda;
    EXPECT_EQ(t[QStringLiteral("ID")].asInteger(), 3);
    EXPECT_EQ(t[QStringLiteral("CodVendedor")].asInteger(), 3);
    EXPECT_EQ(t[QStringLiteral("clienteCodigo")].asInteger(), 7);
    EXPECT_EQ(t[QStringLiteral("clienteCPFCNPJ")].asString(), "33366699957");
    // Choosing a salesperson changes the dialog's row only.
    EXPECT_EQ(query("SELECT salerCode FROM presale WHERE id = 2")[0]["salerCode"], 0);
}

TEST_F(PreSaleTest, FormKeysWorkOnlyWithoutAFocusedControl) {
    const int result = execWith(*dialog, [&] {
        clickRow(dialog->DBGrid1, 0);
        QTest::keyClick(dialog->DBGrid1, Qt::Key_Escape);
        EXPECT_TRUE(dialog->isVisible());
        // The grid has the focus after the click. Without it no control takes the key, and Return
        // reaches the form's own handling.
        dialog->focusWidget()->clearFocus();
        QTest::keyClick(dialog.get(), Qt::Key_Return);  // presses "Adicionar"
    });
    EXPECT_EQ(result, QDialog::Accepted);
}

// The three lookups depend on their order: the last one counts the POST requests of the whole test
// and expects just the one made by the second.
TEST_F(PreSaleTest, CustomerOfThePreSale) {
    // In the NFC-e list: copied as it is.
    TCustomer& c = dialog->Customer();
    dialog->GetCustomer(c, QStringLiteral("11144477735"));
    EXPECT_EQ(c.ID, 1);
    EXPECT_EQ(c.Name, "MARIA DA SILVA");
    EXPECT_EQ(c.CityCode, 3550308);
    EXPECT_EQ(c.ZipCode, "01304000");
    EXPECT_EQ(c.City, "SÃO PAULO");

    // Only in the legacy list: created in the NFC-e list, then read back with its new id.
    TCustomer legacy;
    dialog->GetCustomer(legacy, QStringLiteral("33366699957"));
    const auto rows = query("SELECT * FROM customernfce WHERE cpfcnpj = '33366699957'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["name"], "ANTÔNIO CARLOS LIMA");
    EXPECT_EQ(rows[0]["ie"], "123456789");
    EXPECT_EQ(rows[0]["zipCode"], "04101000");
    // The id is the one the backend gave to the new row, which shows that the record was read back
    // after the creation and not merely copied from the legacy list.
    EXPECT_EQ(legacy.ID, rows[0]["id"].get<long long>());
    EXPECT_EQ(legacy.Street, "RUA VERGUEIRO");
    customerCreationBody();

    // Found nowhere: the record stays empty and nothing is written.
    TCustomer none;
    dialog->GetCustomer(none, QStringLiteral("52998224725"));
    EXPECT_EQ(none.ID, 0);
    EXPECT_TRUE(none.Name.isEmpty());
    // The one POST is the creation of the legacy customer above; a lookup that finds nobody adds
    // none.
    EXPECT_EQ(query("SELECT count(*) AS n FROM request_log WHERE verb = 'POST'")[0]["n"], 1);
}

TEST_F(PreSaleTest, ExcluirItemKeepsAtLeastOneItemAndShowsTheirTotal) {
    execWith(*dialog, [&] {
        doubleClickRow(dialog->DBGrid1, 1);  // pre-sale 2: 25,47 + 11,16 + 5,00
        // EditedPreSale stays 0 while the open pre-sale has its items untouched, and gives the
        // pre-sale's id once an item has been removed.
        EXPECT_EQ(dialog->EditedPreSale(), 0);
        // The items grid's own menu offers it.
        emit dialog->eItens->customContextMenuRequested(QPoint(5, 5));
        EXPECT_TRUE(dialog->mnVendaItens->isVisible());
        EXPECT_EQ(dialog->mnVendaItens->actions(), QList<QAction*>{dialog->mnExcluirItem});
        EXPECT_EQ(dialog->mnExcluirItem->text(), "Excluir Item");
        dialog->mnVendaItens->close();

        MemTable& items = *dialog->tbPrevendaItens;
        // Each row number counts within the items left by the step before. Without the last item
        // 41,63 becomes 36,63; without the first, 11,16. The third step aims at the only item
        // left, so neither the list nor the total changes.
        const struct {
            int row;
            QList<int> left;
            const char* total;
        } steps[] = {{2, {1002, 1005}, "36,63"}, {0, {1005}, "11,16"}, {0, {1005}, "11,16"}};
        for (const auto& step : steps) {
            SCOPED_TRACE(step.row);
            clickRow(dialog->eItens, step.row);
            dialog->mnExcluirItem->trigger();
            QList<int> left;
            for (int r = 0; r < items.recordCount(); ++r)
                left << items.valueAt(r, items.fieldIndex(QStringLiteral("ProductId"))).toInt();
            EXPECT_EQ(left, step.left);
            EXPECT_EQ(dialog->eValor->text(), step.total);
        }
        EXPECT_EQ(dialog->EditedPreSale(), 2);
        // Opening a pre-sale again reads its items afresh.
        clickTab(0);
        doubleClickRow(dialog->DBGrid1, 1);
        EXPECT_EQ(items.recordCount(), 3);
        EXPECT_EQ(dialog->EditedPreSale(), 0);
        // Closes the dialog so that execWith can return; its result does not matter to this test.
        dialog->reject();
    });
}

// The items of the pre-sale opened before are not shown, nor imported, as another's.
TEST_F(PreSaleTest, ItemsBeyondTheReplyLimitAreNotTakenFromThePreSaleBefore) {
    ui::TestPrompter prompts;
    EXPECT_TRUE(dialog->GetPreSaleItens(*dialog->tbPrevendaItens, 2));
    // The table must hold another pre-sale's items before the failing read. Otherwise the zero
    // rows at the end would prove nothing, as the table might simply never have been filled.
    ASSERT_EQ(dialog->tbPrevendaItens->recordCount(), 3);
    prompts.expectMessage(kBeyondTheLimit);
    // The pattern names the route of the items, so it is that read which gets the oversized reply.
    replyBeyondTheLimit("%viewpresaleitens%");
    EXPECT_FALSE(dialog->GetPreSaleItens(*dialog->tbPrevendaItens, 1));
    EXPECT_EQ(dialog->tbPrevendaItens->recordCount(), 0);
}
