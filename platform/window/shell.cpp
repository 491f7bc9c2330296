// Opening documents and web addresses with the desktop's handler.
#include <strings.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "platform/text.h"
#include "platform/window/window_state.h"
#include "win32/shell.h"

namespace {

// A ShellExecute result is a number carried in a handle type; values above 32 mean success.
HINSTANCE result_(int code) { return reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(code)); }

// Web addresses go as they are; anything else is a file, given as a file URL.
std::string url_of_(const std::string& target) {
  // `rfind` from position 0 is a prefix test; mail addresses need it because they have no "://".
  if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0) return target;
  std::string path = target;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  char absolute[PATH_MAX];
  // Where `realpath` fails, the path with its slashes turned goes into the URL as it stands.
  if (realpath(path.c_str(), absolute)) path = absolute;
  return "file://" + path;
}

HINSTANCE open_(const std::string& verb, const std::string& target) {
  // An empty verb means open. Another verb, such as "print", is refused before the target is
  // looked at.
  if (!verb.empty() && strcasecmp(verb.c_str(), "open") != 0) return result_(SE_ERR_NOASSOC);
  if (target.empty()) return result_(SE_ERR_FNF);
  platform::window::State& s = platform::window::state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.backend_locked().open_url(url_of_(target)) ? result_(42) : result_(SE_ERR_NOASSOC);
}

}  // namespace

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, INT) {
  // A null file becomes an empty string, which `open_` answers with SE_ERR_FNF.
  return open_(verb ? verb : "", file ? platform::native_from_path_name(platform::cp1251_to_utf16(file)) : std::string());
}

HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR, LPCWSTR, INT) {
  return open_(verb ? platform::utf16_to_utf8(verb) : "", file ? platform::native_from_path_name(file) : std::string());
}
