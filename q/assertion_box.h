#pragma once
// The interactive form of the report hook: a blocking Abort/Retry/Ignore box that shows a
// failure and where it happened, guarded against being opened again from inside itself.
#include "q/critical_section.h"
#include "q/exception.h"

namespace quern {

// Held for the whole of show_assertion_message; made on first use.
CriticalSection& assertion_lock();
// The number of boxes open minus one: -1 while none is.
extern int assertion_depth;

// 0 Retry (break into the debugger), 1 Ignore (go on), 2 Abort (end the process).
int show_assertion_message(const ThrowSite& site, const char* message);

// What shows the box; report_error unless replaced. A null reporter restores report_error.
using AssertionReporter = int (*)(const char* text, const char* caption, int buttons, HWND owner,
                                  const char* extra);
void set_assertion_reporter(AssertionReporter reporter);

}  // namespace quern
