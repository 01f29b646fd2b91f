/*
 * Drives the settings dialog as a user would, from the main window's menu to the OK or Cancel
 * button. Each test compares two results: the shared module state and the settings file in the
 * temporary directory. Accepting the dialog updates both, and a bad port stops it partway with the
 * file untouched.
 */
#include "app/plugin/module/Config.h"
#include "app/plugin/module/ModuleState.h"
#include "app/plugin/module/TFormConfig.h"
#include "platform/Codec.h"
#include "platform/IniFile.h"
#include "platform/ui/TestPrompter.h"
#include "tests/support/TempDir.h"
#include "app/screens/TFormPrincipal.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {
class ConfigDialogTest : public testsupport::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        qputenv("PDV_DRIVE_C", path().toUtf8());
        ResetModuleStateForTests();
        // The file is ANSI, like the accented TEF value in it. Extra is a key the dialog does not
        // know, and HostDFe, the printer and the default customer are left out, so a test can see
        // which keys are kept and which are added.
        writeFile(ini, codec::toAnsi(u"[General]\r\nStoreDefault=Loja1\r\nTEF=NÃO INTEGRADO\r\nHost=10.1.1.1\r\n"
                                     u"Port=9000\r\nExtra=1\r\n"));
    }
    void TearDown() override { qunsetenv("PDV_DRIVE_C"); }

    // Runs the dialog of the main window's menu, letting `act` work on it once it is up.
    void runDialog(std::function<void(TFormConfig*)> act) {
        // The dialog is modal and blocks the menu call below until it closes. The timer has to be
        // set first: it fires inside the dialog's own event loop, the only point where the test
        // can reach the open form.
        QTimer::singleShot(0, [act] {
            auto* f = qobject_cast<TFormConfig*>(QApplication::activeModalWidget());
            ASSERT_NE(f, nullptr);
            act(f);
        });
        TFormPrincipal main;
        main.Configuraes1Click();
    }
    // Sends real key presses instead of setting the text, so the field handles the input as it
    // does a user's typing.
    static void retype(QLineEdit* e, const QString& text) {
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
    }
    const QString ini = QStringLiteral("Qarvo/Bin/Qarvo.ini");
};
}

TEST_F(ConfigDialogTest, ShowsTheSettingsAndWritesThemInOrder) {
    runDialog([this](TFormConfig* f) {
        EXPECT_EQ(f->windowTitle(), "Configurações");
        EXPECT_EQ(f->eHost->text(), "10.1.1.1");
        EXPECT_EQ(f->ePort->text(), "9000");
        EXPECT_EQ(f->eTEF->currentText(), "NÃO INTEGRADO");
        ASSERT_EQ(f->eTEF->count(), 2);
        EXPECT_EQ(f->eTEF->itemText(0), "INTEGRADO");
        retype(f->eHostDFe, "127.0.0.9");
        retype(f->ePort, "8081");
        retype(f->ePrinter, "PDF");
        retype(f->eClientePadrao, "99");
        f->eTEF->setCurrentIndex(0);
        QTest::mouseClick(f->btOK, Qt::LeftButton);
    });
    ModuleState& m = moduleState();
    EXPECT_EQ(m.hostDFe, "127.0.0.9");
    EXPECT_EQ(m.port, 8081);
    EXPECT_EQ(m.tef, "INTEGRADO");
    // The tenant is the store name in lower case, while the file keeps the spelling Loja1.
    EXPECT_EQ(m.tenant, "loja1");
    const IniFile written(path(ini));
    // Keys already in the file keep their places, including the unknown Extra. The three missing
    // ones are added at the end in the order the dialog writes them.
    EXPECT_EQ(written.keys("General"),
              QStringList({"StoreDefault", "TEF", "Host", "Port", "Extra", "HostDFe", "NFCePrinter", "ClientePadrao"}));
    EXPECT_EQ(written.readString("General", "TEF"), "INTEGRADO");
    EXPECT_EQ(written.readString("General", "HostDFe"), "127.0.0.9");
    EXPECT_EQ(written.readString("General", "Port"), "8081");
    EXPECT_EQ(written.readString("General", "StoreDefault"), "Loja1");
}

TEST_F(ConfigDialogTest, NewKeysFollowTheOrderOfWriting) {
    writeFile(ini, "");
    // Accepting an untouched dialog still writes every setting it handles, with a port of 0 and
    // the default TEF text. StoreDefault is not among the keys, as the dialog does not write it.
    runDialog([](TFormConfig* f) { QTest::mouseClick(f->btOK, Qt::LeftButton); });
    const IniFile written(path(ini));
    EXPECT_EQ(written.keys("General"), QStringList({"Host", "HostDFe", "Port", "NFCePrinter", "ClientePadrao", "TEF"}));
    EXPECT_EQ(written.readString("General", "Port"), "0");
    EXPECT_EQ(written.readString("General", "TEF"), "NÃO INTEGRADO");
}

TEST_F(ConfigDialogTest, CancelChangesNothing) {
    // The file is compared byte for byte, so even rewriting it with the same values in another
    // layout would be noticed.
    const QByteArray before = readFile(ini);
    runDialog([](TFormConfig* f) {
        retype(f->eHost, "x");
        QTest::mouseClick(f->btCancelar, Qt::LeftButton);
    });
    EXPECT_EQ(readFile(ini), before);
    EXPECT_EQ(moduleState().host, "10.1.1.1");
}

TEST_F(ConfigDialogTest, TefValueOfNeitherItemSelectsNoneAndWritesEmpty) {
    writeFile(ini, "[General]\r\nTEF=integrado\r\n");
    runDialog([](TFormConfig* f) {
        // The match is case sensitive: "integrado" is neither item, so nothing is selected.
        // Accepting the dialog then replaces the old value with an empty one.
        EXPECT_EQ(f->eTEF->currentIndex(), -1);
        QTest::mouseClick(f->btOK, Qt::LeftButton);
    });
    EXPECT_EQ(moduleState().tef, "");
    // The default "absent" tells an empty value from a missing key: the key must be there with
    // nothing after it.
    EXPECT_EQ(IniFile(path(ini)).readString("General", "TEF", "absent"), "");
}

// The fields are taken over one at a time, so both hosts are already in the module state when the
// port fails. The port keeps its 9000, the printer typed after it is not taken, and the file is
// not written.
TEST_F(ConfigDialogTest, PortThatIsNoIntegerStopsAfterTheHosts) {
    const QByteArray before = readFile(ini);
    ui::TestPrompter prompter;
    prompter.expect(ui::PromptKind::Error, "'80a' is not a valid integer value");
    runDialog([](TFormConfig* f) {
        retype(f->eHost, "10.2.2.2");
        retype(f->eHostDFe, "10.3.3.3");
        retype(f->ePort, "80a");
        retype(f->ePrinter, "PDF");
        QTest::mouseClick(f->btOK, Qt::LeftButton);
    });
    ModuleState& m = moduleState();
    EXPECT_EQ(m.host, "10.2.2.2");
    EXPECT_EQ(m.hostDFe, "10.3.3.3");
    EXPECT_EQ(m.port, 9000);
    EXPECT_EQ(m.nfcePrinter, "");
    EXPECT_EQ(readFile(ini), before);
}
