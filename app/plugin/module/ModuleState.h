#pragma once
#include "app/backend/DB.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>

// Stands for the TEF adapter of the process (THandleTEF) until the adapter's own code
// takes its place; the library's load code creates it.
class TefAdapterSlot {
public:
    virtual ~TefAdapterSlot();
};
std::unique_ptr<TefAdapterSlot> CreateTefAdapter();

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
