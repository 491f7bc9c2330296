#include "q/assertion_box.h"

#include <atomic>
#include <string>

#include "q/log.h"
#include "q/report_error.h"
#include "win32/input.h"
#include "win32/messages.h"

namespace quern {

int assertion_depth = -1;

namespace {

int default_reporter(const char* text, const char* caption, int buttons, HWND owner, const char* extra) {
  return report_error(text, caption, buttons, owner, extra);
}

std::atomic<AssertionReporter> g_reporter{&default_reporter};

std::string detail_text(const ThrowSite& site) {
  std::string out;
  if (site.file && *site.file) out += std::string("File:     ") + site.file + "\n";
  if (site.line != 0) out += "Line:     " + std::to_string(site.line) + "\n";
  if (site.function) out += std::string("Function: ") + site.function + "\n";
  out +=
      "\nPress 'Abort'  to stop program execution\n"
      "Press 'Retry'  to debug program\n"
      "Press 'Ignore' to continue program execution\n";
  return out;
}

int answer_of(int box_result) {
  switch (box_result) {
    case 4: return 1;
    case 2: return 0;
    default: return 2;
  }
}

}  // namespace

CriticalSection& assertion_lock() {
  static CriticalSection* lock = new CriticalSection;
  return *lock;
}

void set_assertion_reporter(AssertionReporter reporter) {
  g_reporter = reporter ? reporter : &default_reporter;
}

int show_assertion_message(const ThrowSite& site, const char* message) {
  ScopedLock hold(assertion_lock());
  if (++assertion_depth > 0) {
    // A window message handled while our box is up failed again: log it, show no second box.
    --assertion_depth;
    try {
      assertion_log_error().record() << "Nested failed assertion: \n    " << site << message << std::endl;
    } catch (...) {
    }
    return 1;
  }
  try {
    HWND owner = GetActiveWindow();
    if (owner) owner = GetLastActivePopup(owner);
    // A pending quit would close the box the moment it opens; hold it back until afterwards.
    MSG quit = {};
    const bool had_quit = PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
    const std::string detail = detail_text(site);
    const int result = g_reporter.load()(message, "Assertion failed!", 7, owner, detail.c_str());
    if (had_quit) PostQuitMessage(static_cast<int>(quit.wParam));
    --assertion_depth;
    return answer_of(result);
  } catch (...) {
    // Left raised, every later failure in the process would count as nested and show nothing.
    --assertion_depth;
    try {
      assertion_log_error().record() << "\n    " << site << "\n    "
                                     << "Unexpected exception within q::show_assertion_message()" << std::endl;
    } catch (...) {
    }
    return 2;
  }
}

}  // namespace quern
