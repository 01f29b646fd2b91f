// The salesperson list and the card-machine dialog.
#include "DialogTest.h"

#include "app/backend/DFeClasses.h"
#include "app/screens/DBGrid.h"
#include "app/screens/TFormPOS.h"
#include "app/screens/TFormVendedores.h"
#include "platform/ui/TestPrompter.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

using SalersTest = DialogTest;
using PosTest = DialogTest;

// The dialog is filled on construction, so the list can be checked before it is run; `execWith()`
// then plays the keys while it is modal. The choice is no return value: after OK the caller reads
// it from the table's current row, here row 1, which is ID 3.
TEST_F(SalersTest, ListsTheSalespeopleAndGivesTheChosenRow) {
    TFormVendedores dialog;
    EXPECT_EQ(dialog.windowTitle(), "Vendedores");
    MemTable& t = *dialog.tbVendedores;
    ASSERT_EQ(t.recordCount(), 3);  // only those listed for the store
    auto* model = dialog.DBGrid1->model();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Código");
    EXPECT_EQ(model->data(model->index(1, 1)).toString(), "JOÃO");
    EXPECT_EQ(model->data(model->index(1, 2)).toString(), "36925814755");

    const int result = execWith(dialog, [&] {
        clickRow(dialog.DBGrid1, 1);
        QTest::keyClick(dialog.DBGrid1, Qt::Key_Return);  // the form sees Enter first: OK
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(t[QStringLiteral("ID")].asInteger(), 3);
    EXPECT_EQ(t[QStringLiteral("Nome")].asString(), "JOÃO");
}

TEST_F(SalersTest, EscapeAndCancelReject) {
    TFormVendedores a;
    EXPECT_EQ(execWith(a, [&] { QTest::keyClick(a.DBGrid1, Qt::Key_Escape); }), QDialog::Rejected);
    TFormVendedores b;
    EXPECT_EQ(execWith(b, [&] { QTest::mouseClick(b.btCancelar, Qt::LeftButton); }), QDialog::Rejected);
}

TEST_F(SalersTest, AFailedReadIsToldAndGivesAnEmptyList) {
    // Has to be in place, like the prompter, before the dialog is built, since the constructor
    // reads the list. It answers one matching request with a 500.
    query("INSERT INTO backend_fault (route, status, body, remaining) VALUES ('%salers%', 500, 'down', 1)");
    ui::TestPrompter prompts;
    prompts.expectMessage("O servidor respondeu com o status HTTP 500 e a lista não foi carregada.");
    TFormVendedores dialog;
    EXPECT_EQ(dialog.tbVendedores->recordCount(), 0);
    // Tells a failed read from a store that has no salespeople; the record count is 0 in both.
    EXPECT_FALSE(dialog.Loaded());
}

TEST_F(PosTest, ListsTheEnabledAcquirersAndGivesTheChosenCnpj) {
    TFormPOS dialog;
    EXPECT_EQ(dialog.windowTitle(), "Informações do POS");
    ASSERT_EQ(dialog.eRede->count(), 4);
    EXPECT_EQ(dialog.eRede->itemText(0), "CIELO");
    // Nothing is chosen beforehand, so `SelectedIssuer()` gives null until the operator picks an
    // acquirer.
    EXPECT_EQ(dialog.eRede->currentIndex(), -1);
    EXPECT_EQ(dialog.SelectedIssuer(), nullptr);

    const int result = execWith(dialog, [&] {
        EXPECT_EQ(dialog.focusWidget(), dialog.eAutorizacao);
        QTest::keyClicks(dialog.eAutorizacao, "123456");
        QTest::keyClick(dialog.eAutorizacao, Qt::Key_Return);
        EXPECT_EQ(dialog.focusWidget(), dialog.eParcelas);
        QTest::keyClicks(dialog.eParcelas, "3");
        QTest::keyClick(dialog.eParcelas, Qt::Key_Return);
        EXPECT_EQ(dialog.focusWidget(), dialog.eRede);
        // From no selection, the first Down reaches CIELO at index 0 and the second REDE at index
        // 1.
        QTest::keyClick(dialog.eRede, Qt::Key_Down);
        QTest::keyClick(dialog.eRede, Qt::Key_Down);
        QTest::keyClick(dialog.eRede, Qt::Key_Return);  // presses OK
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dialog.eAutorizacao->text(), "123456");
    EXPECT_EQ(dialog.eParcelas->text(), "3");
    ASSERT_NE(dialog.SelectedIssuer(), nullptr);
    EXPECT_EQ(dialog.SelectedIssuer()->Name, "REDE");
    EXPECT_EQ(dialog.SelectedIssuer()->SocialCode, "55667788000186");
    EXPECT_EQ(dialog.SelectedIssuer()->ID, 2);
}

// Pressed inside a text field, Escape must still reach the dialog and reject it.
TEST_F(PosTest, EscapeCancels) {
    TFormPOS dialog;
    EXPECT_EQ(execWith(dialog, [&] { QTest::keyClick(dialog.eParcelas, Qt::Key_Escape); }), QDialog::Rejected);
}

TEST_F(PosTest, AListBeyondTheReplyLimitIsTold) {
    ui::TestPrompter prompts;
    prompts.expectMessage(kBeyondTheLimit);
    // Set up before the dialog is built, as its constructor loads the list. A reply over the limit
    // leaves the list empty, not partly filled, and the operator is told.
    replyBeyondTheLimit("%creditcardissuer%");
    TFormPOS dialog;
    EXPECT_EQ(dialog.eRede->count(), 0);
}
