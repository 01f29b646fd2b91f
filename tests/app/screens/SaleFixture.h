#pragma once
#include "tests/support/ModalWatcher.h"
// The sale screen against a sandbox of its own (demo store, both servers, clock fixed at
// 10/03/2026 12:00), driven by key events the way an operator sells.
#include "app/screens/ScreenLinks.h"
#include "app/screens/TformPDV.h"
#include "platform/DateTime.h"
#include "platform/ui/TestPrompter.h"
#include "sandbox/TestPeer.h"
#include "tests/support/TempDir.h"

#include <QPointer>
#include <functional>
#include <memory>

class SaleFixture : public testsupport::TempDirTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The module as a new process of the host finds it: its settings, the DFe service at the
    // given place, the backend (the sandbox's unless given), nothing else.
    void startModule(const QString& hostDFe, int port, const QString& backendUrl = {});
    // Opens the screen for the demo's first issuer, shown and active.
    TformPDV& open();
    // A child process run by a parent test has "backendUrl dfeHost dfePort" here, the parent's
    // PDV_DRIVE_C, and the issuer's row in PDV_SALE_CHILD_ISSUER; it has no sandbox of its own.
    static QString childOf();
    sandbox::Json issuerRow();
    // The demo's first issuer, as the main window hands it to the sale screen.
    TDFeIssuer issuer();
    // Types a code, Enter; then, when given, the quantity and the price, each with Enter; and
    // Enter on the item total.
    void sell(const QString& code, const QString& quantity = {}, const QString& price = {});
    // F3 on the open sale, answering No to the salesperson and customer questions.
    void closeWithoutIdentifying();
    // On the payment panel: "DINHEIRO", Enter, the amount typed over the amount due, Enter.
    void payCash(const QString& amount);
    // Types into the focused field of the screen.
    void type(const QString& text);
    void key(int k);
    void enterIn(QWidget* w, const QString& text);

    std::vector<sandbox::Json> query(const std::string& sql, const std::vector<sandbox::Json>& params = {});
    // Backend routes requested so far, or those matching an SQL LIKE pattern.
    int requests(const std::string& routeLike, const std::string& verb = "GET");
    // The parameter of the last job of the procedure sent to the DFe service.
    sandbox::Json lastJobParam(const std::string& proc);

    // Runs the script on the next modal dialog of class T; the script must close it.
    template <class T>
    static void onNextModal(const std::function<void(T&)>& script) {
        testsupport::onNextModal<T>(script);
    }

    FakeClock clock{EncodeDateTime(2026, 3, 10, 12, 0, 0, 0)};
    std::unique_ptr<sandbox::InProcessSandbox> sb;
    ui::TestPrompter prompter;
    QPointer<TformPDV> form;
    // The receipt and the vouchers print nowhere unless a test puts the print routines back.
    const DanfePrinter danfePrinter = PrintDANFE;
    const VoucherPrinter voucherPrinter = PrintTEFVouchers;

};
