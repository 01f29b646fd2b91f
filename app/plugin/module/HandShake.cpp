#include "app/plugin/module/HandShake.h"

#include "app/plugin/module/ModuleState.h"

#include <cstdint>
#include <dlfcn.h>
#include <link.h>

namespace {
using LibOpenFunc = void (*)(int32_t);

// Looks the export up in the main program only: a library that happens to export the same
// name is not the host.
void callHostExport(const char* name, int32_t value) {
    void* self = ::dlopen(nullptr, RTLD_NOW);
    if (!self) return;
    link_map* program = nullptr;
    void* sym = ::dlsym(self, name);
    if (sym && ::dlinfo(self, RTLD_DI_LINKMAP, &program) == 0) {
        Dl_info info{};
        link_map* owner = nullptr;
        if (::dladdr1(sym, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) != 0 && owner == program) {
            try {
                reinterpret_cast<LibOpenFunc>(sym)(value);
            } catch (...) {
                // The host's failure is its own; the module goes on.
            }
        }
    }
    ::dlclose(self);
}
}

void CallSetLibOpen() { callHostExport("SetLibOpen", moduleState().hostValue); }

void CallResetLibOpen() { callHostExport("ResetLibOpen", moduleState().hostValue); }
