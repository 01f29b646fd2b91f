// The customer dialog: the CPF/CNPJ search in both customer lists, a new customer typed in and
// created, an existing one edited.
#include "DialogTest.h"

#include "app/backend/Customer.h"
#include "EditChecks.h"
#include "app/plugin/module/TFormConfig.h"
#include "app/screens/DBGrid.h"
#include "app/screens/TFormClientes.h"
#include "app/screens/TFormPOS.h"
#include "app/screens/TFormPrevenda.h"
#include "platform/ui/TestPrompter.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest/QTest>

namespace {
// Drives the dialog by key events instead of calling its slots, so a test meets the same focus
// changes and input handling as an operator. The two state checks are not opposites: a dialog with
// some of the ten fields enabled and others disabled is neither editable nor locked, so a test
// expecting either one notices a half-switched form.
class CustomerTest : public DialogTest {
protected:
    // Clears first so that the keys make up the whole text. Return starts the search, and callers
    // check the outcome right after this returns. With an empty `typed` only Return is sent.
    void search(TFormClientes& d, const QString& typed) {
        d.eCPFCNPJ->setFocus();
        d.eCPFCNPJ->clear();
        QTest::keyClicks(d.eCPFCNPJ, typed);
        QTest::keyClick(d.eCPFCNPJ, Qt::Key_Return);
    }
    // Selecting everything makes the first key replace the old text. Typed keys pass through the
    // edit's own input handling, which is how "joana d'arc" ends up as "JOANA D'ARC".
    void retype(QLineEdit* e, const QString& text) {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    // isEnabled() is also false when a parent is disabled, so locking a container counts as well.
    // The CPF/CNPJ and ID edits are left out: they do not follow the Editar button's switch in
    // these checks.
    static bool editable(TFormClientes& d) {
        for (QWidget* w : std::initializer_list<QWidget*>{d.eTelefone, d.eNome, d.eEndereco, d.eNumero, d.eComplemento,
                                                          d.eBairro, d.eCEP, d.eEmail, d.eUF, d.eCidade})
            if (!w->isEnabled()) return false;
        return true;
    }
    static bool locked(TFormClientes& d) {
        for (QWidget* w : std::initializer_list<QWidget*>{d.eTelefone, d.eNome, d.eEndereco, d.eNumero, d.eComplemento,
                                                          d.eBairro, d.eCEP, d.eEmail, d.eUF, d.eCidade})
            if (w->isEnabled()) return false;
        return true;
    }
};
}  // namespace

TEST_F(CustomerTest, InvalidNumbersAreRefusedWithoutAsking) {
    TFormClientes d;
    EXPECT_EQ(d.windowTitle(), "Clientes");
    EXPECT_TRUE(locked(d));
    EXPECT_TRUE(d.btEditar->isHidden());
    // In order: 10 digits, 12 digits, 13 digits, a CPF whose last check digit should be 5
    // (111.444.777-35), a CNPJ whose last check digit should be 5 (0001-05), and nothing typed.
    // Lengths and check digits are thus refused separately.
    const char* invalid[] = {"111.444.777-3", "111444777350", "1114447773501", "111.444.777-36",
                             "66.554.433/0001-06", ""};
    execWith(d, [&] {
        EXPECT_EQ(d.focusWidget(), d.eCPFCNPJ);
        // Counted inside the script, so requests made while the dialog opens do not blur the check
        // that a refusal sends none.
        const int before = requestCount();
        for (const char* typed : invalid) {
            ui::TestPrompter prompts;
            prompts.expectMessage(QStringLiteral("CPF/CNPJ INVÁLIDO"));
            search(d, QString::fromUtf8(typed));
            // The refused number stays in place, fully selected, so the next key typed replaces
            // it.
            EXPECT_EQ(d.eCPFCNPJ->selectedText(), d.eCPFCNPJ->text()) << typed;
        }
        EXPECT_EQ(requestCount(), before);
        EXPECT_TRUE(locked(d));
        // The script has to close the dialog itself; execWith fails a test that leaves it open.
        QTest::keyClick(d.eCPFCNPJ, Qt::Key_Escape);
    });
}

// Covers the whole life of a new customer: search, typing, choice of state and city, OK, then the
// write, which the test makes itself through ReadFields and PostCustomer.
TEST_F(CustomerTest, AValidNumberFoundNowhereOpensTheFieldsAndOkCreatesTheCustomer) {
    ui::TestPrompter prompts;
    TFormClientes d;
    TCustomer& c = d.Customer();
    const int result = execWith(d, [&] {
        search(d, QStringLiteral("529.982.247-25"));
        EXPECT_EQ(d.eCPFCNPJ->text(), "52998224725");
        EXPECT_TRUE(NewCustomer);
        EXPECT_TRUE(editable(d));
        EXPECT_TRUE(d.btEditar->isHidden());
        EXPECT_EQ(d.focusWidget(), d.eTelefone);

        QTest::keyClicks(d.eTelefone, "(41) 99999-0000");
        retype(d.eNome, QStringLiteral("joana d'arc"));
        EXPECT_EQ(d.eNome->text(), "JOANA D'ARC");
        retype(d.eEndereco, QStringLiteral("rua xv"));
        retype(d.eCEP, QStringLiteral("80020-000"));

        // No city chosen yet: the record keeps its city, code and state.
        c.City = QStringLiteral("ANTES");
        // Values that no field of the form holds: if ReadFields copied the empty city choice into
        // the record, the three checks below would see them overwritten.
        c.CityCode = 1;
        c.State = QStringLiteral("ZZ");
        d.ReadFields(c);
        EXPECT_EQ(c.City, "ANTES");
        EXPECT_EQ(c.CityCode, 1);
        EXPECT_EQ(c.State, "ZZ");

        d.eUF->setFocus();
        QTest::keyClicks(d.eUF, "PR");
        EXPECT_EQ(d.eUF->currentText(), "PR");
        QTest::keyClick(d.eUF, Qt::Key_Tab);  // leaving the state loads its cities
        EXPECT_EQ(d.eCidade->count(), 3);
        // No city is preselected after a load, so one can only enter the record by being chosen.
        EXPECT_EQ(d.eCidade->currentIndex(), -1);
        d.eCidade->setFocus();
        QTest::keyClicks(d.eCidade, "CUR");
        EXPECT_EQ(d.eCidade->currentText(), "CURITIBA");
        QTest::mouseClick(d.btOK, Qt::LeftButton);
    });
    ASSERT_EQ(result, QDialog::Accepted);

    // What the sale screen does with a new customer on OK.
    ASSERT_TRUE(NewCustomer);
    // The same call that kept the marker values above now replaces all three, because a city is
    // chosen: code 1 becomes 4106902 and "ZZ" becomes "PR".
    d.ReadFields(c);
    EXPECT_EQ(c.City, "CURITIBA");
    EXPECT_EQ(c.CityCode, 4106902);
    EXPECT_EQ(c.State, "PR");
    ASSERT_TRUE(d.PostCustomer(c));
    const auto rows = query("SELECT * FROM customernfce WHERE cpfcnpj = '52998224725'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["name"], "JOANA D'ARC");
    // Punctuation is dropped on the way to the table: "(41) 99999-0000" is stored as 41999990000
    // and "80020-000" as 80020000.
    EXPECT_EQ(rows[0]["phone"], "41999990000");
    EXPECT_EQ(rows[0]["street"], "RUA XV");
    EXPECT_EQ(rows[0]["zipCode"], "80020000");
    EXPECT_EQ(rows[0]["city"], "CURITIBA");
    EXPECT_EQ(rows[0]["cityCode"], 4106902);
    EXPECT_EQ(rows[0]["state"], "PR");
    // Wants exactly one POST in the log, which also shows that clicking OK sent none by itself. It
    // has to run before the repeated PostCustomer below, which could log a second one.
    const std::string body = customerCreationBody();
    EXPECT_NE(body.find("\"cPFCNPJ\":\"52998224725\""), std::string::npos) << body;
    // Creating it again is refused by the backend, and reported as a failure.
    EXPECT_FALSE(d.PostCustomer(c));
}

TEST_F(CustomerTest, ACustomerOnlyInTheLegacyListFillsTheFieldsWithoutId) {
    TFormClientes d;
    execWith(d, [&] {
        search(d, QStringLiteral("333.666.999-57"));
        // Found, yet still new: the customer is missing from the NFC-e list, so OK must lead to a
        // creation there. That is also why the ID edit stays empty.
        EXPECT_TRUE(NewCustomer);
        EXPECT_EQ(d.eID->text(), "");
        EXPECT_EQ(d.eCPFCNPJ->text(), "33366699957");
        EXPECT_EQ(d.eNome->text(), "ANTÔNIO CARLOS LIMA");
        EXPECT_EQ(d.eCEP->text(), "04101-000");
        EXPECT_EQ(d.eUF->currentText(), "SP");
        EXPECT_EQ(d.eCidade->currentText(), "SÃO PAULO");
        EXPECT_FALSE(d.btEditar->isHidden());
        // Unlike a number found nowhere, a found customer leaves the fields locked and shows the
        // Editar button, so changing the data takes a deliberate click.
        EXPECT_TRUE(locked(d));
        QTest::mouseClick(d.btOK, Qt::LeftButton);
    });
    TCustomer& c = d.Customer();
    d.ReadFields(c);
    // An empty ID edit is read as 0, and the postal code shown as 04101-000 loses its dash in the
    // record.
    EXPECT_EQ(c.ID, 0);
    EXPECT_EQ(c.ZipCode, "04101000");
    ASSERT_TRUE(d.PostCustomer(c));
    EXPECT_EQ(query("SELECT name FROM customernfce WHERE cpfcnpj = '33366699957'").at(0)["name"], "ANTÔNIO CARLOS LIMA");
}

TEST_F(CustomerTest, ACustomerOfTheNfceListFillsTheIdAndCanBeEdited) {
    ui::TestPrompter prompts;
    TFormClientes d;
    execWith(d, [&] {
        search(d, QStringLiteral("111.444.777-35"));
        // With this flag false the save further down goes out as a PATCH on id 1 instead of a
        // POST.
        EXPECT_FALSE(NewCustomer);
        EXPECT_EQ(d.eID->text(), "1");
        EXPECT_EQ(d.eNome->text(), "MARIA DA SILVA");
        EXPECT_EQ(d.eTelefone->text(), "11987654321");
        EXPECT_EQ(d.eEmail->text(), "maria.silva@example.com");
        EXPECT_EQ(d.eUF->currentText(), "SP");
        EXPECT_EQ(d.eCidade->currentText(), "SÃO PAULO");
        EXPECT_FALSE(d.btEditar->isHidden());
        EXPECT_TRUE(locked(d));

        // One button does both steps: the first click unlocks the fields and turns its text to
        // Salvar, the second saves, locks them and turns it back to Editar.
        QTest::mouseClick(d.btEditar, Qt::LeftButton);
        EXPECT_EQ(d.btEditar->text(), "Salvar");
        EXPECT_TRUE(editable(d));
        EXPECT_EQ(d.focusWidget(), d.eTelefone);

        // Leaving the state with a city of that state loads nothing; another state reloads.
        const int before = requestCount();
        d.eUF->setFocus();
        QTest::keyClick(d.eUF, Qt::Key_Tab);
        EXPECT_EQ(requestCount(), before);
        d.eUF->setFocus();
        QTest::keyClicks(d.eUF, "RJ");
        QTest::keyClick(d.eUF, Qt::Key_Tab);
        EXPECT_EQ(d.eCidade->count(), 2);
        // The city of the former state must not survive the change, or the record would pair SÃO
        // PAULO with RJ.
        EXPECT_EQ(d.eCidade->currentIndex(), -1);
        d.eCidade->setFocus();
        QTest::keyClicks(d.eCidade, "NIT");

        retype(d.eTelefone, QStringLiteral("(21) 91234-5678"));
        // Registered before the click, because the message comes up while the click is being
        // handled.
        prompts.expectMessage(QStringLiteral("CADASTRADO ALTERADO COM SUCESSO!"));
        QTest::mouseClick(d.btEditar, Qt::LeftButton);
        EXPECT_EQ(d.btEditar->text(), "Editar");
        EXPECT_TRUE(locked(d));
        QTest::mouseClick(d.btOK, Qt::LeftButton);
    });
    const auto row = query("SELECT * FROM customernfce WHERE id = 1").at(0);
    EXPECT_EQ(row["phone"], "21912345678");
    EXPECT_EQ(row["city"], "NITERÓI");
    EXPECT_EQ(row["cityCode"], 3303302);
    EXPECT_EQ(row["state"], "RJ");
    EXPECT_EQ(row["cpfcnpj"], "11144477735");
    const auto patch = query("SELECT route, body FROM request_log WHERE verb = 'PATCH'");
    ASSERT_EQ(patch.size(), 1u);
    EXPECT_EQ(patch[0]["route"], "/system/1008/lojademo/customernfce/1");
    const std::string body = patch[0]["body"];
    // The id travels in the route only, and the CPF/CNPJ is not sent at all, so an edit cannot
    // change the number that identifies the customer.
    EXPECT_EQ(body.find("cPFCNPJ"), std::string::npos) << body;
    EXPECT_EQ(body.find("\"iD\""), std::string::npos) << body;
    EXPECT_NE(body.find("\"message\":\"Editando Cliente\""), std::string::npos) << body;
}

// A search that could not be read is no customer found nowhere: nothing opens for a new one,
// and the customer shown before is not left beside the new number.
TEST_F(CustomerTest, ASearchBeyondTheReplyLimitOpensNothing) {
    TFormClientes d;
    execWith(d, [&] {
        search(d, QStringLiteral("111.444.777-35"));
        // A failed ASSERT returns from the script only, not from the test; execWith then finds the
        // dialog open and rejects it, so exec() still ends.
        ASSERT_EQ(d.eNome->text(), "MARIA DA SILVA");
        ui::TestPrompter prompts;
        prompts.expectMessage(kBeyondTheLimit);
        // Planted after the first search, so that one is answered normally and leaves data on the
        // form that the failed search has to clear.
        replyBeyondTheLimit("%customer%");
        search(d, QStringLiteral("529.982.247-25"));
        // The number keeps its punctuation here, whereas a search that was answered leaves bare
        // digits (52998224725 in the creation test).
        EXPECT_EQ(d.eCPFCNPJ->text(), "529.982.247-25");
        EXPECT_EQ(d.eCPFCNPJ->selectedText(), d.eCPFCNPJ->text());
        EXPECT_EQ(d.eNome->text(), "");
        EXPECT_EQ(d.eID->text(), "");
        EXPECT_EQ(d.eCidade->count(), 0);
        EXPECT_TRUE(locked(d));
        EXPECT_TRUE(d.btEditar->isHidden());
        QTest::keyClick(d.eCPFCNPJ, Qt::Key_Escape);
    });
}

// The cities of another state are not offered for the state shown.
TEST_F(CustomerTest, ACityListBeyondTheReplyLimitIsEmptiedNotKept) {
    TFormClientes d;
    ui::TestPrompter prompts;
    // A successful load comes first: the list must hold cities of SP for the failed load of RJ to
    // have something to empty.
    d.GetCity(*d.tbCidades, QStringLiteral("SP"));
    ASSERT_GT(d.eCidade->count(), 0);
    prompts.expectMessage(kBeyondTheLimit);
    replyBeyondTheLimit("%/city/%");
    d.GetCity(*d.tbCidades, QStringLiteral("RJ"));
    EXPECT_EQ(d.eCidade->count(), 0);
    // The table is checked beside the combo box, since rows left in it would still be cities of
    // the former state.
    EXPECT_EQ(d.tbCidades->recordCount(), 0);
}

TEST_F(CustomerTest, AFailedUpdateShowsNothing) {
    ui::TestPrompter prompts;  // no box expected
    TFormClientes d;
    execWith(d, [&] {
        search(d, QStringLiteral("22255588846"));
        QTest::mouseClick(d.btEditar, Qt::LeftButton);
        // Inserted between the two clicks and limited to PATCH, so it meets the save and leaves
        // the search before it alone.
        query("INSERT INTO backend_fault (route, verb, status, body, remaining) VALUES ('%customernfce%', 'PATCH', 500, "
              "'{}', 1)");
        QTest::mouseClick(d.btEditar, Qt::LeftButton);
        // The button returns to Editar after a refused save just as after an accepted one.
        EXPECT_EQ(d.btEditar->text(), "Editar");
        QTest::mouseClick(d.btCancelar, Qt::LeftButton);
    });
}

TEST_F(CustomerTest, ReadingACustomerOfTheNfceListKeepsAZipCodeThatIsNoPositiveNumber) {
    TFormClientes d;
    TCustomer c;
    d.GetCustomer(c, QStringLiteral("11144477735"));
    EXPECT_EQ(c.ID, 1);
    EXPECT_EQ(c.CityCode, 3550308);
    // The leading zero survives, so the code is kept as text even though its value is a positive
    // number.
    EXPECT_EQ(c.ZipCode, "01304000");

    query("UPDATE customernfce SET zipCode = '' WHERE id = 2");
    TCustomer other;
    // Set before the read: an empty code in the row must leave these digits alone, while ID and
    // name are still filled in.
    other.ZipCode = QStringLiteral("99999999");
    d.GetCustomer(other, QStringLiteral("22255588846"));
    EXPECT_EQ(other.ID, 2);
    EXPECT_EQ(other.Name, "JOSÉ PEREIRA");
    EXPECT_EQ(other.ZipCode, "99999999");
}

TEST_F(CustomerTest, TheDefaultPageIsBuiltAndNeverShown) {
    TFormClientes d;
    ASSERT_EQ(d.PageControl1->count(), 2);
    EXPECT_EQ(d.PageControl1->tabText(1), "Default");
    EXPECT_EQ(d.PageControl1->widget(1), d.tsDefault);
    EXPECT_FALSE(d.PageControl1->isTabVisible(1));
    EXPECT_EQ(d.rbID->text(), "ID");
    EXPECT_EQ(d.rbCPF->text(), "CPF");
    EXPECT_EQ(d.rbNome->text(), "NOME");
    EXPECT_EQ(d.btLocalizar->text(), "Localizar");
    for (QWidget* w : std::initializer_list<QWidget*>{d.eLocalizar, d.rbID, d.btLocalizar, d.gdClientes})
        EXPECT_TRUE(d.tsDefault->isAncestorOf(w)) << w->objectName().toStdString();
    execWith(d, [&] {
        EXPECT_EQ(d.PageControl1->currentIndex(), 0);
        EXPECT_FALSE(d.tsDefault->isVisible());
        // It searches nothing.
        const int before = requestCount();
        // click() reaches the button although its page is not shown; a mouse event needs a visible
        // target.
        d.btLocalizar->click();
        EXPECT_EQ(requestCount(), before);
        d.reject();
    });
}

// The dialogs need not be shown, because the check sends each edit its focus event directly.
TEST_F(CustomerTest, EveryEditOfTheDialogsSelectsItsTextOnTheFocus) {
    TFormClientes clientes;
    expectEveryEditSelectsItsText(clientes);
    TFormPOS pos;
    expectEveryEditSelectsItsText(pos);
    TFormPrevenda prevenda;
    expectEveryEditSelectsItsText(prevenda);
    TFormConfig config;
    expectEveryEditSelectsItsText(config);
}
