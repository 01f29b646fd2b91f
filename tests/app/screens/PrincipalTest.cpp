/*
 * Drives the NFC-e list window against a sandbox backend running in the same process, and checks
 * both what the widgets and the in-memory table show and what the sandbox's database recorded. The
 * fixture writes an ini that points the module at the sandbox, sets the clock, then builds the
 * form and loads its lists. Tests replace global hooks for opening, printing and dialogs, which
 * TearDown puts back. Expected prompts are queued before the action that raises them. Derived
 * fixtures change the seed, the clock or the reply limits before the common SetUp reads them.
 */
#include "EditChecks.h"
#include "app/backend/BackendSettings.h"
#include "app/plugin/module/ModuleState.h"
#include "app/screens/DBGrid.h"
#include "app/screens/ScreenLinks.h"
#include "app/screens/TFormPrincipal.h"
#include "app/screens/TformPDV.h"
#include "platform/DateTime.h"
#include "platform/Paths.h"
#include "platform/memtable/MemTable.h"
#include "platform/memtable/MemTableModel.h"
#include "platform/ui/QtPrompter.h"
#include "platform/ui/TestPrompter.h"
#include "printing/report/Report.h"
#include "printing/report/qt/ReportPreview.h"
#include "printing/report/qt/ReportProgressWindow.h"
#include "sandbox/TestPeer.h"
#include "tests/support/ModalWatcher.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QCalendarWidget>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using ui::PromptKind;

// The status condition with both boxes ticked. Tests compare the whole filter text, so its spacing
// counts. Where another condition precedes it, it stands in brackets, because "and" binds tighter
// than "or".
const QString kAuthorisedOrCancelled = "status='AUTORIZADO' or status='CANCELADO'";

// Global because the opener hooks below are plain functions. It outlives the fixture, so a test
// clears it before use.
QStringList opened;
int openerReplies = 0;
// Takes the file as a viewer would.
void recordOpening(const QString& file, QObject*, process::OpenReply reply) {
    opened << file;
    // Replies before returning, so a test can check the outcome right after the action, without
    // running the event loop.
    reply(process::OpenResult::Opened);
}
// Stands for a machine without a program for the file, which the form answers with its message
// about Acrobat Reader.
void noViewer(const QString&, QObject*, process::OpenReply reply) { reply(process::OpenResult::NoProgram); }
// The module's own opener through xdg-open; counts its replies once they are handled.
void countedOpener(const QString& file, QObject* context, process::OpenReply reply) {
    process::openDocument(file, context, [reply](process::OpenResult r) {
        // The form's own handling comes first: once a test sees the count go up, a message caused
        // by the reply has already been shown.
        reply(r);
        ++openerReplies;
    });
}

// A fixed day: the sandbox seeds "today" and "yesterday" from the same clock.
class PrincipalTest : public testsupport::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // Reads seed and sandboxNow, so a derived fixture has to set them before it calls this
        // SetUp.
        sb = std::make_unique<sandbox::InProcessSandbox>(path("data").toStdString(), seed, sandboxNow);
        // The HA1 of HTTP digest authentication: the MD5, in hex, of user, realm and password
        // joined by colons. The ini carries this hash and not the password.
        const QByteArray ha1 = QCryptographicHash::hash(QByteArray("admin:Korvane:") + sandbox::kDefaultPassword,
                                                        QCryptographicHash::Md5).toHex();
        const QByteArray address = QByteArray::fromStdString(sb->address());
        // The ports come from the running sandbox, so the file cannot be written before it exists.
        // extraIni is appended within the General section, and a fixture can therefore add keys
        // without a section header.
        writeFile("C/Qarvo/Bin/Qarvo.ini", "[General]\r\nHost=" + address + "\r\nHostDFe=" + address +
                                              "\r\nPort=" + QByteArray::number(sb->dfePort()) +
                                              "\r\nNFCePrinter=Caixa1\r\nStoreDefault=LojaDemo\r\nBackendHA1=" + ha1 +
                                              "\r\n" + extraIni);
        // Sends the module's drive C to the temporary directory, where the ini has just been
        // written. It must be set before GetConfig looks for that file.
        qputenv("PDV_DRIVE_C", path("C").toUtf8());
        QDir().mkpath(path("Qarvo/Bin"));
        // Downloads are placed relative to this directory: the PDF in ..\NFCe\PDF, the XML for
        // printing in TempData below it.
        setProcessImageDirForTests(path("Qarvo/Bin"));
        // The module state is shared by the whole process, so what the test before left there must
        // go before GetConfig fills it anew.
        ResetModuleStateForTests();
        setCurrentClock(&clock);
        host.resize(1000, 700);
        host.show();
        form = new TFormPrincipal(&host);
        form->GetConfig();
        form->PopulateIssuer();
        form->GetSalers();
        // Yesterday and today by the test's clock, which takes in the seeded numbers 116 to 120.
        form->eDe->setDate(QDate(2026, 5, 19));
        form->eAte->setDate(QDate(2026, 5, 20));
        form->GetNFCe();
        form->show();
    }
    void TearDown() override {
        // The form goes while the hooks and paths it may use are still in place, and before its
        // parent, a member of the fixture. A null pointer, left by a test that deleted the form
        // itself, does no harm.
        delete form;
        // The hooks are globals: a replacement left in place would reach the tests that run
        // afterwards in this process.
        OpenSaleScreen = saleScreen;
        PrintDANFE = danfe;
        OpenCustomerDialog = customerDialog;
        SelectedIssuer = nullptr;
        TFormPrincipal::OpenDocument = openDocument;
        setProcessImageDirForTests(QString());
        qunsetenv("PDV_DRIVE_C");
    }

    MemTable& table() { return *form->tbNFCe; }
    // Makes the row of the NFC-e number current, as a click in the grid does.
    void selectNumber(int number) {
        for (int row = 0; row < form->gradeModel->rowCount(); ++row)
            if (table().valueAt(row, table().fieldIndex("Numero")).toInt() == number) {
                // Moving the grid's current index moves the table's current row with it, which the
                // assertion confirms. The menu actions then work on that row.
                form->eGrade->setCurrentIndex(form->gradeModel->index(row, 0));
                ASSERT_EQ(table().field("Numero").asInteger(), number);
                return;
            }
        FAIL() << "NFC-e " << number << " not listed";
    }
    // Lists the rows the filter lets through, in the current sort order, so tests use it to check
    // both.
    std::vector<int> listedNumbers() {
        std::vector<int> n;
        for (int row = 0; row < table().recordCount(); ++row)
            n.push_back(table().valueAt(row, table().fieldIndex("Numero")).toInt());
        return n;
    }
    nlohmann::ordered_json record(int number) {
        // COALESCE turns a missing justification into an empty text, because reading a JSON null
        // as a string would throw.
        return sb->db().query("SELECT status, COALESCE(cancelJustify, '') AS j FROM nfce WHERE number = ?", {number})[0];
    }
    QString keyOf(int number) {
        return QString::fromStdString(
            sb->db().query("SELECT key FROM nfce WHERE number = ?", {number})[0]["key"].get<std::string>());
    }
    // The argument is an SQL LIKE pattern, where % matches any text. The log goes back to the
    // start of the sandbox and so includes SetUp's own reads; tests of a reload compare with a
    // count taken before.
    int logCount(const std::string& like) {
        return int(sb->db().query("SELECT id FROM request_log WHERE route LIKE ?", {like}).size());
    }

    // Without a desktop the opener runs the viewer and waits until it is closed. "Abrir" with
    // such a viewer, which stays until bin/closed exists, then leaves bin/ended; it gives up in
    // failure after five seconds.
    void openWithWaitingViewer() {
        selectNumber(118);
        TFormPrincipal::OpenDocument = countedOpener;
        openerReplies = 0;
        // The script exits with 9 when its argument is no existing file. It sets a PATH of its own
        // because the one it inherits holds only bin, where sleep would not be found. A hundred
        // rounds of 0.05 seconds make the five seconds after which it gives up with 3.
        writeFile("bin/xdg-open", "#!/bin/sh\n[ -f \"$1\" ] || exit 9\nPATH=/usr/bin:/bin\nd=${0%/*}; i=0\n"
                                  "until [ -f \"$d/closed\" ]; do [ $i -lt 100 ] || exit 3; sleep 0.05; i=$((i+1)); done\n"
                                  ": > \"$d/ended\"\n");
        QFile(path("bin/xdg-open")).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QByteArray searchPath = qgetenv("PATH");
        // Only bin is on the PATH while the action runs, so the machine's own xdg-open cannot be
        // started in place of the script.
        qputenv("PATH", path("bin").toUtf8());
        form->Abrir1->trigger();
        qputenv("PATH", searchPath);
    }

    // What a fixture of its own may change before SetUp.
    sandbox::InProcessSandbox::Seed seed = sandbox::InProcessSandbox::Seed::Demo;
    // The same moment as the clock below. The sandbox dates its seed by this text and the form
    // asks the clock, so a fixture that changes one must change the other.
    std::string sandboxNow = "2026-05-20T09:30:00";
    QByteArray extraIni;
    FakeClock clock{EncodeDateTime(2026, 5, 20, 9, 30, 0, 0)};
    std::unique_ptr<sandbox::InProcessSandbox> sb;
    // These four initialisers run when the fixture is constructed, before a test can replace the
    // hooks, and so keep the values TearDown restores.
    const SaleScreenOpener saleScreen = OpenSaleScreen;
    const CustomerDialogOpener customerDialog = OpenCustomerDialog;
    const DanfePrinter danfe = PrintDANFE;
    decltype(TFormPrincipal::OpenDocument) const openDocument = TFormPrincipal::OpenDocument;
    ui::TestPrompter prompter;
    QWidget host;
    // Deleted by TearDown although host is its parent. A test that deletes the form earlier has to
    // set this to null, or it would be deleted twice.
    TFormPrincipal* form = nullptr;
};

// GetNFCe alone sets no filter, so the denied 116 is listed at first. Neither box stands for
// denied ones, and from the first filter on, 116 is gone even with both boxes ticked.
TEST_F(PrincipalTest, ListsTheRangeWithTotalsByStatusUntilAFilterHidesTheDenied) {
    EXPECT_EQ(listedNumbers(), (std::vector<int>{116, 117, 118, 119, 120}));  // by record id
    // Status is 1 for authorised, 2 for cancelled and 3 for denied. The bound on the number leaves
    // out what the seed holds from before the two days listed.
    auto sum = [&](int status) {
        return sb->db().query("SELECT SUM(value) AS s FROM nfce WHERE status = ? AND number >= 116", {status})[0]["s"]
            .get<double>();
    };
    // Brazilian notation with two decimals: 1234.5 becomes "R$ 1.234,50".
    auto money = [](double v) {
        return "R$ " + QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', 2);
    };
    EXPECT_EQ(form->lAut->text(), money(sum(1)));
    EXPECT_EQ(form->lCan->text(), money(sum(2)));
    EXPECT_EQ(form->lDen->text(), money(sum(3)));
    EXPECT_TRUE(form->lDen->text().startsWith("R$ ")) << form->lDen->text().toStdString();

    selectNumber(116);
    EXPECT_EQ(table().field("Status").asString(), "DENEGADO");
    const QModelIndex valor = form->gradeModel->index(form->eGrade->currentIndex().row(), 5);
    // The cell shows the amount without the currency, so mid(3) drops "R$ ". As 116 is the only
    // denied one listed, its value equals the total of its status.
    EXPECT_EQ(form->gradeModel->data(valor).toString(), money(sum(3)).mid(3));

    form->eCanceladas->click();  // a click on a box applies the filter
    EXPECT_EQ(table().filter(), "status='AUTORIZADO'");
    EXPECT_EQ(listedNumbers(), (std::vector<int>{117, 118, 120}));
    form->eCanceladas->click();
    EXPECT_EQ(listedNumbers(), (std::vector<int>{117, 118, 119, 120}));

    // "Consultar" reloads with the filter still applied and counts the rows.
    form->eDe->setDate(QDate(2026, 5, 20));
    form->btConsultar->click();
    // 117 was issued on the 19th and falls out of the new range.
    EXPECT_EQ(listedNumbers(), (std::vector<int>{118, 119, 120}));
    EXPECT_EQ(form->eQtd->text(), "3");
    EXPECT_EQ(form->lDen->text(), "R$ 0,00");
}

TEST_F(PrincipalTest, FilterTexts) {
    struct Case {
        QString saler, cpf;
        bool aut, can;
        QString filter;
        std::vector<int> rows;
    } cases[] = {
        {"TODOS", "", true, true, kAuthorisedOrCancelled, {117, 118, 119, 120}},
        {"ANA", "", true, true, "vendedor='ANA' and (" + kAuthorisedOrCancelled + ")", {}},
        {"TODOS", "", true, false, "status='AUTORIZADO'", {117, 118, 120}},
        {"TODOS", "", false, true, "status='CANCELADO'", {119}},
        {"TODOS", "", false, false, "status='CANCELADO'", {119}},
        {"TODOS", "1' or '1'='1", true, true, "cpf='1'' or ''1''=''1' and (" + kAuthorisedOrCancelled + ")", {}},
    };
    // Who sold what in the seed.
    std::vector<int> byAna;
    // The expected rows are taken from the seed and not written down. Status 1 and 2 mirror the
    // two ticked boxes, and the order by id is that of the list.
    for (const auto& r : sb->db().query(
             "SELECT n.number FROM nfce n JOIN saler s ON s.id = n.saler WHERE s.name = 'ANA' AND n.status IN (1, 2) "
             "AND n.number >= 116 ORDER BY n.id"))
        byAna.push_back(int(r["number"].get<long long>()));
    // Relies on ANA's case being the second of the table above; a case inserted before it would
    // get her rows.
    cases[1].rows = byAna;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        form->eVendedor->setCurrentText(c.saler);
        form->lCliente->setText(c.cpf);
        form->eAutorizadas->setChecked(c.aut);
        form->eCanceladas->setChecked(c.can);
        form->ApplyFilter();
        EXPECT_EQ(table().filter(), c.filter);
        EXPECT_TRUE(table().filtered());
        EXPECT_EQ(listedNumbers(), c.rows);
    }
    // Enter in the customer edit applies it too.
    form->eVendedor->setCurrentText("TODOS");
    // The CPF of a customer who does have a listed NFC-e, so that at least one row passes the
    // filter and the field read below belongs to a real row.
    const QString cpf = QString::fromStdString(
        sb->db().query("SELECT c.cpfcnpj FROM nfce n JOIN customernfce c ON c.id = n.client WHERE n.number = 118")[0]
                      ["cpfcnpj"].get<std::string>());
    form->lCliente->setText(cpf);
    QTest::keyClick(form->lCliente, Qt::Key_Return);
    EXPECT_EQ(table().filter(), "cpf='" + cpf + "' and (" + kAuthorisedOrCancelled + ")");
    EXPECT_EQ(table().field("CPF").asString(), cpf);

    // Choosing a salesperson, and Enter in the list, apply it as well.
    form->lCliente->clear();
    form->eVendedor->setFocus();
    // Starts from the first entry, so the Down key lands on a real salesperson. The choice must
    // come from a key, since a combo box reports a user's choice differently from an index set by
    // code.
    form->eVendedor->setCurrentIndex(0);
    QTest::keyClick(form->eVendedor, Qt::Key_Down);  // the next salesperson, chosen from the keyboard
    const QString chosen = form->eVendedor->currentText();
    ASSERT_NE(chosen, "TODOS");
    EXPECT_EQ(table().filter(), "vendedor='" + chosen + "' and (" + kAuthorisedOrCancelled + ")");
    // setChecked emits no clicked signal, so it takes the Return below to apply the change.
    form->eAutorizadas->setChecked(false);
    QTest::keyClick(form->eVendedor, Qt::Key_Return);
    EXPECT_EQ(table().filter(), "vendedor='" + chosen + "' and status='CANCELADO'");
}

TEST_F(PrincipalTest, CancelAsksUntilFifteenCharactersAndRecordsStat135) {
    selectNumber(118);
    // "cliente desist" is one character short and is refused; with the "e" added it has fifteen,
    // the shortest reason accepted.
    const QString fourteen = "cliente desist";
    prompter.expectInput("Justificativa", fourteen)
        .expectWith(PromptKind::Input, "Justificativa",
                    [&](const ui::Prompt& p) {
                        EXPECT_EQ(p.caption, "Cancelamento de NFC-e");
                        EXPECT_EQ(p.value, fourteen);  // the box keeps what was typed
                        EXPECT_TRUE(p.typeOn);           // and goes on from it
                        return ui::Reply{ui::Answer::Ok, fourteen + "e"};
                    })
        .expectMessage("Código: 135 - Evento registrado e vinculado a NF-e");
    form->Cancelar1->trigger();
    const auto r = record(118);
    EXPECT_EQ(r["status"].get<long long>(), 2);
    // The reason is stored in capitals, and the job sent to the service carries the same capitals.
    EXPECT_EQ(r["j"].get<std::string>(), "CLIENTE DESISTE");
    const auto job = sb->db().query("SELECT body FROM request_log WHERE server = 'dfe' AND body LIKE '%Cancel%'");
    // One job although the box was answered twice: the short reason never reached the service.
    ASSERT_EQ(job.size(), 1u);
    const std::string jobBody = job[0]["body"].get<std::string>();
    EXPECT_NE(jobBody.find("CLIENTE DESISTE"), std::string::npos);
    EXPECT_NE(jobBody.find(keyOf(118).toStdString()), std::string::npos) << jobBody;
    const std::string protocol =
        sb->db().query("SELECT protocol FROM nfce WHERE number = 118")[0]["protocol"].get<std::string>();
    ASSERT_FALSE(protocol.empty());
    // The service needs the protocol of the authorisation as well as the key, so the form must
    // take both from the selected row.
    EXPECT_NE(jobBody.find(protocol), std::string::npos) << jobBody;
    EXPECT_NE(jobBody.find("lojademo"), std::string::npos) << jobBody;
    const auto patch = sb->db().query("SELECT route, body FROM request_log WHERE verb = 'PATCH'");
    ASSERT_EQ(patch.size(), 1u);
    const QString body = QString::fromStdString(patch[0]["body"].get<std::string>());
    // The record is updated by a single PATCH that carries the new status and the reason, and no
    // other column.
    EXPECT_TRUE(body.contains(R"("data":[{"status":2,"cancelJustify":"CLIENTE DESISTE"}])")) << body.toStdString();
    EXPECT_TRUE(body.contains(R"("message":"Tentando Atualizar")"));
    // The list was reloaded.
    selectNumber(118);
    EXPECT_EQ(table().field("Status").asString(), "CANCELADO");
}

// The operator's way through the real input box: the reason asked again goes on from what was
// typed, with the cursor after it and nothing selected, so the next keys add to it.
TEST_F(PrincipalTest, TheReasonAskedAgainIsTypedOn) {
    selectNumber(118);
    // Input prompts go to the real Qt box, which the watchers below can type into. The others are
    // only recorded and get a default reply, so no message box waits for a click.
    struct InputsByQt : ui::Prompter {
        ui::QtPrompter qt;
        QStringList messages;
        ui::Reply ask(const ui::Prompt& p) override {
            if (p.kind == PromptKind::Input) return qt.ask(p);
            messages << p.text;
            return {};
        }
    } boxes;
    ui::setPrompter(&boxes);
    // The watcher of the second box is registered inside the first one's, before the Return that
    // closes the first box and brings the second. Registered any later, nobody would be there to
    // answer it.
    testsupport::onNextModal<QInputDialog>([](QInputDialog& first) {
        testsupport::onNextModalWidget([](QWidget* w) {
            auto* again = qobject_cast<QInputDialog*>(w);
            // Returns false for a window that is no input box, so the watcher goes on waiting for
            // the right one.
            if (!again) return false;
            auto* edit = again->findChild<QLineEdit*>();
            EXPECT_EQ(edit->text(), "curto");
            EXPECT_FALSE(edit->hasSelectedText());
            EXPECT_EQ(edit->cursorPosition(), 5);
            // The keys are added at the cursor. "curto" with its five characters was too short;
            // "curto demais para valer" has twenty-three.
            QTest::keyClicks(edit, " demais para valer");
            QTest::keyClick(edit, Qt::Key_Return);
            return true;
        });
        QTest::keyClicks(first.findChild<QLineEdit*>(), "curto");
        QTest::keyClick(first.findChild<QLineEdit*>(), Qt::Key_Return);
    });
    form->Cancelar1->trigger();
    // The fixture's prompter goes back before boxes, a local object, ceases to exist.
    ui::setPrompter(&prompter);
    EXPECT_EQ(boxes.messages, QStringList{"Código: 135 - Evento registrado e vinculado a NF-e"});
    EXPECT_EQ(record(118)["j"].get<std::string>(), "CURTO DEMAIS PARA VALER");
}

TEST_F(PrincipalTest, AnotherStatLeavesTheRecordAndShowsCodeAndMotive) {
    // Changes the protocol in the backend's record only. The list must be loaded again for the
    // form to send it, and the service, which still has the one it issued, answers with 222.
    sb->db().exec("UPDATE nfce SET protocol = '135269999999999' WHERE number = 120");
    form->GetNFCe();
    selectNumber(120);
    prompter.expectInput("Justificativa", "Erro na digitação do valor")
        .expectMessage("Código: 222 - Rejeição: Protocolo de Autorização de Uso difere do cadastrado");
    form->Cancelar1->trigger();
    // Only 135 counts as done; after any other code, as here, the record keeps its status and gets
    // no reason.
    EXPECT_EQ(record(120)["status"].get<long long>(), 1);
    EXPECT_EQ(record(120)["j"].get<std::string>(), "");
    EXPECT_EQ(logCount("/system/1008/%"), 0);

    // Cancel in the box stops; a row that is not authorised is left alone.
    selectNumber(120);
    prompter.expectInputCancelled("Justificativa");
    form->Cancelar1->trigger();
    selectNumber(119);
    form->Cancelar1->trigger();
    // Still only the job that was rejected: neither the box that was cancelled nor the row that is
    // already cancelled caused another.
    EXPECT_EQ(sb->db().query("SELECT id FROM request_log WHERE server = 'dfe'").size(), 1u);
}

TEST_F(PrincipalTest, SendMailOnlyForAuthorised) {
    // 119 is cancelled: it is refused before an address is asked for, so no input is expected
    // here.
    selectNumber(119);
    prompter.expectMessage("NFC-e Cancelada, não pode ser enviada.");
    form->Enviar1->trigger();

    selectNumber(118);
    prompter.expectWith(PromptKind::Input, "e-Mail", [](const ui::Prompt& p) {
        EXPECT_EQ(p.caption, "Enviar NFC-e por e-mail");
        EXPECT_EQ(p.value, "");
        return ui::Reply{ui::Answer::Ok, "maria.silva@example.com"};
    });
    prompter.expectMessage("E-mail enviado para maria.silva@example.com");
    form->Enviar1->trigger();
    const auto sent = sb->db().query("SELECT key, address, month, year, enterprise FROM outbox");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(QString::fromStdString(sent[0]["key"].get<std::string>()), keyOf(118));
    // Month and year tell the service in which folder the document lies; they go along with the
    // key and the store's name.
    EXPECT_EQ(sent[0]["month"].get<long long>(), 5);
    EXPECT_EQ(sent[0]["year"].get<long long>(), 2026);
    EXPECT_EQ(sent[0]["enterprise"].get<std::string>(), "lojademo");

    prompter.expectInputCancelled("e-Mail");
    form->Enviar1->trigger();
    // Cancelling the box sends nothing, so the outbox still holds just the first mail.
    EXPECT_EQ(sb->db().query("SELECT key FROM outbox").size(), 1u);
}

TEST_F(PrincipalTest, OpenDownloadsThePdfOfTheHeadersIssuer) {
    selectNumber(119);  // any status
    const QString key = keyOf(119);
    const QByteArray pdf = "%PDF-1.4 demo";
    // The service looks documents up by the issuer's CNPJ, then by year and month, then by key. A
    // known body is put there to be compared with the file that arrives.
    writeFile("data/dfe/pdf/12345678000195/NFCe/202605/" + key + "-nfe.pdf", pdf);
    opened.clear();
    TFormPrincipal::OpenDocument = recordOpening;
    form->Abrir1->trigger();
    const QString file = QDir::cleanPath(path("Qarvo/NFCe/PDF/") + key + ".pdf");
    ASSERT_EQ(opened.size(), 1);
    // Both paths are cleaned because the form's own goes from Bin through "..".
    EXPECT_EQ(QDir::cleanPath(opened[0]), file);
    EXPECT_EQ(readFile("Qarvo/NFCe/PDF/" + key + ".pdf"), pdf);

    TFormPrincipal::OpenDocument = noViewer;
    prompter.expectMessage("O Acrobat Reader não foi instalado");
    // Return in the grid takes the same way as the menu's "Abrir".
    QTest::keyClick(form->eGrade, Qt::Key_Return);

    // The other issuer of the header: its folder has no such document.
    form->eEmitente->setCurrentIndex(1);
    prompter.expect(PromptKind::Error, "");
    form->Abrir1->trigger();
    // The CNPJ in the route is that of the issuer chosen in the header, not one read from the
    // NFC-e's row.
    EXPECT_EQ(sb->db()
                  .query("SELECT id FROM request_log WHERE server = 'dfe' AND route LIKE '%/pdf/12345678000276/%'")
                  .size(),
              1u);
}

TEST_F(PrincipalTest, OpenOnTheDemoStoreGetsTheDanfeTheServiceDrew) {
    selectNumber(118);  // authorised, with the PDF the sandbox drew when it seeded the store
    const QString key = keyOf(118);
    opened.clear();
    TFormPrincipal::OpenDocument = recordOpening;
    form->Abrir1->trigger();
    ASSERT_EQ(opened.size(), 1);
    const QByteArray pdf = readFile("Qarvo/NFCe/PDF/" + key + ".pdf");
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    QFile served(path("data/dfe/pdf/12345678000195/NFCe/202605/" + key + "-nfe.pdf"));
    ASSERT_TRUE(served.open(QIODevice::ReadOnly));
    // The copy must be the same byte for byte, which a check of the heading alone would not show.
    EXPECT_EQ(pdf, served.readAll());
}

// The real opener's way: xdg-open's exit status tells whether a program took the file.
TEST_F(PrincipalTest, OpenReadsTheOpenersExitStatus) {
    selectNumber(118);
    const QString key = keyOf(118);
    // The message names the file as the module writes it, in Windows form and with "..", not where
    // it lies on this machine.
    const QString file = processImageDir() + "..\\NFCe\\PDF\\" + key + ".pdf";
    TFormPrincipal::OpenDocument = countedOpener;  // the module's own, through xdg-open
    openerReplies = 0;
    const QByteArray searchPath = qgetenv("PATH");
    struct Case { const char* opener; const char* message; };  // opener: a script's body, or none on the PATH
    // An exit status of 0 is silent. With 3, 4 or no opener at all, the operator reads that no
    // reader is installed. A status of 2 means that the file was not found, and the message names
    // it.
    const Case cases[] = {
        {"exit 0", nullptr},
        {"echo 'xdg-open: no method available for opening' >&2; exit 3", "O Acrobat Reader não foi instalado"},
        {"exit 4", "O Acrobat Reader não foi instalado"},
        {"exit 2", "file"},
        {nullptr, "O Acrobat Reader não foi instalado"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opener ? c.opener : "no opener");
        // A new directory for each case, so the script of the case before cannot be found. In the
        // last case the directory stays empty and nothing called xdg-open is on the PATH.
        const QString bin = path("bin" + QString::number(++n));
        QDir().mkpath(bin);
        if (c.opener) {
            writeFile("bin" + QString::number(n) + "/xdg-open",
                      QByteArray("#!/bin/sh\n[ -f \"$1\" ] || exit 9\n") + c.opener + "\n");
            QFile(bin + "/xdg-open").setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        qputenv("PATH", bin.toUtf8());
        // "file" stands for the message with the path, which is known only at run time because the
        // key comes from the seed.
        if (c.message && QByteArray(c.message) == "file")
            prompter.expectMessage("O arquivo não foi localizado!\r" + file);
        else if (c.message)
            prompter.expectMessage(c.message);
        form->Abrir1->trigger();
        qputenv("PATH", searchPath);
        // The reply arrives through the event loop, so the test has to keep it running. As each
        // case adds one reply, the n-th is done when the count is n.
        ASSERT_TRUE(QTest::qWaitFor([n] { return openerReplies == n; }, 20000));
        // Checks the expected message within the case it belongs to, before the next case queues
        // its own.
        prompter.verify();
    }
}

// The window goes on while the viewer shows the file: here the window's own timer closes it.
TEST_F(PrincipalTest, OpenLeavesTheWindowRunningWhileTheViewerShowsTheFile) {
    // The timer can fire only while the window's event loop runs. If the action waited for the
    // viewer, bin/closed would not be written in time and the script would give up.
    QTimer::singleShot(0, form, [this] { writeFile("bin/closed", ""); });
    openWithWaitingViewer();
    EXPECT_EQ(openerReplies, 0);  // told from the event loop, after the action has returned
    EXPECT_TRUE(QTest::qWaitFor([] { return openerReplies == 1; }, 20000));
}

// A viewer still showing the file outlives the window.
TEST_F(PrincipalTest, TheViewerOutlivesTheWindow) {
    openWithWaitingViewer();
    delete form;
    form = nullptr;
    writeFile("bin/closed", "");
    // The script writes bin/ended only when it gets to its own end, so the file proves that
    // deleting the form did not stop the viewer. The test waits for the file and not for a reply,
    // as the opener's context is gone.
    EXPECT_TRUE(QTest::qWaitFor([this] { return QFileInfo::exists(path("bin/ended")); }, 20000));
}

// A body that is no PDF (an error page, a JSON reply) is refused and no file is written.
TEST_F(PrincipalTest, ADownloadThatIsNoPdfIsRefusedAndNotKept) {
    selectNumber(119);
    const QString key = keyOf(119);
    // A long JSON reply under the name of a PDF: what decides is how the body begins, not its name
    // or size.
    writeFile("data/dfe/pdf/12345678000195/NFCe/202605/" + key + "-nfe.pdf",
              "{\"success\":false,\"message\":\"" + QByteArray(200000, 'x') + "\"}");
    opened.clear();
    TFormPrincipal::OpenDocument = recordOpening;
    prompter.expectContaining(PromptKind::Error, "O arquivo recebido não é um PDF e não foi gravado");
    form->Abrir1->trigger();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path("Qarvo/NFCe/PDF/") + key + ".pdf"));
    // Hidden files are listed too, so a partial download left under a temporary name would also be
    // noticed.
    EXPECT_TRUE(QDir(path("Qarvo/NFCe/PDF")).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// An NFC-e issued at 00:30 UTC on the first of May by a machine whose clock is in UTC: its
// record says 1 May, but in São Paulo it was 30 April, and the service filed it under April.
TEST_F(PrincipalTest, TheDocumentsMonthIsTheIssuersAtTheEdgeOfTheDay) {
    // Digits three to six of a key are year and month: 2604 is April 2026, while the date of the
    // record inserted below says the first of May.
    const std::string key = "35260412345678000195650010000001211100000015";
    const QString k = QString::fromStdString(key);
    sb->db().exec("INSERT INTO nfce (number, date, cashier, client, value, key, saler, status, operation, issuer, "
                  "protocol, cancelJustify) VALUES (121, '2026-05-01T00:30:00.000Z', 1, 1, 9.99, ?, 2, 1, 'S', 1, "
                  "'135260000000121', '')", {key});
    sb->db().exec("INSERT INTO dfe_document (key, cnpj, series, number, status, protocol, total, month, enterprise) "
                  "VALUES (?, '12345678000195', 1, 121, 1, '135260000000121', 9.99, '202604', 'lojademo')", {key});
    // Both files exist under 202604 only. Taking the month from the record's date would ask for
    // 202605 and find nothing.
    writeFile("data/dfe/pdf/12345678000195/NFCe/202604/" + k + "-nfe.pdf", "%PDF-1.4 abril");
    writeFile("data/dfe/xml/12345678000195/NFCe/202604/" + k + "-nfe.xml", "<nfeProc/>");
    // The range must begin on the first of May for 121 to be listed: the list goes by the record's
    // date, the download by the key.
    form->eDe->setDate(QDate(2026, 5, 1));
    form->btConsultar->click();
    selectNumber(121);

    opened.clear();
    TFormPrincipal::OpenDocument = recordOpening;
    form->Abrir1->trigger();
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(readFile("Qarvo/NFCe/PDF/" + k + ".pdf"), "%PDF-1.4 abril");

    // Static, because a lambda used as this hook captures nothing. It is set to zero apart from
    // its declaration, since a static is initialised only once per process.
    static int printed;
    printed = 0;
    PrintDANFE = [](const QString&, const QString&, const QString&) { ++printed; };
    form->Imprimir1->trigger();
    EXPECT_EQ(printed, 1);
    EXPECT_EQ(readFile("Qarvo/Bin/TempData/nfce.xml"), "<nfeProc/>");

    prompter.expectInput("e-Mail", "maria.silva@example.com").expectMessage("E-mail enviado para maria.silva@example.com");
    form->Enviar1->trigger();
    const auto sent = sb->db().query("SELECT month, year FROM outbox");
    ASSERT_EQ(sent.size(), 1u);
    // The mail has to name April as well, or the service would look for the attachment in the
    // wrong folder.
    EXPECT_EQ(sent[0]["month"].get<long long>(), 4);
    EXPECT_EQ(sent[0]["year"].get<long long>(), 2026);
}

TEST_F(PrincipalTest, PrintDownloadsTheXmlForAuthorisedOnly) {
    static QStringList printed;
    printed.clear();
    PrintDANFE = [](const QString& xml, const QString& printer, const QString& tenant) {
        printed << xml << printer << tenant;
    };
    selectNumber(119);
    // Unlike "Abrir", which takes a row of any status, printing is refused for a cancelled NFC-e,
    // and the printer hook is not called.
    prompter.expectMessage("Esta NFC-e está cancelada e não pode ser impressa.");
    form->Imprimir1->trigger();
    EXPECT_TRUE(printed.isEmpty());

    selectNumber(118);
    form->Imprimir1->trigger();
    ASSERT_EQ(printed.size(), 3);
    // The hook gets a Windows path, which is mapped to the temporary directory before it is
    // compared. The printer and the store's name come from the ini.
    EXPECT_EQ(mapWindowsPath(printed[0]), path("Qarvo/Bin/TempData/nfce.xml"));
    EXPECT_EQ(printed[1], "Caixa1");
    EXPECT_EQ(printed[2], "lojademo");
    const QByteArray stored = readFile("data/dfe/xml/12345678000195/NFCe/202605/" + keyOf(118) + "-nfe.xml");
    EXPECT_FALSE(stored.isEmpty());
    EXPECT_EQ(readFile("Qarvo/Bin/TempData/nfce.xml"), stored);

    // A body that is no XML is refused: nothing is printed and the file printed before stays.
    writeFile("data/dfe/xml/12345678000195/NFCe/202605/" + keyOf(118) + "-nfe.xml", "{\"success\":false}");
    prompter.expectContaining(PromptKind::Error, "O arquivo recebido não é um XML e não foi gravado");
    form->Imprimir1->trigger();
    // Still the three texts of the first printing: the hook was not called again.
    EXPECT_EQ(printed.size(), 3);
    EXPECT_EQ(readFile("Qarvo/Bin/TempData/nfce.xml"), stored);
}

TEST_F(PrincipalTest, ServiceStatusShowsTheMotive) {
    prompter.expectMessage("Serviço em Operação");
    form->StatusdoServico1->trigger();
    // From here on the service answers the status request with something other than JSON, and the
    // form must explain this instead of showing an empty motive.
    sandbox::addDfeFault(sb->db(), "Status", "notjson");
    prompter.expect(PromptKind::Error, QString::fromUtf8("Não foi possível consultar o status do serviço: a resposta do "
                                                         "serviço não é um objeto JSON."));
    form->StatusdoServico1->trigger();
}

TEST_F(PrincipalTest, PdvOpensTheSaleScreenForTheChosenIssuerAndReloads) {
    static QWidget* openedOver = nullptr;
    OpenSaleScreen = [](QWidget* w) { openedOver = w; };
    form->eEmitente->setCurrentIndex(1);
    // SetUp has read the list already, so the check below is on the difference: closing the sale
    // screen causes exactly one more read.
    const int reads = logCount("%/viewnfce/%");
    form->btPDV->click();
    EXPECT_EQ(openedOver, form);
    ASSERT_NE(SelectedIssuer, nullptr);
    EXPECT_EQ(SelectedIssuer->CorporateCode, "12345678000276");
    EXPECT_EQ(logCount("%/viewnfce/%"), reads + 1);

    // With no entry the combo box's index is -1. The error must come before the sale screen is
    // opened, which is why openedOver is cleared first.
    form->eEmitente->clear();
    openedOver = nullptr;
    prompter.expect(PromptKind::Error, "List index out of bounds (-1)");
    form->btPDV->click();
    EXPECT_EQ(openedOver, nullptr);
}

TEST_F(PrincipalTest, PdvShowsTheSaleScreenModallyAndReloadsWhenItCloses) {
    static QString display, tef;
    display.clear();
    // Fires inside the modal loop that the click below starts. The screen must be closed here,
    // because the click does not return before.
    QTimer::singleShot(0, [] {
        auto* sale = qobject_cast<TformPDV*>(QApplication::activeModalWidget());
        ASSERT_NE(sale, nullptr);
        display = sale->eDisplay->text();
        tef = sale->eTEF->text();
        sale->close();
    });
    const int reads = logCount("%/viewnfce/%");
    form->btPDV->click();
    EXPECT_EQ(display, "CAIXA LIVRE");
    EXPECT_EQ(tef, QStringLiteral("TEF NÃO INTEGRADO"));
    // The combo box keeps the issuer's pointer as the entry's data, and the sale screen is given
    // that same object, not a copy.
    EXPECT_EQ(SelectedIssuer, form->eEmitente->currentData().value<void*>());
    EXPECT_EQ(logCount("%/viewnfce/%"), reads + 1);
}

TEST_F(PrincipalTest, TitlesSortAndTheReportGroupsTheFilteredRows) {
    // Emits the header's signal directly, as a click on the title would. Column 5 is the value,
    // and the first click sorts it in ascending order.
    form->eGrade->horizontalHeader()->sectionClicked(5);  // "Valor"
    EXPECT_EQ(table().indexFieldNames(), "Valor");
    double last = -1;
    for (int row = 0; row < table().recordCount(); ++row) {
        const double v = table().valueAt(row, table().fieldIndex("Valor")).toDouble();
        EXPECT_GE(v, last);
        last = v;
    }
    // Both boxes are ticked at first, so this click unticks "Autorizadas" and leaves 119 as the
    // only row for the report.
    form->eAutorizadas->click();  // only "Canceladas"
    static QStringList texts;
    static int pages = 0;
    texts.clear();
    // Registered before the report is asked for, since the preview is modal and has to be accepted
    // for the trigger to return.
    testsupport::onNextModal<ReportPreview>([](ReportPreview& preview) {
        pages = preview.pageCount();
        preview.accept();
    });
    form->Relatorio1->trigger();
    EXPECT_EQ(pages, 1);
    // Gathers the texts of the page as prepared. They show that the group heading and the rows
    // follow the filter, and that the printed time is the test clock's.
    for (const PreparedItem& i : form->frxReport1->preparedPages().at(0).items)
        for (const PreparedLine& l : i.lines) texts << l.text;
    EXPECT_TRUE(texts.contains("Report"));
    EXPECT_TRUE(texts.contains("CANCELADO"));
    EXPECT_FALSE(texts.contains("AUTORIZADO"));
    EXPECT_TRUE(texts.contains(keyOf(119)));
    EXPECT_TRUE(texts.contains("20/05/2026 09:30:00")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("Page 1"));
    EXPECT_EQ(table().indexFieldNames(), "Valor");  // the list's own order again
}

// "Relatório" reads every row in its own order without the grid following each one, shows its
// progress while it prepares, and leaves the list as it was: in the same order, with the same
// NFC-e selected, which the next "Cancelar" cancels.
TEST_F(PrincipalTest, TheReportKeepsTheOrderAndTheSelectedNfce) {
    form->eGrade->horizontalHeader()->sectionClicked(5);  // "Valor"
    selectNumber(118);
    const int row = form->eGrade->currentIndex().row();
    const std::vector<int> order = listedNumbers();
    // Counts how often the grid's current row changes. One move is allowed, for going back to the
    // selected row; a grid that followed the report would move with the rows it reads.
    int gridMoves = 0;
    QObject::connect(form->eGrade->selectionModel(), &QItemSelectionModel::currentRowChanged, [&] { ++gridMoves; });
    QStringList progress;
    QTimer watch;
    // An interval of zero fires whenever the event loop gets a turn. It thus sees the progress
    // window while pages are being prepared, and later accepts the preview, without which the
    // trigger would not return.
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<ReportProgressWindow*>(w); p && p->isVisible()) progress << p->statusText();
        if (auto* preview = qobject_cast<ReportPreview*>(QApplication::activeModalWidget())) preview->accept();
    });
    watch.start();
    form->Relatorio1->trigger();
    watch.stop();
    EXPECT_FALSE(progress.filter("Preparando página").isEmpty()) << progress.join('|').toStdString();
    EXPECT_LE(gridMoves, 1) << "the grid followed the rows the report read";
    EXPECT_EQ(listedNumbers(), order);
    EXPECT_EQ(table().indexFieldNames(), "Valor");
    EXPECT_EQ(table().field("Numero").asInteger(), 118);
    EXPECT_EQ(form->eGrade->currentIndex().row(), row);
    // The cancellation proves more than the selected index does: it is record 118 in the backend
    // that changes, so grid and table still agree on the row.
    prompter.expectInput("Justificativa", "cliente desistiu da compra")
        .expectMessage("Código: 135 - Evento registrado e vinculado a NF-e");
    form->Cancelar1->trigger();
    EXPECT_EQ(record(118)["status"].get<long long>(), 2);
}

TEST_F(PrincipalTest, MenuDatePickersAndCustomerDialog) {
    QStringList captions;
    for (QAction* a : form->NFCeMenu()->actions()) captions << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(captions, QStringList({"Abrir", "Enviar", "Cancelar", "Imprimir", "Status do Serviço", "-",
                                     "Configurações", "Relatório"}));
    EXPECT_EQ(form->btNFCe->menu(), form->NFCeMenu());

    // Closing a calendar reloads only a range that is not reversed.
    const int reads = logCount("%/viewnfce/%");
    form->eDe->setDate(QDate(2026, 5, 20));
    QEvent enter(QEvent::Enter);  // the pointer over the picker: its calendar is watched from now on
    QApplication::sendEvent(form->eDe, &enter);
    // Showing and hiding the popup stands for opening and closing the calendar; it is the hiding
    // that reloads the list.
    form->eDe->calendarWidget()->window()->show();
    form->eDe->calendarWidget()->window()->hide();
    EXPECT_EQ(logCount("%/viewnfce/%"), reads + 1);
    EXPECT_EQ(listedNumbers(), (std::vector<int>{118, 119, 120}));
    form->eDe->setDate(QDate(2026, 5, 21));
    // From the 21st to the 20th is reversed, so the number of reads stays at one more than before.
    form->eDataCloseUp();
    EXPECT_EQ(logCount("%/viewnfce/%"), reads + 1);

    // The hook writes the CPF through its reference, and true tells the form that a customer was
    // chosen. The form then fills the edit and applies the filter by itself.
    OpenCustomerDialog = [](QWidget*, QString& cpf) {
        cpf = "11144477735";
        return true;
    };
    form->btCliente->click();
    EXPECT_EQ(form->lCliente->text(), "11144477735");
    EXPECT_EQ(table().filter(), "cpf='11144477735' and (" + kAuthorisedOrCancelled + ")");
}

// Told as a reply beyond the limit is: every list stays as it was, the NFC-e list and its
// totals too, rather than showing a day without sales.
TEST_F(PrincipalTest, AnUnreachableBackendIsToldAndKeepsTheLists) {
    // The route is a LIKE pattern. The connection is dropped without a reply, which is a different
    // case from a reply that reports an error.
    auto down = [&](const char* route) {
        sandbox::BackendFault fault;
        fault.route = route;
        fault.dropConnection = true;
        sandbox::addBackendFault(sb->db(), fault);
    };
    down("%/viewissuer");
    prompter.expectMessage(QStringLiteral("Ocorreu um erro ao consultar os dados do emitente. Feche o módulo e abra "
                                          "novamente.\rCaso o erro persista, entrar em contato com o suporte técnico."));
    form->PopulateIssuer();
    EXPECT_EQ(form->eEmitente->count(), 2);
    EXPECT_EQ(form->eEmitente->currentIndex(), 0);

    const int salers = form->eVendedor->count();
    ASSERT_GT(salers, 1);
    // Not the default entry: a list that was cleared and filled again would fall back to the first
    // one, which the count alone would not show.
    form->eVendedor->setCurrentIndex(1);
    const QString notLoaded = "A conexão com o servidor falhou ou foi interrompida e a lista não foi carregada.";
    prompter.expectMessage(notLoaded);
    down("%/salers/%");
    form->GetSalers();
    EXPECT_EQ(form->eVendedor->count(), salers);
    EXPECT_EQ(form->eVendedor->currentIndex(), 1);

    const std::vector<int> listed = listedNumbers();
    ASSERT_FALSE(listed.empty());
    const QString aut = form->lAut->text();
    prompter.expectMessage(notLoaded);
    down("%/viewnfce/%");
    form->GetNFCe();
    EXPECT_EQ(listedNumbers(), listed);
    // The totals must stay along with the rows; zeros above a list that is still full would look
    // like a day without sales.
    EXPECT_EQ(form->lAut->text(), aut);
}

TEST(PrincipalRoutines, GetAnoMesAndDotComma) {
    // The month has two digits, so May gives "202605".
    EXPECT_EQ(TFormPrincipal::GetAnoMes(EncodeDate(2026, 5, 20)), "202605");
    EXPECT_EQ(TFormPrincipal::GetAnoMes(EncodeDate(2025, 12, 1)), "202512");
    // Point and comma both count as the decimal mark, blanks around the number are dropped, and
    // the fraction is cut off towards zero: -3.9 gives -3, not -4.
    const std::pair<const char*, int> cases[] = {{"12.7", 12}, {"12,7", 12}, {"-3.9", -3}, {" 5 ", 5}, {"0.99", 0}};
    for (const auto& [text, value] : cases) EXPECT_EQ(TFormPrincipal::DotComma(text), value) << text;
    // There is no thousands separator: a second mark, as in "1.234,5", is an error and so is an
    // empty text. Neither is taken as zero.
    for (const char* bad : {"1.234,5", "abc", "", "1.2.3"}) EXPECT_THROW(TFormPrincipal::DotComma(bad), EConvertError) << bad;
}

// The service's month is the key's; a key that carries none falls back to the date's.
TEST(PrincipalRoutines, DocumentYearMonthIsTheKeys) {
    // The date to fall back on; it is in May, while the valid keys say April and December. An
    // answer of "202605" therefore shows that the key was not used.
    const TDateTime may1 = EncodeDateTime(2026, 5, 1, 0, 30, 0, 0);
    const struct { const char* key; const char* month; } cases[] = {
        {"35260412345678000195650010000001211100000015", "202604"},
        {"41261212345678000276650010000000451100000015", "202612"},
        {"35261312345678000195650010000001211100000015", "202605"},  // no such month
        {"35260012345678000195650010000001211100000015", "202605"},
        {"3526041234567800019565001000000121110000001", "202605"},    // 43 digits
        {"3526041234567800019565001000000121110000001X", "202605"},
        {"", "202605"},
    };
    // A key counts only if it has 44 digits, nothing else among them, and a month from 1 to 12. In
    // the failing cases the month is 13 or 00, a digit is missing, or the last place holds a
    // letter.
    for (const auto& c : cases) EXPECT_EQ(TFormPrincipal::DocumentYearMonth(c.key, may1), c.month) << c.key;
}

}  // namespace

TEST_F(PrincipalTest, EveryColumnShowsItsWholeCaptionAfterEachLoad) {
    QHeaderView* header = form->eGrade->horizontalHeader();
    // The style's margin is kept on both sides of a caption, hence twice.
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // The first round checks the widths after SetUp's load, the second after "Consultar", since a
    // reload could size the columns by their content again.
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        for (int c = 0; c < form->gradeModel->columnCount(); ++c) {
            const QString caption = form->gradeModel->headerData(c, Qt::Horizontal).toString();
            EXPECT_GE(header->sectionSize(c), header->fontMetrics().horizontalAdvance(caption) + margin)
                << caption.toStdString();
        }
        form->btConsultar->click();
    }
    EXPECT_EQ(form->gradeModel->headerData(7, Qt::Horizontal).toString(), "Motivo do Cancelamento");
}

TEST_F(PrincipalTest, TheCustomerFilterSelectsItsTextOnTheFocus) {
    expectEveryEditSelectsItsText(*form);
}

namespace {

// A store that issues 1,000 NFC-e a day: the month's list is read whole and totalled.
class PrincipalBusyTest : public PrincipalTest {
protected:
    void SetUp() override {
        // These members must be changed before PrincipalTest::SetUp, which builds the sandbox from
        // them. Clock and sandbox are moved to the same evening, the last of a 31-day month.
        seed = sandbox::InProcessSandbox::Seed::Busy;
        sandboxNow = "2027-01-31T20:00:00";
        clock.set(EncodeDateTime(2027, 1, 31, 20, 0, 0, 0));
        PrincipalTest::SetUp();
    }
    void listMonth() {
        form->eDe->setDate(QDate(2027, 1, 1));
        form->eAte->setDate(QDate(2027, 1, 31));
        form->btConsultar->click();
    }
};

TEST_F(PrincipalBusyTest, ListsTheMonthAndTotalsItByStatus) {
    listMonth();
    // One query gives the row count and the three totals to compare with. The first ten characters
    // of the stored date are the day in ISO form, so comparing them as text is comparing dates.
    const auto counted = sb->db().query(
        "SELECT COUNT(*) AS n, SUM(CASE status WHEN 1 THEN value ELSE 0 END) AS aut, "
        "SUM(CASE status WHEN 2 THEN value ELSE 0 END) AS can, SUM(CASE status WHEN 3 THEN value ELSE 0 END) AS den "
        "FROM nfce WHERE substr(date, 1, 10) BETWEEN '2027-01-01' AND '2027-01-31'")[0];
    const int rows = int(counted["n"].get<long long>());
    // Guards the test itself: with a small seed the rest would pass without showing that a whole
    // month can be read.
    ASSERT_GE(rows, 30000);
    EXPECT_EQ(table().recordCount(), rows);
    EXPECT_EQ(form->gradeModel->rowCount(), rows);
    EXPECT_EQ(form->eQtd->text(), QString::number(rows));
    auto money = [](double v) { return "R$ " + QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', 2); };
    EXPECT_EQ(form->lAut->text(), money(counted["aut"].get<double>()));
    EXPECT_EQ(form->lCan->text(), money(counted["can"].get<double>()));
    EXPECT_EQ(form->lDen->text(), money(counted["den"].get<double>()));
    // The list limit holds a 31-day range of 50,000 NFC-e of the same form.
    const qint64 perRow = moduleState().db->LastMessage().toUtf8().size() / rows + 1;
    // The bytes per row are the size of the last reply divided by its rows, and the one added
    // rounds up: 400.4 counts as 401. Fifty thousand such rows must stay below the list limit.
    EXPECT_LT(perRow * 50000, ReplyLimits().List);
}

class PrincipalBusySmallLimitTest : public PrincipalBusyTest {
protected:
    void SetUp() override {
        // Both limits are set to 1 MB through the ini, so it is GetConfig that brings them into
        // force, as in the module's normal start.
        extraIni = "ReplyLimitMB=1\r\nListReplyLimitMB=1\r\n";
        PrincipalBusyTest::SetUp();
    }
    void TearDown() override {
        PrincipalBusyTest::TearDown();
        // The limits are global and GetConfig has changed them. Without the defaults put back,
        // later tests in the process would run with 1 MB.
        ReplyLimits() = TReplyLimits();
    }
};

// A reply beyond the limit is told to the operator; the list and its totals stay as they were.
TEST_F(PrincipalBusySmallLimitTest, AListBeyondTheLimitIsToldAndKeepsTheListShown) {
    // The list is first filled with a single day, which fits within 1 MB. The month asked for
    // afterwards does not, and the day's rows and total give something to compare with.
    form->eDe->setDate(QDate(2027, 1, 31));
    form->eAte->setDate(QDate(2027, 1, 31));
    form->btConsultar->click();
    const int day = table().recordCount();
    // Makes sure that a good number of rows is shown before the failing read, so that keeping them
    // means something.
    ASSERT_GT(day, 500);
    const QString aut = form->lAut->text();
    prompter.expectMessage("A resposta do servidor passou do limite de 1 MB e a lista não foi carregada.");
    listMonth();
    EXPECT_EQ(table().recordCount(), day);
    EXPECT_EQ(form->gradeModel->rowCount(), day);
    EXPECT_EQ(form->lAut->text(), aut);
    EXPECT_EQ(moduleState().db->ReplyLimit, ReplyLimits().Reply);  // the list's limit was for that read only
}

}  // namespace
