// The calls on names of the program's own making: the last component exactly as spelt, links
// never followed. Every other call of the layer finds a missing name again ignoring case and looks
// through links, as the game's data files need; these are where a player's file must not be met.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/core/fs_internal.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "win32/errors.h"

namespace platform::fs {

namespace detail {

int rename_no_replace(const std::string& from, const std::string& to) {
  int r = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without the flag: the target was checked just before.
    r = ::rename(from.c_str(), to.c_str());
  }
  return r;
}

}  // namespace detail

namespace {

// The native path: the folder found as every path is, the last name as spelt.
bool exact_native(const std::string& path, std::string& native) {
  std::string_view text(path);
  while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.remove_suffix(1);
  const size_t cut = text.find_last_of("/\\");
  const std::string_view name = cut == std::string_view::npos ? text : text.substr(cut + 1);
  if (name.empty() || name == "." || name == ".." || name.find(':') != std::string_view::npos) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  const std::string folder(cut == std::string_view::npos ? std::string_view(".") : text.substr(0, cut == 0 ? 1 : cut));
  Resolved resolved;
  if (!detail::resolve_or_fail(folder, Intent::existing, resolved)) return false;
  native = detail::join(resolved.native, native_from_path_name(cp1251_to_utf16(name)));
  return true;
}

Entry entry_of(const std::string& native) {
  struct stat st;
  if (::lstat(native.c_str(), &st) != 0) return Entry::none;
  if (S_ISLNK(st.st_mode)) return Entry::link;
  return S_ISDIR(st.st_mode) ? Entry::folder : Entry::other;
}

bool remove_native(const std::string& native, bool keep_folder) {
  if (entry_of(native) != Entry::folder) {
    if (::unlink(native.c_str()) == 0 || errno == ENOENT) {
      note_changed(native);
      return true;
    }
    detail::fail_errno(errno);
    return false;
  }
  std::vector<std::string> names;
  if (!detail::names_in(native, names)) {
    detail::fail_errno(errno);
    return false;
  }
  bool all = true;
  for (const std::string& name : names) all = remove_native(detail::join(native, name), false) && all;
  if (!all || keep_folder) return all;
  if (::rmdir(native.c_str()) != 0) {
    detail::fail_errno(errno);
    return false;
  }
  note_changed(native);
  return true;
}

}  // namespace

Entry exact_entry(const std::string& path) {
  std::string native;
  return exact_native(path, native) ? entry_of(native) : Entry::none;
}

bool rename_exact(const std::string& from, const std::string& to) {
  std::string source, target;
  if (!exact_native(from, source) || !exact_native(to, target)) return false;
  if (entry_of(target) != Entry::none) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return false;
  }
  if (detail::rename_no_replace(source, target) != 0) {
    detail::fail_errno(errno);
    return false;
  }
  note_changed(source);
  note_changed(target);
  note_write_progress();
  detail::flush_made_folder(target);
  if (detail::parent_of(source) != detail::parent_of(target)) detail::flush_made_folder(source);
  return true;
}

bool make_exact_folder(const std::string& path) {
  std::string native;
  if (!exact_native(path, native)) return false;
  if (::mkdir(native.c_str(), 0777) != 0) {
    detail::fail_errno(errno);
    return false;
  }
  detail::flush_made_folder(native);
  note_changed(native);
  return true;
}

bool remove_exact(const std::string& path, bool keep_folder) {
  std::string native;
  if (!exact_native(path, native)) return false;
  return remove_native(native, keep_folder);
}

}  // namespace platform::fs
