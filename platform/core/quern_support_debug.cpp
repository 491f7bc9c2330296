/*
 * Reports whether a debugger is attached and routes debug output. A forced state wins over the
 * real one, which is read from the kernel's process status. Output goes to a buffer while
 * capturing is on, and otherwise to stderr only when a debugger counts as present.
 */
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <mutex>
#include <string>

#include "platform/text.h"
#include "win32/debug.h"

namespace {

std::atomic<int> g_forced{-1};
std::atomic<bool> g_capturing{false};

struct Capture {
  std::mutex lock;
  std::string text;
};

Capture& capture() {
  static Capture* c = new Capture;
  return *c;
}

bool traced() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return false;
  char line[256];
  bool result = false;
  while (std::fgets(line, sizeof line, f)) {
    // The number after the label is the tracing process's id, 0 when there is none.
    if (std::strncmp(line, "TracerPid:", 10) == 0) {
      result = std::atoi(line + 10) != 0;
      break;
    }
  }
  std::fclose(f);
  return result;
}

}  // namespace

BOOL IsDebuggerPresent() {
  int forced = g_forced.load();
  if (forced >= 0) return forced ? TRUE : FALSE;
  return traced() ? TRUE : FALSE;
}

void OutputDebugStringA(LPCSTR text) {
  if (!text) return;
  if (g_capturing.load()) {
    Capture& c = capture();
    std::lock_guard<std::mutex> g(c.lock);
    c.text += text;
    return;
  }
  // The text is narrow, as the engine's: the terminal reads UTF-8, a file's name as it is.
  if (IsDebuggerPresent()) std::fputs(platform::shown_utf8(std::string_view(text)).c_str(), stderr);
}

void DebugBreak() {
  // A debugger that is only forced raises nothing, because without a tracer the default action of
  // SIGTRAP ends the process.
  if (IsDebuggerPresent() && g_forced.load() != 1) std::raise(SIGTRAP);
}

namespace platform {
namespace debug {

void force_debugger_present(int state) { g_forced = state < 0 ? -1 : (state ? 1 : 0); }

void capture_output(bool on) { g_capturing = on; }

std::string take_output() {
  Capture& c = capture();
  std::lock_guard<std::mutex> g(c.lock);
  std::string out;
  // The swap empties the buffer, so the same text is not returned twice.
  out.swap(c.text);
  return out;
}

}  // namespace debug
}  // namespace platform
