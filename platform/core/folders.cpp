/*
 * Answers the Windows calls for special folders and short paths from the user's home and XDG
 * folders. A CSIDL code goes through special_folder, which picks a native path and makes it if
 * asked; the public calls then convert that path to CP1251 or UTF-16. The calls that fill a
 * caller's buffer finish in copy_path, which holds them to MAX_PATH. Short paths take a separate
 * way: the name is looked up and handed back unchanged.
 */
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/fs_internal.h"
#include "platform/text.h"
#include "win32/errors.h"
#include "win32/folders.h"

namespace platform::fs::detail {

std::string home_folder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  // The strings of `pw` lie inside this buffer, so pw_dir has to be copied into the returned
  // string before the buffer goes.
  std::vector<char> buf(4096);
  struct passwd pw;
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir) {
    return found->pw_dir;
  }
  return std::string();
}

namespace {

// A lone "/" keeps its slash, since stripping it would leave an empty path: "/home/a//" gives
// "/home/a", "/" stays "/".
std::string without_trailing_slash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string xdg_folder(const char* variable, const char* below_home) {
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return without_trailing_slash(value);
  const std::string home = home_folder();
  if (home.empty()) return std::string();
  return without_trailing_slash(home) + "/" + below_home;
}

}  // namespace platform::fs::detail

namespace {

using platform::fs::detail::home_folder;
using platform::fs::detail::without_trailing_slash;
using platform::fs::detail::xdg_folder;

// `ok` promises a name, not a folder on disk: without the create flag a missing folder is `ok`
// too. `unknown` leaves the last error alone, so each caller reports it in its own way.
enum class Folder { unknown, unavailable, ok };

// errno set when false.
bool make_folders(const std::string& path) {
  // Runs up to and including size(), so the last part is made though no slash follows it: "/a/b"
  // makes "/a" at i = 2 and "/a/b" at i = 4.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    const std::string part = path.substr(0, i);
    if (::mkdir(part.c_str(), 0777) == 0) {
      platform::fs::detail::flush_made_folder(part);
      platform::fs::note_changed(part);
    } else if (errno != EEXIST) {
      return false;
    }
  }
  // EEXIST also comes back for a plain file, so the end result is checked. stat follows links, so
  // a link to a folder passes.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  // stat succeeded here and set no errno, but the caller turns errno into the last error.
  if (!S_ISDIR(st.st_mode)) errno = ENOTDIR;
  return S_ISDIR(st.st_mode);
}

// The last error says why a folder is unavailable.
Folder special_folder(int csidl, std::string& out) {
  switch (csidl & ~CSIDL_FLAG_MASK) {
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA: out = xdg_folder("XDG_DATA_HOME", ".local/share"); break;
    case CSIDL_COMMON_APPDATA: out = xdg_folder("XDG_STATE_HOME", ".local/state"); break;
    case CSIDL_PERSONAL: out = without_trailing_slash(home_folder()); break;
    default: return Folder::unknown;
  }
  if (out.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return Folder::unavailable;
  }
  // A folder the system cannot name whole is refused before any of it is made: no file could be
  // opened in it.
  if (out.size() >= PATH_MAX) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return Folder::unavailable;
  }
  // Made only when asked: a run that writes nothing (a screen saver) names its folders without
  // making any in a fresh account; a missing one is still named, for its writer to make.
  if (csidl & CSIDL_FLAG_CREATE) {
    if (make_folders(out)) return Folder::ok;
    SetLastError(platform::win32_error_from_errno(errno));
    return Folder::unavailable;
  }
  struct stat st;
  const int error = ::stat(out.c_str(), &st) == 0 ? (S_ISDIR(st.st_mode) ? 0 : ENOTDIR) : errno;
  if (error == 0 || error == ENOENT) return Folder::ok;
  SetLastError(platform::win32_error_from_errno(error));
  return Folder::unavailable;
}

// The buffer must hold MAX_PATH units, terminator included, so a text of MAX_PATH units is already
// refused, before anything is written. The length counts converted units, not native bytes.
template <class Unit, class Text>
bool copy_path(const Text& text, Unit* buffer) {
  if (text.size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  for (size_t i = 0; i < text.size(); ++i) buffer[i] = static_cast<Unit>(text[i]);
  buffer[text.size()] = 0;
  return true;
}

template <class Unit, class Convert>
BOOL special_folder_path(Unit* path, int csidl, Convert convert) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Cleared first, so a failure leaves the caller an empty string.
  path[0] = 0;
  std::string folder;
  switch (special_folder(csidl, folder)) {
    case Folder::unknown: SetLastError(ERROR_PATH_NOT_FOUND); return FALSE;
    case Folder::unavailable: return FALSE;
    case Folder::ok: break;
  }
  return copy_path(convert(folder), path) ? TRUE : FALSE;
}

// With too little room nothing is written and the needed size, terminator included, is returned;
// on success the terminator is not counted. For 10 units, a size of 10 returns 11, a size of 11
// writes the name and returns 10.
template <class Unit>
DWORD short_path(const Unit* long_path, Unit* short_path_out, DWORD size) {
  if (!long_path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string units;
  for (const Unit* p = long_path; *p; ++p) units += static_cast<char16_t>(*p);
  platform::fs::Resolved r;
  if (!platform::fs::detail::resolve_or_fail(std::u16string_view(units), platform::fs::Intent::existing, r)) return 0;
  if (!short_path_out || units.size() >= size) return static_cast<DWORD>(units.size() + 1);
  // Copied from `units`, not from the argument, so both pointers may name the same buffer.
  for (size_t i = 0; i < units.size(); ++i) short_path_out[i] = static_cast<Unit>(units[i]);
  short_path_out[units.size()] = 0;
  return static_cast<DWORD>(units.size());
}

}  // namespace

namespace platform::fs {

// `path` is set on failure too: empty for an unknown code, and the folder's real name where one
// was found but could not be used.
HRESULT special_folder_path(int csidl, bool create, std::string& path) {
  std::string folder;
  const Folder got = special_folder(create ? csidl | CSIDL_FLAG_CREATE : csidl & ~CSIDL_FLAG_CREATE, folder);
  // Without a home there is no folder to name: a name no write can reach stands for it (the
  // resolver refuses '<' and '>'), never a folder of the current one or the root.
  path = folder.empty() ? std::string(got == Folder::unknown ? "" : "<no home folder>")
                        : platform::cp1251_path_from_native(folder);
  switch (got) {
    case Folder::unknown: SetLastError(ERROR_INVALID_PARAMETER); return E_INVALIDARG;
    case Folder::unavailable: return E_FAIL;
    case Folder::ok: break;
  }
  return S_OK;
}

}  // namespace platform::fs

// There is no separate create argument: the folder is made only if the code itself carries
// CSIDL_FLAG_CREATE.
HRESULT SHGetFolderPathA(HWND, int csidl, HANDLE, DWORD, LPSTR path) {
  if (!path) return E_INVALIDARG;
  path[0] = 0;
  std::string folder;
  switch (special_folder(csidl, folder)) {
    case Folder::unknown: return E_INVALIDARG;
    case Folder::unavailable: return E_FAIL;
    case Folder::ok: break;
  }
  return copy_path(platform::cp1251_path_from_native(folder), path) ? S_OK : E_FAIL;
}

BOOL SHGetSpecialFolderPathA(HWND, LPSTR path, int asked, BOOL create) {
  // `create` alone decides: a create flag already in `asked` is dropped when it is FALSE.
  const int csidl = create ? asked | CSIDL_FLAG_CREATE : asked & ~CSIDL_FLAG_CREATE;
  return special_folder_path(path, csidl, [](const std::string& f) { return platform::cp1251_path_from_native(f); });
}

BOOL SHGetSpecialFolderPathW(HWND, LPWSTR path, int asked, BOOL create) {
  const int csidl = create ? asked | CSIDL_FLAG_CREATE : asked & ~CSIDL_FLAG_CREATE;
  return special_folder_path(path, csidl, [](const std::string& f) { return platform::utf16_path_from_native(f); });
}

// The overload for wchar_t, a type apart from LPWSTR's unit here. Each UTF-16 unit fills one
// element, so a surrogate pair stays two.
BOOL SHGetSpecialFolderPathW(HWND, wchar_t* path, int asked, BOOL create) {
  const int csidl = create ? asked | CSIDL_FLAG_CREATE : asked & ~CSIDL_FLAG_CREATE;
  return special_folder_path(path, csidl, [](const std::string& f) { return platform::utf16_path_from_native(f); });
}

DWORD GetShortPathNameW(LPCWSTR long_path, LPWSTR short_path_out, DWORD size) {
  return short_path(long_path, short_path_out, size);
}

// `size` and the result count wchar_t elements, not bytes.
DWORD GetShortPathNameW(const wchar_t* long_path, wchar_t* short_path_out, DWORD size) {
  return short_path(long_path, short_path_out, size);
}
