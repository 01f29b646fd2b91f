#pragma once
#include <QString>

// Loading libraries and their functions by name at run time. Names come from settings
// written for Windows: "C:\TEF\CliSiTef32I.dll" is looked up as "/…/TEF/CliSiTef32I.so".
namespace sharedlib {

// The Linux file for a library name: the Windows path mapped and a ".dll" ending (any
// letter case) replaced by ".so".
QString fileName(const QString& name);

// Loads the library (one more reference on every call, like LoadLibrary) and returns its
// handle, or nullptr; `error` receives the loader's message. A bare name is looked for beside
// the host executable first, then along the loader's own search path.
void* load(const QString& name, QString* error = nullptr);

// The named function of a loaded library, or nullptr.
void* symbol(void* handle, const char* function);

// Whether the library is loaded in the process.
bool isLoaded(const QString& name);

// Drops one reference of a loaded library; true when that succeeded, or when the library
// was not loaded at all.
bool unload(const QString& name);

}  // namespace sharedlib
