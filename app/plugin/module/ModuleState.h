#pragma once
#include "app/backend/DB.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>

// The TEF adapter of the process (THandleTEF derives from it); the library's load code creates it.
class TefAdapterSlot {
public:
    virtual ~TefAdapterSlot();
};
// Makes the adapter with the factory the library installed at load; a bare slot (no TEF) without one.
std::unique_ptr<TefAdapterSlot> CreateTefAdapter();
using TefAdapterFactory = std::unique_ptr<TefAdapterSlot> (*)();
// The TEF unit lives above this one, so the library hands its factory in (nullptr: none).
void SetTefAdapterFactory(TefAdapterFactory factory);

// The module-wide state: one per process, created empty when the library loads and kept
// until it unloads. Every screen reads its settings here.
struct ModuleState {
    // The latest main window, and the host value and user name of the latest CallProc.
    QPointer<QWidget> mainWindow;
    int32_t hostValue = 0;
    QString hostUser;

    // From the configuration file (GetConfig) and the configuration dialog.
    QString tenant;
    QString host;
    QString hostDFe;
    int port = 0;
    QString tef;
    QString nfcePrinter;
    QString clientePadrao;

    // The backend client and the one result set every read loads: made by the first
    // GetConfig of the process, never rebuilt.
    std::unique_ptr<TDB> db;
    std::unique_ptr<TResultSet> resultSet;

    std::unique_ptr<TefAdapterSlot> tefAdapter;
};

ModuleState& moduleState();

// Creates the module-wide state and the TEF adapter; the library runs it when it loads.
void InitializeModule();

// Test seam: the state as a fresh process has it (the backend client included).
void ResetModuleStateForTests();
