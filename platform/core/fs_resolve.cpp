/*
 * Turns paths written the Windows way, with either slash, a drive letter or another letter case,
 * into names on a case-sensitive disk, and gives full or relative spellings back. parse() settles
 * separators, "." and ".." from the text alone. resolve() then tries the exact spelling on disk
 * and falls back to find_folded, one folder at a time, only when that is missing. Failures travel
 * as Win32 codes in Parsed and Resolved; only resolve_or_fail and fail_errno hand them to
 * SetLastError. The current folder and PLATFORM_DRIVES are read again whenever a path needs them,
 * so nothing here goes stale.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/core/fs_internal.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "win32/errors.h"

namespace platform::fs {

namespace {

bool is_separator(char16_t c) { return c == u'/' || c == u'\\'; }

bool is_ascii_letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Characters Windows never allows in a name; wildcards are for searches only.
bool is_bad_name_char(char16_t c) {
  return c < 32 || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u'?' || c == u'*' || c == u':';
}

// The buffer doubles while getcwd reports ERANGE. On any other failure errno is left as it was,
// for parse() to translate.
bool current_dir(std::string& out) {
  std::vector<char> buf(256);
  for (;;) {
    if (::getcwd(buf.data(), buf.size())) {
      out = buf.data();
      return true;
    }
    if (errno != ERANGE) return false;
    buf.resize(buf.size() * 2);
  }
}

// Runs of slashes count as one and leave no empty parts: "//a/b/" gives "a", "b". The leading
// slash is lost, so callers must know whether the path was absolute.
std::vector<std::string> split_native(const std::string& path) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    size_t j = i;
    while (j < path.size() && path[j] != '/') ++j;
    if (j > i) parts.push_back(path.substr(i, j - i));
    i = j;
  }
  return parts;
}

// A path taken apart: a root that ".." never leaves, the current folder's components (which ".."
// may remove), and the path's own components.
struct Parsed {
  // Left empty for a drive path when the caller asked for no drive folder.
  std::string root;
  std::vector<std::string> base;
  std::vector<std::string> rest;
  char16_t drive = 0;  // as the caller wrote it, for drive paths
  DWORD error = ERROR_SUCCESS;
};

// Empty when the variable is unset or blank, which callers take as having no drives. Trailing
// slashes go, but a lone "/" stays.
std::string drives_root() {
  const char* drives = std::getenv("PLATFORM_DRIVES");
  if (!drives || !*drives) return std::string();
  std::string root(drives);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

// need_drive_folder is true where the disk will be touched; full_path passes false, so it can
// spell a drive path without PLATFORM_DRIVES.
Parsed parse(std::u16string_view path, bool need_drive_folder) {
  Parsed p;
  if (path.empty()) {
    p.error = ERROR_PATH_NOT_FOUND;
    return p;
  }
  size_t i = 0;
  if (path.size() >= 2 && path[1] == u':' && is_ascii_letter(path[0])) {
    p.drive = path[0];
    // "C:a" and "C:\a" come out alike: no current folder is kept per drive.
    i = 2;
    if (need_drive_folder) {
      std::string drives = drives_root();
      if (drives.empty()) {
        p.error = ERROR_PATH_NOT_FOUND;
        return p;
      }
      // Setting bit 0x20 lowers an ASCII letter, 'C' (0x43) to 'c' (0x63), so drive folders are
      // looked for in lower case.
      const char letter = static_cast<char>(path[0] | 0x20);
      p.root = detail::join(drives, std::string(1, letter));
    }
  } else if (is_separator(path[0])) {
    p.root = "/";
  } else {
    std::string cwd;
    if (!current_dir(cwd)) {
      p.error = win32_error_from_errno(errno);
      return p;
    }
    p.root = "/";
    p.base = split_native(cwd);
  }
  while (i < path.size()) {
    while (i < path.size() && is_separator(path[i])) ++i;
    size_t j = i;
    while (j < path.size() && !is_separator(path[j])) ++j;
    std::u16string_view comp = path.substr(i, j - i);
    i = j;
    if (comp.empty() || comp == u".") continue;
    if (comp == u"..") {
      // With /home/u current, "..\x" leaves base "home" and rest "x". Once both lists are empty
      // ".." does nothing, so "C:\..\.." stays in the drive's folder. The disk is not asked:
      // "gone\..\a" is "a" even if "gone" does not exist.
      if (!p.rest.empty()) {
        p.rest.pop_back();
      } else if (!p.base.empty()) {
        p.base.pop_back();
      }
      continue;
    }
    for (char16_t c : comp) {
      if (is_bad_name_char(c)) {
        p.error = ERROR_INVALID_NAME;
        return p;
      }
    }
    p.rest.push_back(native_from_path_name(comp));
  }
  return p;
}

DWORD missing_error(bool last) { return last ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND; }

Resolved finish(std::string native, bool exists, DWORD error) {
  Resolved r;
  r.native = std::move(native);
  r.exists = exists;
  r.error = error;
  return r;
}

}  // namespace

namespace detail {

std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// "/a/b" gives "/a", "/a" gives "/", "a" gives ".". note_changed looks up cached listings by this
// result, so it must be spelt as join() builds folder names.
std::string parent_of(const std::string& native) {
  size_t slash = native.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return native.substr(0, slash);
}

bool resolve_or_fail(std::string_view path, Intent intent, Resolved& out) {
  out = resolve(path, intent);
  if (out.ok()) return true;
  SetLastError(out.error);
  return false;
}

bool resolve_or_fail(std::u16string_view path, Intent intent, Resolved& out) {
  out = resolve(path, intent);
  if (out.ok()) return true;
  SetLastError(out.error);
  return false;
}

// The error comes as an argument so that a caller can save errno, clean up, and report the saved
// value.
DWORD fail_errno(int err) {
  DWORD code = win32_error_from_errno(err);
  SetLastError(code);
  return code;
}

// Several codes share one errno, so a trip there and back may not return the same code; codes not
// listed become EIO.
int errno_from_win32(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED: return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return EEXIST;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER: return EINVAL;
    default: return EIO;
  }
}

}  // namespace detail

Resolved resolve(std::string_view path, Intent intent) { return resolve(cp1251_to_utf16(path), intent); }

// A missing last component is an error only for Intent::existing; otherwise the result has exists
// false and ERROR_SUCCESS. A missing folder on the way is an error for every intent.
Resolved resolve(std::u16string_view path, Intent intent) {
  Parsed p = parse(path, true);
  if (p.error != ERROR_SUCCESS) return finish(std::string(), false, p.error);

  std::string prefix = p.root;
  for (const std::string& b : p.base) prefix = detail::join(prefix, b);
  struct stat st;
  if (p.rest.empty()) {
    // The root or the current folder itself.
    if (::stat(prefix.c_str(), &st) == 0) return finish(prefix, true, ERROR_SUCCESS);
    return finish(prefix, false, ERROR_PATH_NOT_FOUND);
  }

  std::string full = prefix;
  for (const std::string& c : p.rest) full = detail::join(full, c);
  if (::stat(full.c_str(), &st) == 0) return finish(full, true, ERROR_SUCCESS);
  // Another spelling can only help when something was missing; the rest, such as EACCES, is
  // reported at once.
  if (errno != ENOENT && errno != ENOTDIR) return finish(full, false, win32_error_from_errno(errno));

  // Walk the components, finding missing ones again ignoring case. Most misses are in the last
  // component, so try the parent's exact spelling first.
  const size_t n = p.rest.size();
  std::string cur = prefix;
  size_t start = 0;
  if (n >= 2) {
    std::string parent = prefix;
    for (size_t i = 0; i + 1 < n; ++i) parent = detail::join(parent, p.rest[i]);
    if (::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      cur = parent;
      start = n - 1;
    }
  }
  // The shortcut above did not apply, so the prefix itself is still unchecked.
  if (start == 0 && (::stat(prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
    return finish(full, false, ERROR_PATH_NOT_FOUND);  // no such drive or current folder
  }
  for (size_t i = start; i < n; ++i) {
    const bool last = i + 1 == n;
    std::string candidate = detail::join(cur, p.rest[i]);
    bool found = ::stat(candidate.c_str(), &st) == 0;
    if (!found) {
      if (errno != ENOENT) {
        const DWORD e = errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : win32_error_from_errno(errno);
        return finish(candidate, false, e);
      }
      std::string on_disk = detail::find_folded(cur, p.rest[i]);
      if (!on_disk.empty()) {
        candidate = detail::join(cur, on_disk);
        // A dangling link is listed but does not stat: it counts as there.
        found = ::stat(candidate.c_str(), &st) == 0 || ::lstat(candidate.c_str(), &st) == 0;
      }
    }
    if (!found) {
      if (!last) return finish(candidate, false, ERROR_PATH_NOT_FOUND);
      // For "DATA\New.txt" with "data" on disk this gives "data/New.txt": found folders take their
      // real spelling, the new name keeps the caller's.
      return finish(candidate, false, intent == Intent::existing ? missing_error(true) : ERROR_SUCCESS);
    }
    if (!last && !S_ISDIR(st.st_mode)) return finish(candidate, false, ERROR_PATH_NOT_FOUND);
    cur = candidate;
  }
  return finish(cur, true, ERROR_SUCCESS);
}

// Works from the text, so the file need not exist. "c:a\.\b" gives "c:\a\b", while a path without
// a drive comes back absolute with forward slashes. An empty string means failure.
std::string full_path(std::string_view path, DWORD* error) {
  Parsed p = parse(cp1251_to_utf16(path), false);
  if (error) *error = p.error;
  if (p.error != ERROR_SUCCESS) return std::string();
  std::string out;
  if (p.drive) {
    out += static_cast<char>(p.drive);
    out += ":\\";
    for (size_t i = 0; i < p.rest.size(); ++i) {
      if (i) out += '\\';
      out += cp1251_path_from_native(p.rest[i]);
    }
    return out;
  }
  for (const std::string& b : p.base) out += "/" + cp1251_path_from_native(b);
  for (const std::string& c : p.rest) out += "/" + cp1251_path_from_native(c);
  return out.empty() ? "/" : out;
}

// The result points into the caller's string, at the relative part or, when the path is not below
// the current folder, at its start.
const char* strip_cwd_prefix(const char* path) {
  if (!path) return path;
  std::string cwd;
  if (!current_dir(cwd)) return path;
  std::vector<std::string> expected = split_native(cwd);
  const std::string_view s(path);
  size_t i = 0;
  if (!s.empty() && (s[0] == '/' || s[0] == '\\')) {
    i = 0;
  } else if (s.size() >= 2 && s[1] == ':' && is_ascii_letter(static_cast<unsigned char>(s[0]))) {
    // The drive's folder must hold the current folder; the rest of the current folder follows.
    const std::string drives = drives_root();
    if (drives.empty()) return path;
    // With drives in /srv/d and /srv/d/c/app current, "C:" accounts for srv, d and c, leaving only
    // "app" to match: "C:\App\x" becomes "x".
    std::vector<std::string> drive = split_native(detail::join(drives, std::string(1, static_cast<char>(s[0] | 0x20))));
    if (drives[0] != '/' || drive.size() > expected.size()) return path;
    for (size_t k = 0; k < drive.size(); ++k) {
      if (drive[k] != expected[k]) return path;
    }
    expected.erase(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(drive.size()));
    i = 2;
  } else {
    return path;
  }
  const auto is_sep = [](char c) { return c == '/' || c == '\\'; };
  for (const std::string& want : expected) {
    while (i < s.size() && is_sep(s[i])) ++i;
    size_t j = i;
    while (j < s.size() && !is_sep(s[j])) ++j;
    // Whole components are compared, ignoring case, so "apple" does not pass for "app". "." and
    // ".." are not settled here and simply fail to match.
    if (!cp1251_iequal(s.substr(i, j - i), cp1251_path_from_native(want))) return path;
    i = j;
  }
  // The current folder's own name, with no separator after it, is returned unchanged.
  if (i >= s.size() || !is_sep(s[i])) return path;
  while (i < s.size() && is_sep(s[i])) ++i;
  return path + i;
}

std::string strip_cwd_prefix(const std::string& path) { return std::string(strip_cwd_prefix(path.c_str())); }

// Counts 100 ns steps from 1601: Unix time 0 gives 116444736000000000. Finer nanoseconds are
// dropped, and times before 1601 become 0.
uint64_t filetime_from_unix(int64_t seconds, int64_t nanoseconds) {
  constexpr int64_t kEpochDifference = 11644473600;  // seconds from 1601 to 1970
  const int64_t s = seconds + kEpochDifference;
  if (s < 0) return 0;
  return static_cast<uint64_t>(s) * 10000000u + static_cast<uint64_t>(nanoseconds / 100);
}

// Times before 1970 give negative seconds with nanoseconds still counting forward: one step before
// the epoch is -1 s and 999999900 ns.
void unix_from_filetime(uint64_t filetime, int64_t* seconds, int64_t* nanoseconds) {
  constexpr int64_t kEpochDifference = 11644473600;
  *seconds = static_cast<int64_t>(filetime / 10000000u) - kEpochDifference;
  *nanoseconds = static_cast<int64_t>(filetime % 10000000u) * 100;
}

}  // namespace platform::fs
