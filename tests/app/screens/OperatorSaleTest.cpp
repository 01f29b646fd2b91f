// A whole sale as an operator makes it: keys only, on the window library's own boxes and the
// receipt's preview, against the sandbox's two servers.
#include "SaleFixture.h"

#include "app/plugin/module/ModuleState.h"
#include "app/screens/TFormClientes.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <deque>
#include <gtest/gtest.h>

namespace {

// The boxes the sale will open, in order, each answered with keys as it comes up. A box that
// nobody expects, and one that never comes, fail the test.
class Operator : public QObject {
public:
    struct Box {
        const char* kind;  // the dialog's class name
        QString text;      // its message or prompt; empty: any
        std::function<void(QWidget& box)> keys;
    };

    Operator() {
        connect(&timer_, &QTimer::timeout, this, &Operator::poll);
        timer_.start(10);
    }
    ~Operator() override {
        for (const Box& b : expected_) ADD_FAILURE() << "never came: " << b.kind << " " << b.text.toStdString();
    }
    void expect(const char* kind, const QString& text, std::function<void(QWidget&)> keys) {
        expected_.push_back({kind, text, std::move(keys)});
    }

    // Keys typed into what has the focus in the box.
    static void type(QWidget& box, const QString& text) { QTest::keyClicks(focusIn(box), text); }
    static void press(QWidget& box, int key, Qt::KeyboardModifiers m = {}) {
        QTest::keyClick(focusIn(box), Qt::Key(key), m);
    }

private:
    static QWidget* focusIn(QWidget& box) {
        QWidget* f = QApplication::focusWidget();
        return f && (f == &box || box.isAncestorOf(f)) ? f : &box;
    }
    static QString textOf(QWidget* w) {
        if (auto* m = qobject_cast<QMessageBox*>(w)) return m->text();
        if (auto* i = qobject_cast<QInputDialog*>(w)) return i->labelText();
        return QString();
    }
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == handled_) return;
        // Keys reach a box once the desktop has made it the active window.
        if (!modal->isActiveWindow() && ++waited_ < 50) return;
        if (!modal->isActiveWindow()) QApplication::setActiveWindow(modal);
        waited_ = 0;
        handled_ = modal;
        if (expected_.empty()) {
            ADD_FAILURE() << "unexpected " << modal->metaObject()->className() << ": " << textOf(modal).toStdString();
            modal->close();
            return;
        }
        const Box box = expected_.front();
        expected_.pop_front();
        EXPECT_STREQ(modal->metaObject()->className(), box.kind) << textOf(modal).toStdString();
        if (!box.text.isEmpty()) {
            EXPECT_EQ(textOf(modal), box.text);
        }
        box.keys(*modal);
        if (modal->isVisible()) {
            ADD_FAILURE() << "left open: " << box.kind << " " << box.text.toStdString();
            modal->close();
        }
    }

    QTimer timer_;
    std::deque<Box> expected_;
    QPointer<QWidget> handled_;
    int waited_ = 0;
};

class OperatorSaleTest : public SaleFixture {
protected:
    void SetUp() override {
        SaleFixture::SetUp();
        // The window library's boxes, and the receipt printed to its preview.
        ui::setPrompter(nullptr);
        PrintDANFE = danfePrinter;
        QDir().mkpath(path("bin/report"));
        ASSERT_TRUE(QFile::copy(PDV_SOURCE_DIR "/resources/report/DANFeNFCe2.fr3", path("bin/report/DANFeNFCe2.fr3")));
        moduleState().nfcePrinter.clear();
    }
    // The screen's window active again, as the desktop leaves it when a box or the preview closes.
    void backToTheScreen() {
        QApplication::setActiveWindow(form);
        QApplication::processEvents();
    }
};

}  // namespace

TEST_F(OperatorSaleTest, SellsWithKeysOnlyAndShowsTheAuthorisation) {
    open();
    const QString authorised = "NFC-e 121 AUTORIZADA COM SUCESSO!";
    Operator op;
    auto enter = [](QWidget& b) { Operator::press(b, Qt::Key_Return); };

    // Code, Enter; the quantity over the 1 shown; the price over the catalogue's 17,90.
    ASSERT_EQ(QApplication::focusWidget(), form->eCodigo);
    type("1003");
    key(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), form->eQuantidade);
    EXPECT_EQ(form->eQuantidade->text(), "1");
    type("2");
    key(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), form->ePreco);
    EXPECT_EQ(form->ePreco->text(), "17,90");
    op.expect("QMessageBox", "Desconto acima de 20%! Deseja incluir assim mesmo?", enter);
    type("14,00");
    key(Qt::Key_Return);
    backToTheScreen();
    ASSERT_EQ(QApplication::focusWidget(), form->eTotalItem);
    EXPECT_EQ(form->eTotalItem->text(), "28,00");
    key(Qt::Key_Return);
    backToTheScreen();
    EXPECT_EQ(form->eTotalCupom->text(), "28,00");
    ASSERT_EQ(QApplication::focusWidget(), form->eCodigo);

    // F3: no salesperson (Esc), the customer by her CPF, OK reached with Tab.
    op.expect("QMessageBox", "Deseja identificar o vendedor?", [](QWidget& b) { Operator::press(b, Qt::Key_Escape); });
    op.expect("QMessageBox", "Deseja identificar o Cliente?", enter);
    op.expect("TFormClientes", QString(), [](QWidget& b) {
        auto& d = static_cast<TFormClientes&>(b);
        Operator::type(b, "11144477735");
        Operator::press(b, Qt::Key_Return);
        EXPECT_EQ(d.eNome->text(), "MARIA DA SILVA");
        for (int i = 0; i < 20 && QApplication::focusWidget() != d.btOK; ++i) Operator::press(b, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), d.btOK);
        Operator::press(b, Qt::Key_Space);
    });
    key(Qt::Key_F3);
    backToTheScreen();
    ASSERT_TRUE(form->pPagamento->isVisible());
    ASSERT_EQ(QApplication::focusWidget(), form->ePagamento);
    EXPECT_EQ(form->eDisplay->text(), "EM PAGAMENTO");

    // Cash typed over the amount due; the change; the e-mail over the customer's; the preview.
    key(Qt::Key_Down);
    EXPECT_EQ(form->ePagamento->currentText(), "DINHEIRO");
    key(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), form->eValor);
    EXPECT_EQ(form->eValor->text(), "28,00");
    op.expect("QMessageBox", "Valor do troco: R$ 2,00", enter);
    op.expect("QInputDialog", "e-Mail", [&](QWidget& b) {
        EXPECT_EQ(form->eDisplay->text(), authorised);
        EXPECT_EQ(static_cast<QInputDialog&>(b).textValue(), "maria.silva@example.com");
        Operator::type(b, "maria@example.com");
        Operator::press(b, Qt::Key_Return);
    });
    op.expect("QMessageBox", QString(), enter);  // the service's answer to the mail
    op.expect("ReportPreview", QString(), [](QWidget& b) { Operator::press(b, Qt::Key_Escape); });
    type("30");
    key(Qt::Key_Return);
    backToTheScreen();
    EXPECT_EQ(form->eDisplay->text(), authorised);
    EXPECT_TRUE(form->pMensagem->isVisible());

    // What the sandbox recorded.
    const auto job = lastJobParam("CreateNFCe");
    EXPECT_EQ(job["number"], 121);
    ASSERT_EQ(job["products"].size(), 1u);
    EXPECT_EQ(job["products"][0]["id"], 1003);
    EXPECT_EQ(job["products"][0]["ammount"], 2);
    EXPECT_DOUBLE_EQ(job["products"][0]["price"].get<double>(), 14.0);
    ASSERT_EQ(job["payment"].size(), 1u);
    EXPECT_EQ(job["payment"][0]["payment"], "fpDinheiro");
    EXPECT_DOUBLE_EQ(job["payment"][0]["value"].get<double>(), 28.0);
    EXPECT_EQ(job["customer"]["corporateCode"], "11144477735");
    const auto issued = query("SELECT total, status FROM dfe_document WHERE cnpj = '12345678000195' AND number = 121");
    ASSERT_EQ(issued.size(), 1u);
    EXPECT_DOUBLE_EQ(issued[0]["total"].get<double>(), 28.0);
    EXPECT_EQ(issued[0]["status"], 1);  // authorised
    const auto nfce = query("SELECT value, status, client FROM nfce WHERE number = 121 AND issuer = 1");
    ASSERT_EQ(nfce.size(), 1u);
    EXPECT_DOUBLE_EQ(nfce[0]["value"].get<double>(), 28.0);
    EXPECT_EQ(nfce[0]["status"], 1);
    EXPECT_EQ(nfce[0]["client"], 1);
    EXPECT_EQ(query("SELECT address FROM outbox")[0]["address"], "maria@example.com");
}

// "Inserir OBS" clicked, its box answered: the keys go to the amount again, on the window
// library's own box as on any other.
TEST_F(OperatorSaleTest, TheObservationGivesTheKeysBackToTheAmount) {
    open();
    Operator op;
    type("1001");
    key(Qt::Key_Return);
    key(Qt::Key_Return);
    key(Qt::Key_Return);
    key(Qt::Key_Return);
    backToTheScreen();
    op.expect("QMessageBox", "Deseja identificar o vendedor?", [](QWidget& b) { Operator::press(b, Qt::Key_Escape); });
    op.expect("QMessageBox", "Deseja identificar o Cliente?", [](QWidget& b) { Operator::press(b, Qt::Key_Escape); });
    key(Qt::Key_F3);
    backToTheScreen();
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), form->eValor);
    op.expect("QInputDialog", "Observações", [](QWidget& b) {
        Operator::type(b, "ENTREGAR NA PORTA");
        Operator::press(b, Qt::Key_Return);
    });
    QTest::mouseClick(form->btObs, Qt::LeftButton);
    backToTheScreen();
    EXPECT_EQ(form->Observation(), "ENTREGAR NA PORTA");
    EXPECT_EQ(QApplication::focusWidget(), form->eValor);
    type("10");
    key(Qt::Key_Space);
    EXPECT_EQ(form->eValor->text(), "10");
}
