/*
 * Handles exceptions on their way out: the throw site is remembered, an optional assertion box is
 * asked, the event is logged, and the answer becomes the returned bool. The throw_ helpers that
 * take a site build a standard exception and pass it to throw_reported.
 */
#include <atomic>
#include <csignal>
#include <stdexcept>
#include <typeinfo>

#include "q/assertion_box.h"
#include "q/exception.h"
#include "q/log.h"
#include "q/type_name.h"
#include "win32/debug.h"

namespace quern {

// Kept per thread, and overwritten by the next report on the same thread.
thread_local ThrowSite last_throw_site = {nullptr, 0, nullptr};
bool assertion_boxes_enabled = false;

namespace {

std::atomic<AssertionBox> g_assertion_box{&show_assertion_message};

int ask_box(const ThrowSite& site, const char* message) {
  // Loaded once, so the pointer tested is the one called even if set_assertion_box runs meanwhile.
  // Without a box the answer is 1, which hook_result turns into false.
  AssertionBox box = g_assertion_box.load();
  if (!assertion_boxes_enabled || !box) return 1;
  return box(site, message);
}

// Retry breaks into the debugger, Ignore goes on, Abort ends the process.
bool hook_result(int answer) {
  switch (answer) {
    case 0: return true;
    // The return is reached only if a SIGABRT handler returns or the signal is ignored.
    case 2: std::raise(SIGABRT); return true;
    default: return false;
  }
}

}  // namespace

void set_assertion_box(AssertionBox box) { g_assertion_box = box; }

bool report_exception_(const ThrowSite& site, const std::exception& e) {
  last_throw_site = site;
  const char* text = e.what();
  int answer = ask_box(site, text);
  try {
    exception_log().record() << type_name(typeid(e)) << "\n    " << site << "\n    " << text << std::endl;
  } catch (...) {
    // The hook never throws on its own account.
  }
  return hook_result(answer);
}

bool report_unknown_exception_(const ThrowSite& site, const void*) {
  last_throw_site = site;
  int answer = ask_box(site, "Unknown Exception");
  try {
    exception_log().record() << "Unknown Exception: " << "    " << site << "..." << std::endl;
  } catch (...) {
  }
  return hook_result(answer);
}

void debug_break_() { DebugBreak(); }

void throw_logic_error(const ThrowSite& site, const char* text) {
  // A std::string must not be built from null, so null becomes an empty text.
  throw_reported(site, std::logic_error(text ? text : ""));
}

void throw_domain_error(const ThrowSite& site, const char* text) {
  throw_reported(site, std::domain_error(text ? text : ""));
}

void throw_runtime_error(const ThrowSite& site, const char* text) {
  throw_reported(site, std::runtime_error(text ? text : ""));
}

void throw_exception(const char* text) { throw Exception(text); }

}  // namespace quern
