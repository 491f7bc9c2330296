#pragma once
// What the engine leaves behind when the process crashes: the failing thread's call stack with
// the names, types and values of each frame's parameters in the main log, and a minidump file
// next to the executable. The library installs its own unhandled-exception filter for this; the
// framework's crash handler replaces it and calls the dump writer itself.
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "q/io/ptr.h"
#include "win32/dbghelp.h"

namespace quern {

// When not empty, the dump file's full path. Otherwise the dump is named after the executable
// (or "minidump"), with the suffix before ".dmp". Nothing here changes them.
extern std::string minidump_path;
extern std::string minidump_suffix;

// Installs the library's unhandled-exception filter; only the first call in the process does.
void install_minidump_filter();

// Logs the call stack and writes the dump; false when no dump was written. The file's path, as
// the file was opened (a bare name goes to the output folder or a fallback), goes to *written.
bool write_minidump(EXCEPTION_POINTERS* pointers, std::string* written = nullptr);
bool write_minidump_to(const char* path, EXCEPTION_POINTERS* pointers, std::string* written = nullptr);

// One parameter of one frame: its display text and its values, outermost first.
class TypeAndValue {
 public:
  // frame_base plus the symbol's offset is where the value lies.
  TypeAndValue(HANDLE process, const SYMBOL_INFO& symbol, DWORD64 frame_base,
               const std::map<std::string, std::string>& aliases);

  const std::string& name() const { return impl_->name; }
  ULONG tag() const { return impl_->tag; }
  ULONG base_type() const { return impl_->base_type; }
  int pointer_depth() const { return impl_->pointer_depth; }
  DWORD64 address() const { return impl_->address; }
  const std::vector<std::string>& values() const { return impl_->values; }

  // The debugging library's name of a basic-type code ("unknown_type" for codes it lacks).
  static const char* basic_type_name(ULONG code);

 private:
  struct Impl {
    std::string name;
    std::string type_text;
    ULONG tag = 0;
    ULONG base_type = 0;
    int pointer_depth = 0;
    DWORD64 address = 0;
    std::vector<std::string> values;
  };
  void add_values_(DWORD64 address, int depth);
  Ptr<Impl> impl_;
};

class CallStackLogger {
 public:
  static constexpr DWORD kTimeoutMs = 5000;
  static constexpr int kMaxFrames = 512;

  CallStackLogger();
  ~CallStackLogger();
  CallStackLogger(const CallStackLogger&) = delete;
  CallStackLogger& operator=(const CallStackLogger&) = delete;

  // Writes the call stack of the thread into out, giving up after kTimeoutMs.
  void log_call_stack(std::ostream& out);

  HANDLE process = nullptr;
  HANDLE thread = nullptr;
  bool owns_handles = true;
  // Where the walk starts; null means the thread's own context.
  const CONTEXT* context = nullptr;
  std::map<std::string, std::string> aliases;
};

}  // namespace quern
