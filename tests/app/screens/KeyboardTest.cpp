// The keyboard after the buttons and boxes of the sale screen: it goes where the operator's
// next key belongs, never back to the button that was clicked.
#include "SaleFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using ui::PromptKind;

class KeyboardTest : public SaleFixture {
protected:
    // A sale of 49,80 on the payment panel, cash chosen.
    void toPaymentInCash() {
        open();
        sell("1001", "2");
        closeWithoutIdentifying();
        form->ePagamento->setFocus();
        form->ePagamento->setCurrentIndex(0);
        key(Qt::Key_Return);
        ASSERT_EQ(QApplication::focusWidget(), form->eValor);
    }
    static void click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
};

// The amount typed after the observation is the payment's; Space is no click on "Inserir OBS".
TEST_F(KeyboardTest, AfterTheObservationTheAmountIsTyped) {
    toPaymentInCash();
    prompter.expectInput("Observações", "ENTREGAR NA PORTA");
    click(form->btObs);
    prompter.verify();
    EXPECT_EQ(QApplication::focusWidget(), form->eValor);
    EXPECT_EQ(form->eValor->selectedText(), "49,80");
    type("20");
    key(Qt::Key_Space);
    EXPECT_EQ(form->eValor->text(), "20");
    key(Qt::Key_Return);
    EXPECT_DOUBLE_EQ(form->AmountDue(), 29.80);
    EXPECT_EQ(form->Observation(), "ENTREGAR NA PORTA");

    click(form->btCancelar);
    EXPECT_EQ(QApplication::focusWidget(), form->eCodigo);
}

// Once the outcome shows, the keys go to the message panel's next step, "Fechar" after an
// authorisation, also after "Enviar e-Mail" and "Imprimir"; F3 and F4 then do nothing, and
// neither a pre-sale, a salesperson nor a customer goes into the authorised sale.
TEST_F(KeyboardTest, AfterTheAuthorisationTheSaleEndsWithFechar) {
    toPaymentInCash();
    type("49,80");
    key(Qt::Key_Return);
    ASSERT_TRUE(form->NFCeIssued());
    const QString authorised = form->eDisplay->text();
    EXPECT_EQ(QApplication::focusWidget(), form->btClose);
    key(Qt::Key_F3);
    key(Qt::Key_F4);
    for (QLabel* label : {form->keyLabels[1], form->keyLabels[2]}) QTest::mouseClick(label, Qt::LeftButton);  // F3, F4
    EXPECT_EQ(form->eDisplay->text(), authorised);
    EXPECT_TRUE(form->pMensagem->isVisible());
    EXPECT_DOUBLE_EQ(form->AmountDue(), 0.0);
    for (int k : {Qt::Key_F2, Qt::Key_F5, Qt::Key_F6}) {
        QString opened;  // a dialog that opens anyway is closed, and named
        QTimer::singleShot(50, [&opened] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                opened = QString::fromLatin1(w->metaObject()->className());
                w->close();
            }
        });
        key(k);
        QTest::qWait(100);
        EXPECT_TRUE(opened.isEmpty()) << k << " opened " << opened.toStdString();
    }
    EXPECT_EQ(QApplication::focusWidget(), form->btClose);

    prompter.expectInputCancelled("e-Mail");
    click(form->btMail);
    EXPECT_EQ(QApplication::focusWidget(), form->btClose);
    click(form->btPrint);
    EXPECT_EQ(QApplication::focusWidget(), form->btClose);

    key(Qt::Key_Space);
    EXPECT_EQ(form->eDisplay->text(), "CAIXA LIVRE");
    EXPECT_EQ(QApplication::focusWidget(), form->eCodigo);
}

// An NFC-e not authorised leaves the keys on "Tentar Novamente".
TEST_F(KeyboardTest, AfterADenialTheKeysGoToTryAgain) {
    toPaymentInCash();
    sandbox::addDfeFault(sb->db(), "CreateNFCe", "stat110");
    type("49,80");
    key(Qt::Key_Return);
    ASSERT_FALSE(form->NFCeIssued());
    ASSERT_EQ(form->btPrint->text(), "Tentar Novamente");
    EXPECT_EQ(QApplication::focusWidget(), form->btPrint);
}

}  // namespace
