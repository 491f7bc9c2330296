/*
 * Shows an error box holding the caller's text, the latest log lines and any extra text, and turns
 * the pressed button into a small result code. recent_log_lines fills a ring of slots from the log
 * file and returns it oldest first. The overload for exceptions uses the type name as caption and
 * forwards to the main one. A failure while reporting is logged if possible and answered with 1.
 */
#include "q/report_error.h"

#include <sstream>
#include <typeinfo>

#include "q/file.h"
#include "q/log.h"
#include "platform/text.h"
#include "q/type_name.h"
#include "win32/msgbox.h"

namespace quern {

namespace {

const int kSlots = 10;
const size_t kLongestLine = 258;

// Bytes of the form 10xxxxxx continue a character and are not counted.
bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The bits have the values box_result returns: 1 abort or cancel, 2 retry, 4 ignore. Bit 1 alone
// offers no choice, so it is cleared and gives a plain OK box, as does any sum other than 3 or 7.
UINT button_style(int buttons) {
  if ((buttons & 6) == 0) buttons &= ~1;
  if (buttons == 3) return MB_RETRYCANCEL;
  if (buttons == 7) return MB_ABORTRETRYIGNORE | MB_DEFBUTTON2;
  return MB_OK;
}

int box_result(int answer) {
  switch (answer) {
    case IDCANCEL:
    case IDABORT: return 1;
    case IDRETRY:
    case IDTRYAGAIN: return 2;
    case IDIGNORE:
    case IDCONTINUE: return 4;
    default: return 0;
  }
}

}  // namespace

std::string recent_log_lines(const char* path) {
  std::string slots[kSlots];
  int slot = 0;
  File file;
  if (path && file.open(path, kFileRead)) {
    // The log is UTF-8: a line is measured in characters, however many bytes each takes.
    std::string line;
    size_t characters = 0;
    bool too_long = false;
    char chunk[4096];
    for (int n; !too_long && (n = file.read(chunk, sizeof chunk)) > 0;) {
      for (int i = 0; i < n; ++i) {
        if (chunk[i] != '\n') {
          line.push_back(chunk[i]);
          // The 259th character ends the whole read, so neither this line nor anything after it is
          // shown.
          if (!is_utf8_continuation(chunk[i]) && ++characters > kLongestLine) {
            too_long = true;
            break;
          }
          continue;
        }
        slots[slot] = line;
        slot = (slot + 1) % kSlots;
        line.clear();
        characters = 0;
      }
    }
    // A last line without a newline still counts.
    if (!too_long && !line.empty()) {
      slots[slot] = line;
      slot = (slot + 1) % kSlots;
    }
  }
  // The read that ended the file (or the line too long) leaves its slot empty, so nine remain.
  slots[slot].clear();
  std::string out;
  // Starting just after slot gives the oldest line first: with slot at 3 the order is 4 to 9, then
  // 0 to 3. Blank log lines are left out.
  for (int k = 1; k <= kSlots; ++k) {
    const std::string& s = slots[(slot + k) % kSlots];
    // Narrow, as the box's text: every letter kept, those beyond windows-1251 as escapes.
    if (!s.empty()) out += platform::escaped_cp1251(platform::utf8_to_utf16(s)) + "\n";
  }
  return out;
}

int report_error(const char* text, const char* caption, int buttons, HWND owner, const char* extra) {
  try {
    std::ostringstream message;
    if (text) message << text << "\n\n";
    const char* log_path = log_info.file_path();
    if (log_path && *log_path) {
      message << "Recent log entries (\"" << log_path << "\"):\n";
      // Read where the log was actually opened; the opener may have chosen another folder.
      LogStream* stream = log_info.stream();
      std::string where = stream ? stream->buffer()->opened_path() : std::string();
      message << recent_log_lines(where.empty() ? log_path : where.c_str()) << "\n";
    }
    if (extra) message << extra;
    const std::string shown = message.str();
    int answer = MessageBoxA(owner, shown.c_str(), caption,
                             button_style(buttons) | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
    return box_result(answer);
  } catch (const std::exception& e) {
    // Logging can throw as well, and nothing may escape from here.
    try {
      log_error.record() << "q::report_error() failed with std::exception: " << e.what() << std::endl;
    } catch (...) {
    }
    return 1;
  } catch (...) {
    try {
      log_error.record() << "q::report_error() failed" << std::endl;
    } catch (...) {
    }
    return 1;
  }
}

int report_error(const std::exception& e, int buttons, HWND owner, const char* extra) {
  std::string caption;
  try {
    // std::exception is polymorphic, so typeid yields the actual type thrown; if naming it fails,
    // the caption stays empty.
    caption = type_name(typeid(e));
  } catch (...) {
  }
  return report_error(e.what(), caption.c_str(), buttons, owner, extra);
}

}  // namespace quern
