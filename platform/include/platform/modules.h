#pragma once
// The module registry behind LoadLibrary and GetProcAddress: stand-in libraries register their
// exports here (from static initialisers or tests), and tests remove libraries or exports to
// drive the callers' failure paths.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "win32/modules.h"

namespace platform {

struct ModuleExport {
  std::string name;  // exact, decorations included ("_J2K_Decode@20")
  FARPROC proc;
};

// Any function pointer as an export.
template <class F>
ModuleExport module_export(const char* name, F* fn) {
  return ModuleExport{name, reinterpret_cast<FARPROC>(fn)};
}

// Registers (or replaces) a library under its name. An always-loaded library answers
// GetModuleHandle without LoadLibrary, as the system's own libraries do.
void register_module(const std::string& name, std::vector<ModuleExport> exports, bool always_loaded = false);
// Removes a library: later LoadLibrary calls fail with ERROR_MOD_NOT_FOUND, and handles already
// given out stop answering. Answers whether it was registered.
bool unregister_module(const std::string& name);
// Removes one export: GetProcAddress then fails with ERROR_PROC_NOT_FOUND.
bool remove_module_export(const std::string& module, const std::string& export_name);
bool module_registered(const std::string& name);
// Outstanding LoadLibrary references of a library (0 when not loaded or not registered).
int module_load_count(const std::string& name);

// The executable's own handle, as GetModuleHandle(nullptr) answers it.
HMODULE main_module();

// Whether a handle is one this registry gave out (main_module() included); *answers tells
// whether it still answers calls: registered, and loaded or always loaded.
bool is_module_record(HMODULE module, bool* answers);

// For static initialisers: `static platform::ModuleRegistration reg("j2k-codec.dll", {...});`
struct ModuleRegistration {
  ModuleRegistration(const std::string& name, std::vector<ModuleExport> exports, bool always_loaded = false) {
    register_module(name, std::move(exports), always_loaded);
  }
};

}  // namespace platform
