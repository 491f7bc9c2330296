#pragma once
// The blocking error box, which also shows the last lines of the main log.
#include <exception>

#include <string>

#include "win32/base.h"

namespace quern {

// Buttons: 3 Retry and Cancel; 7 Abort, Retry and Ignore (Retry preselected); anything else OK.
// Returns 1 for Cancel or Abort, 2 for Retry, 4 for Ignore, 0 otherwise. Never throws.
int report_error(const char* text, const char* caption, int buttons = 0, HWND owner = nullptr,
                 const char* extra = nullptr);
// The exception's text, with its type name as the caption.
int report_error(const std::exception& e, int buttons = 0, HWND owner = nullptr, const char* extra = nullptr);

// The last nine non-empty lines of a UTF-8 text file (the log), each followed by "\n" (at most
// 258 characters per line; a longer line ends the reading), as narrow text with escapes.
std::string recent_log_lines(const char* path);

}  // namespace quern
