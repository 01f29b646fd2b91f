#pragma once
#include "tests/support/ModalWatcher.h"
// The dialogs against a sandbox backend of their own (demo store, clock fixed at 10/03/2026
// 12:00 on both sides), driven through key and mouse events.
#include "app/backend/DB.h"
#include "platform/DateTime.h"
#include "sandbox/Server.h"
#include "tests/support/TempDir.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

class QAbstractItemView;
class QWidget;

class DialogTest : public testsupport::TempDirTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Rows of the sandbox's tables.
    std::vector<sandbox::Json> query(const std::string& sql, const std::vector<sandbox::Json>& params = {});
    int requestCount();
    // The body of the one customer creation sent, checked for its route, message and the
    // missing id; empty (and a failure) when there was not exactly one.
    std::string customerCreationBody();

    // Shows the dialog modally, runs the script once it is up, and gives exec()'s result.
    // A dialog that the script leaves open is rejected and fails the test.
    static int execWith(QDialog& dialog, const std::function<void()>& script);
    // Runs the script on the next modal dialog of class T that opens (from an action that is
    // about to run); the script must close it.
    template <class T>
    static void onNextModal(const std::function<void(T&)>& script) {
        testsupport::onNextModal<T>(script);
    }

    // The reply limit becomes 1 MB and the next reply of the route (an SQL LIKE pattern) a
    // valid reply of 1.5 MB.
    void replyBeyondTheLimit(const std::string& route);
    static const QString kBeyondTheLimit;  // what the operator is told then

    static void clickRow(QAbstractItemView* view, int row);
    static void doubleClickRow(QAbstractItemView* view, int row);

    FakeClock clock{EncodeDateTime(2026, 3, 10, 12, 0, 0, 0)};
    std::unique_ptr<sandbox::Server> server;

};
