/*
 * Holds the one state object of the process and makes its TEF adapter through an installable
 * factory.
 */
#include "app/plugin/module/ModuleState.h"

TefAdapterSlot::~TefAdapterSlot() = default;

namespace {
TefAdapterFactory tefAdapterFactory = nullptr;
}

void SetTefAdapterFactory(TefAdapterFactory factory) { tefAdapterFactory = factory; }

std::unique_ptr<TefAdapterSlot> CreateTefAdapter() {
    return tefAdapterFactory ? tefAdapterFactory() : std::make_unique<TefAdapterSlot>();
}

ModuleState& moduleState() {
    // Built on the first call, so load-time code in another unit can use it whatever the
    // initialisation order.
    static ModuleState state;
    return state;
}

void InitializeModule() {
    ModuleState& m = moduleState();
    // An existing adapter is kept, so the factory must be installed before this runs.
    if (!m.tefAdapter) m.tefAdapter = CreateTefAdapter();
}

void ResetModuleStateForTests() {
    moduleState() = ModuleState();
    InitializeModule();
}
