/*
 * Opens the module's main window and brings it back into view at the host's request. Opening runs
 * through the shared module state: the window and the host's value are stored there first, then
 * the form reads its configuration, issuers and salespeople, the journal of pending writes is
 * settled and today's list is loaded. A standard exception on the way ends the sequence and
 * becomes an information box.
 */
#include "app/screens/CallProc.h"

#include "app/plugin/module/HandShake.h"
#include "app/plugin/module/ModuleState.h"
#include "app/screens/DFeJobs.h"
#include "app/screens/IssueJournal.h"
#include "app/screens/IssueRules.h"
#include "app/screens/TFormPrincipal.h"
#include "platform/Codec.h"
#include "platform/DateTime.h"
#include "platform/ui/Prompter.h"

#include <QDateEdit>
#include <exception>

namespace {
void openMainWindow(const QString& caption, QWidget* parent, int32_t hostValue, const QByteArray& hostUserAnsi) {
    ModuleState& m = moduleState();
    auto* form = new TFormPrincipal(parent);
    // Stored as soon as it exists, so RunNewPosition still finds the window when a later step
    // throws. Another call replaces the pointer and leaves the earlier window as it is.
    m.mainWindow = form;
    m.hostValue = hostValue;
    CallSetLibOpen();
    form->setWindowTitle(caption);
    form->GetConfig();
    m.hostUser = codec::fromAnsi(hostUserAnsi);
    form->PopulateIssuer();
    form->GetSalers();
    // What an earlier process left unsettled or unwritten after an issue or a cancellation goes
    // before the list.
    if (m.db)
        SettleJournal(*m.db, [](const TJournalEntry& e) { return RunNFCeJob(QStringLiteral("Cancel"), CancellationParam(e))->Stat; });
    const QDate today = toQDateTime(Now()).date();
    form->eDe->setDate(today);
    form->eAte->setDate(today);
    form->GetNFCe();
    form->showMaximized();
}
}

void RunCallProc(const QString& caption, QWidget* parent, int32_t hostValue, const QByteArray& hostUserAnsi) {
    try {
        openMainWindow(caption, parent, hostValue, hostUserAnsi);
    } catch (const std::exception& e) {
        ui::information(ui::exceptionMessage(e));
    }
}

int32_t RunNewPosition() {
    QWidget* w = moduleState().mainWindow;
    if (!w) return 0;
    w->hide();
    const bool wasVisible = w->isVisible();
    w->showMaximized();
    return wasVisible ? 1 : 0;
}
