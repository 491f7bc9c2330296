#pragma once
// Spies in a stand-in library's export table: each spied export writes its call, arguments and
// all, to one log and then runs the stand-in's own function, so the music really plays while
// tests read exactly what the back-ends sent. Tests write the expected lines with Call().
#include <cinttypes>
#include <cstdio>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/modules.h"

namespace music_test {

inline std::vector<std::string>& SpyLog() {
  static std::vector<std::string> log;
  return log;
}

inline std::map<std::string, FARPROC>& RealExports() {
  static std::map<std::string, FARPROC> real;
  return real;
}

// Signed values in decimal, unsigned ones (handles, flags, positions) in hex, pointers only as
// set or null, texts quoted.
template <class T>
std::string Arg(T v) {
  char text[32];
  if constexpr (std::is_pointer<T>::value) {
    return v ? "ptr" : "null";
  } else if constexpr (std::is_signed<T>::value) {
    std::snprintf(text, sizeof text, "%" PRId64, static_cast<int64_t>(v));
  } else {
    std::snprintf(text, sizeof text, "0x%" PRIx64, static_cast<uint64_t>(v));
  }
  return text;
}
inline std::string Arg(const char* v) { return v ? "\"" + std::string(v) + "\"" : "null"; }

template <class... A>
std::string Call(const std::string& name, A... args) {
  const std::vector<std::string> parts = {Arg(args)...};
  std::string line = name + "(";
  for (size_t i = 0; i < parts.size(); ++i) line += (i ? ", " : "") + parts[i];
  return line + ")";
}

template <const char* Name, class Fn>
struct Spy;

template <const char* Name, class R, class... A>
struct Spy<Name, R (*)(A...)> {
  static R Fn(A... args) {
    SpyLog().push_back(Call(Name, args...));
    return reinterpret_cast<R (*)(A...)>(RealExports().at(Name))(args...);
  }
};

template <const char* Name, class Fn>
platform::ModuleExport SpyExport() {
  return platform::ModuleExport{Name, reinterpret_cast<FARPROC>(&Spy<Name, Fn>::Fn)};
}

// Registers `module` with `exports`, the ones named in `spies` replaced by their spies, and
// empties the log.
inline void InstallSpies(const std::string& module, std::vector<platform::ModuleExport> exports,
                         const std::vector<platform::ModuleExport>& spies) {
  for (platform::ModuleExport& e : exports) {
    for (const platform::ModuleExport& s : spies) {
      if (s.name != e.name) continue;
      RealExports()[e.name] = e.proc;
      e.proc = s.proc;
    }
  }
  platform::register_module(module, std::move(exports));
  SpyLog().clear();
}

// The log lines whose call starts with `prefix`.
inline std::vector<std::string> SpyLines(const std::string& prefix) {
  std::vector<std::string> lines;
  for (const std::string& line : SpyLog())
    if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
  return lines;
}

}  // namespace music_test
