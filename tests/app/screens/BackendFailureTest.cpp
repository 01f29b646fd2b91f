// A backend that fails a look-up (HTTP 500, with its error envelope or with a page of text) is
// told as a reply beyond the limit is, and nothing opens, imports or empties in place of what
// could not be read.
#include "SaleFixture.h"

#include "app/backend/Customer.h"
#include "app/screens/TFormClientes.h"
#include "app/screens/TFormPrevenda.h"
#include "platform/memtable/MemTable.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

using ui::PromptKind;

struct Failure {
    const char* name;
    const char* contentType;
    const char* body;
};

void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

const QString kListNotRead = QStringLiteral("O servidor respondeu com o status HTTP 500 e a lista não foi carregada.");

class BackendFailureTest : public SaleFixture, public ::testing::WithParamInterface<Failure> {
protected:
    // The next read of the route (an SQL LIKE pattern) fails.
    void failNext(const std::string& route) {
        sandbox::BackendFault f;
        f.route = route;
        f.verb = "GET";
        f.status = 500;
        f.contentType = GetParam().contentType;
        f.body = GetParam().body;
        sandbox::addBackendFault(sb->db(), f);
    }
};

// A valid CPF whose search failed opens no fields for a new customer, which OK would create
// twice over.
TEST_P(BackendFailureTest, TheCustomerSearchOpensNothing) {
    open();
    onNextModal<TFormClientes>([&](TFormClientes& d) {
        prompter.expectMessage(kListNotRead);
        failNext("%/customernfce/%");
        d.eCPFCNPJ->setFocus();
        QTest::keyClicks(d.eCPFCNPJ, QStringLiteral("529.982.247-25"));
        QTest::keyClick(d.eCPFCNPJ, Qt::Key_Return);
        prompter.verify();
        EXPECT_FALSE(d.eNome->isEnabled());
        EXPECT_TRUE(d.btEditar->isHidden());
        EXPECT_EQ(d.eCPFCNPJ->text(), "529.982.247-25");
        d.reject();
    });
    key(Qt::Key_F6);
    EXPECT_EQ(requests("%customer%", "POST"), 0);
}

// The customer chosen in the dialog, read again for the sale, is not replaced by an empty one
// when that read fails.
TEST_P(BackendFailureTest, TheSalesCustomerNotReadIsNotTaken) {
    TformPDV& f = open();
    onNextModal<TFormClientes>([&](TFormClientes& d) {
        d.eCPFCNPJ->setFocus();
        QTest::keyClicks(d.eCPFCNPJ, QStringLiteral("111.444.777-35"));
        QTest::keyClick(d.eCPFCNPJ, Qt::Key_Return);
        ASSERT_EQ(d.eNome->text(), "MARIA DA SILVA");
        failNext("%/customernfce/%");
        d.btOK->click();
    });
    prompter.expect(PromptKind::Error,
                    "O servidor respondeu com o status HTTP 500 e os dados do cliente não foram carregados.");
    key(Qt::Key_F6);
    EXPECT_EQ(f.lCliente->text(), "");
}

// Items that could not be read import nothing of the pre-sale: neither its salesperson nor its
// customer.
TEST_P(BackendFailureTest, APreSaleWhoseItemsCannotBeReadImportsNothing) {
    TformPDV& f = open();
    onNextModal<TFormPrevenda>([&](TFormPrevenda& d) {
        ASSERT_TRUE(d.tbPrevenda->locate("ID", 1));
        failNext("%/viewpresaleitens/%");
        d.btAdicionar->click();
    });
    prompter.expectMessage(kListNotRead);
    key(Qt::Key_F2);
    EXPECT_TRUE(f.SaleProducts().empty());
    EXPECT_TRUE(f.PreSaleIds().isEmpty());
    EXPECT_EQ(f.SalerId(), 0);
    EXPECT_EQ(f.lVendedor->text(), "");
    EXPECT_EQ(f.lCliente->text(), "");
    EXPECT_TRUE(f.SaleCustomer().CPFCNPJ.isEmpty());
}

// Nor does a pre-sale whose customer could not be read: the sale would go on without the
// customer the pre-sale names.
TEST_P(BackendFailureTest, APreSaleWhoseCustomerCannotBeReadImportsNothing) {
    TformPDV& f = open();
    onNextModal<TFormPrevenda>([&](TFormPrevenda& d) {
        ASSERT_TRUE(d.tbPrevenda->locate("ID", 1));
        d.btAdicionar->click();
    });
    failNext("%/customernfce/%");
    prompter.expect(PromptKind::Error,
                    "O servidor respondeu com o status HTTP 500 e o cliente da prevenda não foi consultado.");
    key(Qt::Key_F2);
    EXPECT_TRUE(f.SaleProducts().empty());
    EXPECT_EQ(f.SalerId(), 0);
    EXPECT_EQ(f.lCliente->text(), "");
}

// The pre-sales, the salespeople and the card machine's acquirers that could not be read open
// no dialog to choose from nothing.
TEST_P(BackendFailureTest, NoDialogOpensOnAListNotRead) {
    TformPDV& f = open();
    QStringList opened;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()); d && d != form) {
            opened << d->objectName();
            d->reject();
        }
    });
    watch.start();
    failNext("%/viewpresale/%");
    prompter.expectMessage(kListNotRead);
    key(Qt::Key_F2);
    failNext("%/salers/%");
    prompter.expectMessage(kListNotRead);
    key(Qt::Key_F5);
    sell("1001");
    closeWithoutIdentifying();
    failNext("%/creditcardissuer/%");
    prompter.expectMessage(kListNotRead);
    f.ePagamento->setFocus();
    f.ePagamento->setCurrentIndex(1);
    key(Qt::Key_Return);
    f.eBandeira->setCurrentIndex(0);
    key(Qt::Key_Return);
    key(Qt::Key_Return);  // the amount due, in eValor
    watch.stop();
    EXPECT_TRUE(opened.isEmpty()) << opened.join(' ').toStdString();
    EXPECT_TRUE(f.tbPagamentos->isEmpty());
}

// The card flags not read at the opening are told, and read again when a card is chosen: a
// card payment needs no new sale screen.
TEST_P(BackendFailureTest, CardFlagsNotReadAreToldAndReadAgainForACard) {
    failNext("%/creditcardflag/%");
    prompter.expectMessage(kListNotRead);
    TformPDV& f = open();
    prompter.verify();
    EXPECT_EQ(f.eBandeira->count(), 0);
    sell("1001");
    closeWithoutIdentifying();
    f.ePagamento->setFocus();
    f.ePagamento->setCurrentIndex(1);  // "CARTÃO DE CRÉDITO"
    key(Qt::Key_Return);
    EXPECT_GT(f.eBandeira->count(), 0);
    EXPECT_EQ(QApplication::focusWidget(), f.eBandeira);
}

// The cities of the state left behind are not kept, and the operator knows why the list is empty.
TEST_P(BackendFailureTest, AStatesCitiesNotReadAreTold) {
    TFormClientes d;
    d.GetCity(*d.tbCidades, QStringLiteral("SP"));
    ASSERT_GT(d.eCidade->count(), 0);
    prompter.expectMessage(kListNotRead);
    failNext("%/city/%");
    d.GetCity(*d.tbCidades, QStringLiteral("RJ"));
    EXPECT_EQ(d.eCidade->count(), 0);
}

// A product that could not be looked up is not called missing from the catalogue.
TEST_P(BackendFailureTest, AProductNotReadIsNoProductNotFound) {
    TformPDV& f = open();
    failNext("%/viewdfeproduct/%");
    prompter.expect(PromptKind::Error, "O servidor respondeu com o status HTTP 500 e o produto 1001 não foi consultado.");
    enterIn(f.eCodigo, "1001");
    EXPECT_NE(f.eDisplay->text(), "PRODUTO NÃO LOCALIZADO!");
    EXPECT_FALSE(f.SaleOpen());
    EXPECT_EQ(f.eCodigo->text(), "1001");
}

INSTANTIATE_TEST_SUITE_P(Http500, BackendFailureTest,
                         ::testing::Values(Failure{"Envelope", "application/json",
                                                   R"({"success":false,"code":500,"message":"SQLSTATE[HY000]"})"},
                                           Failure{"Page", "text/html", "<html><body>Internal Server Error</body></html>"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
