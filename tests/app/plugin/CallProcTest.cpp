/*
 * Covers the life of the plugin's main window without a backend: opening it inside a host window,
 * moving the handle to a newer window, and closing. The host's value and user are kept in the
 * shared module state, and the SetLibOpen and ResetLibOpen calls are recorded so that tests can
 * compare them in order. Since nothing can be loaded, each opening shows three messages, which
 * have to be announced to the prompter beforehand.
 */
#include "app/plugin/module/HandShake.h"
#include "app/plugin/module/ModuleState.h"
#include "app/screens/CallProc.h"
#include "app/screens/TFormPrincipal.h"
#include "platform/Codec.h"
#include "platform/DateTime.h"
#include "platform/ui/TestPrompter.h"
#include "tests/app/plugin/HostExports.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QDateEdit>
#include <QPointer>
#include <gtest/gtest.h>

namespace {
using Calls = QList<QPair<QString, int>>;

// No backend answers these tests (the configuration names no host), so the issuer list
// cannot load, nor the salespeople and the NFC-e list after it: each is told.
const QString kNoIssuers = QStringLiteral(
    "Ocorreu um erro ao consultar os dados do emitente. Feche o módulo e abra novamente.\r"
    "Caso o erro persista, entrar em contato com o suporte técnico.");
const QString kListNotLoaded =
    QStringLiteral("A conexão com o servidor falhou ou foi interrompida e a lista não foi carregada.");

// The messages of one opening, in the order they appear: the issuers, then the salespeople and the
// document list with the same text. Call it once for each window a test opens.
void expectNoBackend(ui::ScriptedPrompter& prompter) {
    prompter.expectMessage(kNoIssuers).expectMessage(kListNotLoaded).expectMessage(kListNotLoaded);
}

class CallProcTest : public testsupport::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        qputenv("PDV_DRIVE_C", path().toUtf8());
        ResetModuleStateForTests();
        // The record of handshake calls outlives a test, so it is emptied here for the comparisons
        // to start from nothing.
        handShakeCalls().clear();
        host.resize(800, 600);
        host.show();
    }
    void TearDown() override { qunsetenv("PDV_DRIVE_C"); }
    TFormPrincipal* latest() { return qobject_cast<TFormPrincipal*>(moduleState().mainWindow.data()); }

    ui::TestPrompter prompter;  // no box is expected unless a test says so
    QWidget host;
};

// Counts hide events, which leave no trace in the window's final state when it is shown again
// straight away.
class HideCounter : public QObject {
public:
    int hides = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Hide) ++hides;
        // False lets the event go on to the window, so counting does not change what happens to
        // it.
        return false;
    }
};
}

TEST_F(CallProcTest, OpensTheMainWindowInsideTheHostAndShakesHands) {
    FakeClock clock(EncodeDateTime(2026, 3, 14, 10, 0, 0, 0));
    setCurrentClock(&clock);
    expectNoBackend(prompter);
    // The host hands over the user name as ANSI bytes. The accented letter shows that it is
    // decoded, not just copied.
    RunCallProc("Clientes", &host, 41, codec::toAnsi(u"JOÃO"));
    TFormPrincipal* f = latest();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->parentWidget(), &host);
    EXPECT_FALSE(f->isWindow());
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->geometry(), host.rect());
    EXPECT_EQ(f->windowTitle(), "Clientes");
    EXPECT_EQ(f->eDe->date(), QDate(2026, 3, 14));
    EXPECT_EQ(f->eAte->date(), QDate(2026, 3, 14));
    EXPECT_EQ(moduleState().hostValue, 41);
    EXPECT_EQ(moduleState().hostUser, "JOÃO");
    EXPECT_EQ(handShakeCalls(), Calls({{"SetLibOpen", 41}}));

    host.resize(900, 650);
    // The host's resize reaches the plugin window through events, so they are processed before the
    // geometry is compared.
    QApplication::processEvents();
    EXPECT_EQ(f->geometry(), host.rect());

    QPointer<TFormPrincipal> gone = f;
    f->close();
    EXPECT_EQ(handShakeCalls(), Calls({{"SetLibOpen", 41}, {"ResetLibOpen", 41}}));
    // Closing only schedules the deletion. No event loop runs here, so the pending delete is
    // delivered by hand, and the guarded pointer then turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
}

TEST_F(CallProcTest, TheLatestWindowOwnsTheHandleAndTheHostValue) {
    // Two windows are opened, so the three messages are expected twice.
    expectNoBackend(prompter);
    expectNoBackend(prompter);
    RunCallProc("A", &host, 1, "caixa");
    QPointer<TFormPrincipal> first = latest();
    RunCallProc("B", &host, 2, "caixa");
    QPointer<TFormPrincipal> second = latest();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->isVisible());

    HideCounter firstHides, secondHides;
    first->installEventFilter(&firstHides);
    second->installEventFilter(&secondHides);
    // The call works on the latest window alone, hiding and showing it once, and leaves the first
    // one untouched.
    EXPECT_EQ(RunNewPosition(), 0);  // it was hidden just before being shown again
    EXPECT_EQ(firstHides.hides, 0);
    EXPECT_EQ(secondHides.hides, 1);
    EXPECT_TRUE(second->isVisible());

    first->close();
    // The first window was opened with 1, yet its closing passes 2. The value is read from the
    // shared state, where the second opening replaced it.
    EXPECT_EQ(handShakeCalls(), Calls({{"SetLibOpen", 1}, {"SetLibOpen", 2}, {"ResetLibOpen", 2}}));
    second->close();
}

TEST_F(CallProcTest, WithoutAParentTheWindowStandsAlone) {
    expectNoBackend(prompter);
    // Without a host the form becomes a top-level window, and a null user name is kept as an empty
    // string.
    RunCallProc("Clientes", nullptr, 5, nullptr);
    TFormPrincipal* f = latest();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isWindow());
    EXPECT_EQ(moduleState().hostUser, "");
    f->close();
}

TEST(HandShake, CallsTheProgramsOwnExportsWithTheHostValue) {
    handShakeCalls().clear();
    // A negative value has to pass through both calls unchanged. No window is needed, as the calls
    // read the module state directly.
    moduleState().hostValue = -9;
    CallSetLibOpen();
    CallResetLibOpen();
    EXPECT_EQ(handShakeCalls(), Calls({{"SetLibOpen", -9}, {"ResetLibOpen", -9}}));
}
