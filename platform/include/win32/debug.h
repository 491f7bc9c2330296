#pragma once
// The debugger calls. A debugger is present when the process is traced; tests can force the
// answer and catch what OutputDebugStringA sends (platform::debug).
#include <string>

#include "win32/base.h"

BOOL IsDebuggerPresent();
// Sent to the capture when one is on; otherwise to stderr while a debugger is present.
void OutputDebugStringA(LPCSTR text);
// Stops in the debugger (SIGTRAP); does nothing without one.
void DebugBreak();

namespace platform {
namespace debug {

// -1: ask the system (the default); 0: no debugger; 1: a debugger is attached.
void force_debugger_present(int state);
// While on, OutputDebugStringA text is kept for take_output instead of being printed.
void capture_output(bool on);
std::string take_output();

}  // namespace debug
}  // namespace platform
