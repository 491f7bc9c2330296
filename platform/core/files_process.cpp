/*
 * Answers the Win32 questions about where the program runs: module file names, the current
 * directory, the temp folder and full paths. The whole path is obtained first and then copied out
 * by one of two helpers, which differ when the buffer is short: copy_truncating for module names,
 * copy_or_size for the others. The same temp folder is the base for a private folder of the
 * current user.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/code_location.h"
#include "platform/core/fs_internal.h"
#include "platform/modules.h"
#include "platform/text.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace {

namespace detail = platform::fs::detail;

std::string executable_path() {
  std::vector<char> buf(512);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return std::string();
    // readlink neither terminates the text nor says that it was cut, so a result that fills the
    // buffer is read again with twice the room, 512 then 1024.
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

// The file a module handle names: the executable for no handle and for the module registry's
// handles (their code is the program's own), else the loaded module whose base the handle is,
// as Windows' handles are their module's base. False, with the error set, for anything else.
bool module_file(HMODULE module, std::string* path) {
  bool answers = false;
  if (!module || platform::is_module_record(module, &answers)) {
    if (module && !answers) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return false;
    }
    *path = executable_path();
    if (path->empty()) return detail::fail_errno(errno), false;
    return true;
  }
  *path = platform::debug::module_file_at(module);
  if (path->empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return false;
  }
  return true;
}

// GetModuleFileName's contract: a short buffer gets a truncated, terminated copy, the result is
// the buffer size and the last error ERROR_INSUFFICIENT_BUFFER.
template <class Unit, class Text>
DWORD copy_truncating(const Text& text, Unit* buffer, DWORD size) {
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The terminator needs a place too: "abcde" with size 6 is copied whole and gives 5; with size 5
  // it becomes "abcd" and the result equals the size.
  if (text.size() < size) {
    for (size_t i = 0; i < text.size(); ++i) buffer[i] = static_cast<Unit>(text[i]);
    buffer[text.size()] = 0;
    return static_cast<DWORD>(text.size());
  }
  for (DWORD i = 0; i + 1 < size; ++i) buffer[i] = static_cast<Unit>(text[i]);
  buffer[size - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

// The directory calls' contract: a short buffer gets nothing and the result is the size needed,
// terminator included.
DWORD copy_or_size(const std::string& text, LPSTR buffer, DWORD size) {
  // For the six characters of "C:\tmp", size 7 copies them and gives 6; size 6 copies nothing and
  // gives 7, as does a null buffer.
  if (!buffer || text.size() >= size) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

}  // namespace

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  std::string path;
  if (!module_file(module, &path)) return 0;
  return copy_truncating(platform::cp1251_path_from_native(path), buffer, size);
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  std::string path;
  if (!module_file(module, &path)) return 0;
  return copy_truncating(platform::utf16_path_from_native(path), buffer, size);
}

// Each UTF-16 unit takes one wchar_t, so a surrogate pair stays two elements, and the size counts
// elements, not bytes.
DWORD GetModuleFileNameW(HMODULE module, wchar_t* buffer, DWORD size) {
  std::string path;
  if (!module_file(module, &path)) return 0;
  return copy_truncating(platform::utf16_path_from_native(path), buffer, size);
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  std::vector<char> buf(256);
  while (!::getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE) return detail::fail_errno(errno), 0;
    buf.resize(buf.size() * 2);
  }
  return copy_or_size(platform::cp1251_path_from_native(buf.data()), buffer, size);
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  platform::fs::Resolved r;
  if (!detail::resolve_or_fail(path, platform::fs::Intent::existing, r)) return FALSE;
  if (::chdir(r.native.c_str()) != 0) {
    SetLastError(errno == ENOTDIR ? ERROR_DIRECTORY : platform::win32_error_from_errno(errno));
    return FALSE;
  }
  return TRUE;
}

namespace {

std::string temp_folder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string path = tmp && *tmp ? tmp : "/tmp";
  if (path.back() != '/') path += '/';
  return path;
}

// Ours alone: a real folder (not a link) that we own and nobody else may write to.
bool owned_folder(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string native_name_(const std::string& name) {
  return platform::native_from_path_name(platform::cp1251_to_utf16(name));
}

// The user number keeps users of a shared temp folder apart: "game" for user 1000 is
// "/tmp/game-1000" when TMPDIR is unset.
std::string own_temp_folder_native_(const std::string& name) {
  return temp_folder() + native_name_(name) + "-" + std::to_string(::getuid());
}

}  // namespace

namespace platform::fs {

// Only spells the usual path; nothing is made or checked, and own_temp_folder may settle on
// another.
std::string own_temp_folder_path(const std::string& name) {
  return platform::cp1251_path_from_native(own_temp_folder_native_(name));
}

std::string own_temp_folder(const std::string& name) {
  const std::string fixed = own_temp_folder_native_(name);
  // An existing folder is accepted only after owned_folder has looked at it, since another user
  // may have made that name first.
  if ((::mkdir(fixed.c_str(), 0700) == 0 || errno == EEXIST) && owned_folder(fixed))
    return platform::cp1251_path_from_native(fixed);
  std::string fresh = temp_folder() + native_name_(name) + "-XXXXXX";
  // mkdtemp writes a unique ending over the six X's in place and makes the folder for its owner
  // alone, so the result differs from call to call.
  if (!::mkdtemp(&fresh[0])) return std::string();
  return platform::cp1251_path_from_native(fresh);
}

}  // namespace platform::fs

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
  return copy_or_size(platform::cp1251_path_from_native(temp_folder()), buffer, size);
}

DWORD GetFullPathNameA(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* file_part) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD error = ERROR_SUCCESS;
  const std::string full = platform::fs::full_path(path, &error);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return 0;
  }
  const DWORD n = copy_or_size(full, buffer, size);
  // A copied path gives its own length and a short buffer one more, so the pointer is set only
  // into text that was written. In "C:\dir\a.txt" the last separator is at 6 and the name starts
  // at 7; "C:\dir\" names no file and gives null.
  if (file_part && n == full.size()) {
    const size_t cut = full.find_last_of("\\/");
    const bool names_file = cut != std::string::npos && cut + 1 < full.size();
    *file_part = names_file ? buffer + cut + 1 : nullptr;
  }
  return n;
}
