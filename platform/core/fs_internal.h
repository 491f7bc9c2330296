#pragma once
// Shared by the file, search, folder and mapping calls of the layer, and the registry's store.
#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/fs.h"

namespace platform::fs::detail {

std::string join(const std::string& dir, const std::string& name);
std::string parent_of(const std::string& native);

// The on-disk spelling of a name in a folder that equals it ignoring case; empty when none does.
// Several matches: the exact one, else the lowest in byte order (logged once). A long name's
// stand-in (name_alias) finds only the name it stands for: spelt as it is, unless an entry has
// that very name; in another letter case, only where no entry's name matches.
std::string find_folded(const std::string& dir, const std::string& name);

// A name whose narrow form does not fit a MAX_PATH buffer is listed by a stand-in that does (its
// first letters, "~" and a hash of the whole name, its extension), which the resolver finds the
// name by; empty for a name that fits.
std::string name_alias(const std::string& native);

// Resolves; on failure sets GetLastError and returns false.
bool resolve_or_fail(std::string_view path, Intent intent, Resolved& out);
bool resolve_or_fail(std::u16string_view path, Intent intent, Resolved& out);

// Sets GetLastError from errno (or the given value) and returns the Windows code.
DWORD fail_errno(int err);
// The run-time's errno for a Windows code, for the C-shaped calls (fopen, mkdir, rmdir).
int errno_from_win32(DWORD error);
// Writes every byte, retrying interrupted and short writes; false with errno set on failure.
bool write_all(int fd, const char* data, size_t size);
// The names in a native folder, "." and ".." left out, as listed; false with errno set when it
// cannot be listed whole.
bool names_in(const std::string& native, std::vector<std::string>& names);
// rename(2) that never replaces what stands at `to` (EEXIST); on a file system without the flag,
// a plain rename after the caller checked the target.
int rename_no_replace(const std::string& from, const std::string& to);
// After a folder is made: its entry is flushed into the folder holding it, so a file flushed
// into the new folder is found there after a power cut (a file system may order them otherwise).
void flush_made_folder(const std::string& native);

// The file a native path's symbolic links lead to (absolute, its folder's links resolved), a file
// still missing too; empty when the path is no link or its links lead nowhere that can be named.
std::string native_link_target(const std::string& native_path);

// $HOME, else the user's entry in the password file; empty when neither names a folder.
std::string home_folder();
// An XDG base folder: the variable when it holds an absolute path, else the default below home
// (empty without a home folder).
std::string xdg_folder(const char* variable, const char* below_home);

DWORD attributes_of(const struct stat& st);
// With the reparse-point bit when the path itself is a symbolic link.
DWORD attributes_of(const std::string& native, const struct stat& st);
// Birth time when the file system keeps one, else the last write.
uint64_t creation_time_of(const std::string& native, const struct stat& st);
uint64_t creation_time_of(int fd, const struct stat& st);
uint64_t write_time_of(const struct stat& st);
uint64_t access_time_of(const struct stat& st);

}  // namespace platform::fs::detail
