/*
 * Emulates the Win32 library loader over an in-process table of registered modules and their
 * exported functions. Names are reduced to a folded key by key_of_, the load and handle calls turn
 * that key into a Module record, and the record's address serves as the HMODULE. GetProcAddress
 * and FreeLibrary pass the handle through live_record_ before they use it. A module answers while
 * its load count is above zero or it is marked always_loaded. One mutex guards the table, and
 * live_record_ relies on its caller to hold it.
 */
#include "platform/modules.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/text.h"
#include "win32/errors.h"
#include "win32/folders.h"
#include "win32/version.h"

namespace platform {

namespace {

// A record lives as long as the process, so a handle never dangles; it stops answering once
// its library is unregistered.
struct Module {
  std::map<std::string, FARPROC> exports;
  // LoadLibrary calls not yet matched by a FreeLibrary.
  int loads = 0;
  // Such a module answers without being loaded first, and FreeLibrary on it succeeds even at a
  // count of zero.
  bool always_loaded = false;
  bool registered = false;
};

struct Registry {
  std::mutex lock;
  std::map<std::u16string, Module*> by_key;
  // The addresses that are valid as handles. A handle is looked up here before it is dereferenced,
  // so a foreign pointer is refused without being read.
  std::set<const Module*> records;
  // Reached through a null handle or a null name; it has no entry in by_key, so a lookup by name
  // does not find it.
  Module main;
};

Registry& registry() {
  static Registry* r = [] {
    Registry* n = new Registry;
    n->main.always_loaded = true;
    n->main.registered = true;
    n->records.insert(&n->main);
    // The system's shell library, for callers that look its folder query up by name.
    Module* shell = new Module;
    shell->exports["SHGetFolderPathA"] = reinterpret_cast<FARPROC>(&SHGetFolderPathA);
    shell->always_loaded = true;
    shell->registered = true;
    n->records.insert(shell);
    n->by_key[utf16_fold(u"shell32.dll")] = shell;
    // The version queries, loaded by name like any other library.
    Module* version = new Module;
    version->exports["GetFileVersionInfoSizeA"] = reinterpret_cast<FARPROC>(&GetFileVersionInfoSizeA);
    version->exports["GetFileVersionInfoA"] = reinterpret_cast<FARPROC>(&GetFileVersionInfoA);
    version->exports["VerQueryValueA"] = reinterpret_cast<FARPROC>(&VerQueryValueA);
    // Not always_loaded: GetModuleHandle refuses it until a LoadLibrary has raised its count.
    version->registered = true;
    n->records.insert(version);
    n->by_key[utf16_fold(u"version.dll")] = version;
    return n;
  }();
  return *r;
}

// The file name without folders, a trailing dot meaning "no extension", ".dll" added when there
// is none, folded as Windows compares names.
std::u16string key_of_(std::u16string name) {
  // Before folding, "bin/Foo" becomes "Foo.dll", "Foo." becomes "Foo", and "Foo.ocx" stays as it
  // is.
  const size_t slash = name.find_last_of(u"\\/");
  if (slash != std::u16string::npos) name.erase(0, slash + 1);
  if (!name.empty() && name.back() == u'.') {
    name.pop_back();
  } else if (name.find(u'.') == std::u16string::npos && !name.empty()) {
    name += u".dll";
  }
  return utf16_fold(name);
}

std::u16string key_of_(const std::string& cp1251_name) { return key_of_(cp1251_to_utf16(cp1251_name)); }

// The live record of a handle, with the registry locked by the caller.
Module* live_record_(Registry& r, HMODULE h) {
  Module* m = h ? static_cast<Module*>(h) : &r.main;
  // Membership is tested first, because m may point anywhere until it is known to be a record.
  if (!r.records.count(m) || !m->registered) return nullptr;
  return m;
}

HMODULE load_(const std::u16string& name) {
  const std::u16string key = key_of_(name);
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.by_key.find(key);
  // The key is empty for names such as "bin/" or ".", which name no file and are refused outright.
  if (key.empty() || it == r.by_key.end() || !it->second->registered) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // Repeated loads return the same handle, and each one needs its own FreeLibrary.
  ++it->second->loads;
  return static_cast<HMODULE>(it->second);
}

HMODULE handle_of_(const std::u16string& name) {
  const std::u16string key = key_of_(name);
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.by_key.find(key);
  // Unlike load_, this refuses a library that is registered but not loaded, and it leaves the
  // count alone.
  if (it == r.by_key.end() || !it->second->registered || (it->second->loads == 0 && !it->second->always_loaded)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return static_cast<HMODULE>(it->second);
}

}  // namespace

void register_module(const std::string& name, std::vector<ModuleExport> exports, bool always_loaded) {
  const std::u16string key = key_of_(name);
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  // A name seen before keeps its record, so handles from an earlier registration refer to the new
  // one instead of going stale.
  Module*& m = r.by_key[key];
  if (!m) {
    m = new Module;
    r.records.insert(m);
  }
  m->exports.clear();
  for (ModuleExport& e : exports) m->exports[e.name] = e.proc;
  // Registering again starts from zero: unless always_loaded is set, older handles stop answering
  // until the next load.
  m->loads = 0;
  m->always_loaded = always_loaded;
  m->registered = true;
}

bool unregister_module(const std::string& name) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.by_key.find(key_of_(name));
  if (it == r.by_key.end() || !it->second->registered) return false;
  // The record stays in both tables, so old handles are still recognised but refused, and a later
  // registration can revive it.
  it->second->registered = false;
  it->second->loads = 0;
  it->second->exports.clear();
  return true;
}

bool remove_module_export(const std::string& module, const std::string& export_name) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.by_key.find(key_of_(module));
  if (it == r.by_key.end() || !it->second->registered) return false;
  // The module stays loaded; only later lookups of this export fail.
  return it->second->exports.erase(export_name) > 0;
}

bool module_registered(const std::string& name) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.by_key.find(key_of_(name));
  return it != r.by_key.end() && it->second->registered;
}

int module_load_count(const std::string& name) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.by_key.find(key_of_(name));
  return it != r.by_key.end() && it->second->registered ? it->second->loads : 0;
}

HMODULE main_module() { return static_cast<HMODULE>(&registry().main); }

// Returns whether the handle is the address of a known record, even an unregistered one. Whether
// that module would currently answer GetProcAddress goes separately to *answers, which may be
// null.
bool is_module_record(HMODULE module, bool* answers) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  Module* m = static_cast<Module*>(module);
  if (!module || !r.records.count(m)) return false;
  if (answers) *answers = m->registered && (m->loads > 0 || m->always_loaded);
  return true;
}

}  // namespace platform

HMODULE LoadLibraryA(LPCSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return platform::load_(platform::cp1251_to_utf16(name));
}

HMODULE LoadLibraryW(LPCWSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return platform::load_(name);
}

BOOL FreeLibrary(HMODULE module) {
  platform::Registry& r = platform::registry();
  std::lock_guard<std::mutex> g(r.lock);
  // Null is turned away here because live_record_ would take it for the main module.
  platform::Module* m = module ? platform::live_record_(r, module) : nullptr;
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The count does not go below zero. At zero, an always-loaded module reports success and any
  // other reports that it is not loaded.
  if (m->loads > 0) {
    --m->loads;
    return TRUE;
  }
  if (m->always_loaded) return TRUE;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return FALSE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  platform::Registry& r = platform::registry();
  std::lock_guard<std::mutex> g(r.lock);
  platform::Module* m = platform::live_record_(r, module);
  if (!m || (m->loads == 0 && !m->always_loaded)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // Below 0x10000 the "name" is an ordinal, never a pointer to read.
  if (reinterpret_cast<uintptr_t>(name) < 0x10000) {
    // A null name ends here too, since its value is below 0x10000.
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  auto it = m->exports.find(name);
  if (it == m->exports.end()) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return it->second;
}

HMODULE GetModuleHandleA(LPCSTR name) {
  if (!name) return platform::main_module();
  return platform::handle_of_(platform::cp1251_to_utf16(name));
}

HMODULE GetModuleHandleW(LPCWSTR name) {
  if (!name) return platform::main_module();
  return platform::handle_of_(name);
}
