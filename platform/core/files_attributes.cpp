/*
 * Answers Win32 attribute queries and changes from POSIX file metadata. The public calls resolve
 * the path and stat the target through one shared helper, which sets the last error on failure,
 * and then translate the result. The translators in the detail namespace take stat data, so code
 * holding an open descriptor can use them too.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/core/fs_internal.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace platform::fs::detail {

// Only the owner's write bit decides read-only: mode 0444 gives archive plus read-only, 0644 just
// archive.
DWORD attributes_of(const struct stat& st) {
  DWORD a = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  return a;
}

// The stat data describes a link's target, so a separate lstat is needed to notice the link
// itself.
DWORD attributes_of(const std::string& native, const struct stat& st) {
  struct stat link;
  const bool is_link = ::lstat(native.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
  return attributes_of(st) | (is_link ? FILE_ATTRIBUTE_REPARSE_POINT : 0);
}

uint64_t write_time_of(const struct stat& st) { return filetime_from_unix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec); }

uint64_t access_time_of(const struct stat& st) { return filetime_from_unix(st.st_atim.tv_sec, st.st_atim.tv_nsec); }

namespace {
uint64_t birth_or_write(int dirfd, const char* path, int flags, const struct stat& st) {
  struct statx sx;
  // A file system may not record birth times even when the call succeeds, so the returned mask is
  // checked before the field is used. The write time stands in otherwise.
  if (::statx(dirfd, path, flags, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
    return filetime_from_unix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
  }
  return write_time_of(st);
}
}  // namespace

uint64_t creation_time_of(const std::string& native, const struct stat& st) {
  return birth_or_write(AT_FDCWD, native.c_str(), 0, st);
}

// AT_EMPTY_PATH makes statx query the descriptor itself, so a rename since the open does not
// matter.
uint64_t creation_time_of(int fd, const struct stat& st) { return birth_or_write(fd, "", AT_EMPTY_PATH, st); }

}  // namespace platform::fs::detail

namespace {

namespace detail = platform::fs::detail;
using platform::fs::Intent;
using platform::fs::Resolved;

bool stat_existing(LPCSTR path, Resolved& r, struct stat& st) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!detail::resolve_or_fail(path, Intent::existing, r)) return false;
  if (::stat(r.native.c_str(), &st) != 0) {
    detail::fail_errno(errno);
    return false;
  }
  return true;
}

}  // namespace

DWORD GetFileAttributesA(LPCSTR path) {
  Resolved r;
  struct stat st;
  if (!stat_existing(path, r, st)) return INVALID_FILE_ATTRIBUTES;
  return detail::attributes_of(r.native, st);
}

BOOL GetFileAttributesExA(LPCSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
  if (level != GetFileExInfoStandard || !info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Resolved r;
  struct stat st;
  if (!stat_existing(path, r, st)) return FALSE;
  auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(info);
  data->dwFileAttributes = detail::attributes_of(r.native, st);
  data->ftCreationTime = platform::fs::to_filetime(detail::creation_time_of(r.native, st));
  data->ftLastAccessTime = platform::fs::to_filetime(detail::access_time_of(st));
  data->ftLastWriteTime = platform::fs::to_filetime(detail::write_time_of(st));
  // Directories report zero. A 5 GiB file is 0x140000000, split into high 1 and low 0x40000000.
  const uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(size);
  return TRUE;
}

BOOL SetFileAttributesA(LPCSTR path, DWORD attributes) {
  Resolved r;
  struct stat st;
  if (!stat_existing(path, r, st)) return FALSE;
  mode_t mode = st.st_mode & 07777;
  // Setting read-only drops all three write bits, so 0664 becomes 0444. Clearing it restores only
  // the owner's, giving 0644. Other attributes are ignored.
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  } else if (!(mode & S_IWUSR)) {
    mode |= S_IWUSR;
  }
  if (::chmod(r.native.c_str(), mode) != 0) {
    detail::fail_errno(errno);
    return FALSE;
  }
  return TRUE;
}
