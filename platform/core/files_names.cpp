/*
 * Carries out the Win32 calls that move, replace, copy and delete files and make or remove folders
 * by means of POSIX calls. A caller's path is resolved to a native one, then cases that Windows
 * refuses but the kernel may allow, such as a read-only target, are turned away before the disk is
 * changed. Failures come back as FALSE with the last error set. MoveFileExA and CopyFileA share
 * copy_contents, and both write-through options end in flush_moved.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/fs_internal.h"
#include "platform/text.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace {

namespace detail = platform::fs::detail;
using platform::fs::Intent;
using platform::fs::Resolved;

BOOL fail_bool(DWORD code) {
  SetLastError(code);
  return FALSE;
}

BOOL fail_errno() {
  detail::fail_errno(errno);
  return FALSE;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool read_only(const struct stat& st) { return !(st.st_mode & S_IWUSR); }

// The last component of a caller's path, as the kernel spells it.
std::string last_component(LPCSTR path) {
  std::string_view s(path);
  while (!s.empty() && (s.back() == '\\' || s.back() == '/')) s.remove_suffix(1);
  const size_t cut = s.find_last_of("\\/");
  if (cut != std::string_view::npos) s.remove_prefix(cut + 1);
  // A drive with no separator after it is still in front of the name: "d:a.sav" becomes "a.sav".
  if (s.size() >= 2 && s[1] == ':') s.remove_prefix(2);
  return platform::native_from_path_name(platform::cp1251_to_utf16(s));
}

// Copies contents, permissions and times. A failed copy leaves no partial target behind.
BOOL copy_contents(const std::string& from, const struct stat& src_st, const std::string& to, bool exclusive) {
  // The source is opened first, so one that cannot be read leaves an existing target untouched.
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail_errno();
  // With exclusive set, the kernel refuses a name that appeared after the caller's check; without
  // it an existing target is emptied here.
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (exclusive ? O_EXCL : 0), 0666);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    return fail_bool(err == EEXIST ? ERROR_FILE_EXISTS : detail::fail_errno(err));
  }
  // Told before any data is written, because the target is already created or emptied even if the
  // copy fails later.
  platform::fs::note_changed(to);
  std::vector<char> buf(1 << 16);
  bool ok = true;
  int err = 0;
  for (;;) {
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) ok = false, err = errno;
      break;
    }
    if (!detail::write_all(out, buf.data(), static_cast<size_t>(n))) {
      ok = false, err = errno;
      break;
    }
  }
  // Times are set after the last write, which would move the modification time again. The source's
  // mode replaces what the umask left of 0666.
  if (ok) {
    const struct timespec times[2] = {src_st.st_atim, src_st.st_mtim};
    ::futimens(out, times);
    ::fchmod(out, src_st.st_mode & 07777);
  }
  ::close(in);
  // A delayed write error may show up only at close, so it fails the copy too; an earlier error is
  // kept.
  if (::close(out) != 0 && ok) ok = false, err = errno;
  if (!ok) {
    ::unlink(to.c_str());
    detail::fail_errno(err);
    return FALSE;
  }
  return TRUE;
}

// Makes a changed folder entry durable. A file system that cannot flush folders (EINVAL) keeps
// its entries by other means.
bool flush_folder(const std::string& native) {
  std::string folder = detail::parent_of(native);
  // A bare name has no parent part; its folder is the current one.
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    detail::fail_errno(errno);
    return false;
  }
  const int r = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  if (r != 0 && err != EINVAL) {
    detail::fail_errno(err);
    return false;
  }
  return true;
}

// Both ends of a move, written through. A failure here comes after the rename: the caller finds
// the source's name gone and the file in its new place.
BOOL flush_moved(const std::string& from, const std::string& to) {
  if (!flush_folder(to)) return FALSE;
  if (detail::parent_of(from) != detail::parent_of(to) && !flush_folder(from)) return FALSE;
  return TRUE;
}

}  // namespace

// Tries a rename first. Only when the names lie on different file systems, and the flags allow it,
// is the file copied and the source unlinked.
BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
  if (!from || !to || (flags & MOVEFILE_DELAY_UNTIL_REBOOT)) return fail_bool(ERROR_INVALID_PARAMETER);
  Resolved src, dst;
  if (!detail::resolve_or_fail(from, Intent::existing, src)) return FALSE;
  if (!detail::resolve_or_fail(to, Intent::create, dst)) return FALSE;
  struct stat src_st, dst_st;
  if (::lstat(src.native.c_str(), &src_st) != 0) return fail_errno();
  bool replace = false;
  if (dst.exists && ::lstat(dst.native.c_str(), &dst_st) == 0) {
    if (same_file(src_st, dst_st)) {
      // The same file under another letter case: take the caller's spelling.
      dst.native = detail::join(detail::parent_of(dst.native), last_component(to));
      // Moving "save.dat" to "SAVE.DAT" goes on to a rename; a spelling that matches the name on
      // disk leaves nothing to do.
      if (dst.native == src.native) return TRUE;
    } else {
      if (!(flags & MOVEFILE_REPLACE_EXISTING)) return fail_bool(ERROR_ALREADY_EXISTS);
      // rename asks for rights on the folders, not on the target file, so a read-only target has
      // to be refused here.
      if (S_ISDIR(dst_st.st_mode) || S_ISDIR(src_st.st_mode) || read_only(dst_st)) return fail_bool(ERROR_ACCESS_DENIED);
      replace = true;
    }
  }
  // With no target seen, the rename must not overwrite one made since the check; that case comes
  // back as EEXIST.
  const int r =
      replace ? ::rename(src.native.c_str(), dst.native.c_str()) : detail::rename_no_replace(src.native, dst.native);
  if (r != 0) {
    if (errno == EEXIST) return fail_bool(ERROR_ALREADY_EXISTS);
    if (errno != EXDEV) return fail_errno();
    if (!(flags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(src_st.st_mode)) return fail_bool(ERROR_NOT_SAME_DEVICE);
    if (!copy_contents(src.native, src_st, dst.native, !replace)) return FALSE;
    // The source goes only after a complete copy; if it cannot be removed, both files remain and
    // the call fails.
    if (::unlink(src.native.c_str()) != 0) return fail_errno();
  }
  platform::fs::note_changed(src.native);
  platform::fs::note_changed(dst.native);
  platform::fs::note_write_progress();
  if (flags & MOVEFILE_WRITE_THROUGH) return flush_moved(src.native, dst.native);
  return TRUE;
}

// Puts the replacement under the replaced file's name in one rename, so that name refers to either
// the old file or the new one throughout. Both files must exist, and a backup name is refused.
BOOL ReplaceFileA(LPCSTR replaced, LPCSTR replacement, LPCSTR backup, DWORD flags, LPVOID, LPVOID) {
  if (!replaced || !replacement || backup) return fail_bool(ERROR_INVALID_PARAMETER);
  Resolved src, dst;
  if (!detail::resolve_or_fail(replacement, Intent::existing, src)) return FALSE;
  if (!detail::resolve_or_fail(replaced, Intent::existing, dst)) return FALSE;
  // The replaced file as it is seen, through a link too: its mode is what the player gave it.
  struct stat src_st, dst_st;
  if (::lstat(src.native.c_str(), &src_st) != 0 || ::stat(dst.native.c_str(), &dst_st) != 0) return fail_errno();
  if (S_ISDIR(src_st.st_mode) || S_ISDIR(dst_st.st_mode) || read_only(dst_st)) return fail_bool(ERROR_ACCESS_DENIED);
  if (same_file(src_st, dst_st)) return fail_bool(ERROR_INVALID_PARAMETER);
  const mode_t mode = dst_st.st_mode & 0777;
  // The permissions are set before the rename, so the new file never appears under the old name
  // with a different mode: 0600 replacing 0644 becomes 0644 first.
  if ((src_st.st_mode & 0777) != mode && ::chmod(src.native.c_str(), mode) != 0) return fail_errno();
  if (::rename(src.native.c_str(), dst.native.c_str()) != 0) {
    if (errno == EXDEV) return fail_bool(ERROR_NOT_SAME_DEVICE);
    return fail_errno();
  }
  platform::fs::note_changed(src.native);
  platform::fs::note_changed(dst.native);
  platform::fs::note_write_progress();
  if (flags & REPLACEFILE_WRITE_THROUGH) return flush_moved(src.native, dst.native);
  return TRUE;
}

BOOL MoveFileA(LPCSTR from, LPCSTR to) { return MoveFileExA(from, to, MOVEFILE_COPY_ALLOWED); }

BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL fail_if_exists) {
  if (!from || !to) return fail_bool(ERROR_INVALID_PARAMETER);
  Resolved src, dst;
  if (!detail::resolve_or_fail(from, Intent::existing, src)) return FALSE;
  if (!detail::resolve_or_fail(to, Intent::create, dst)) return FALSE;
  struct stat src_st, dst_st;
  if (::stat(src.native.c_str(), &src_st) != 0) return fail_errno();
  if (S_ISDIR(src_st.st_mode)) return fail_bool(ERROR_ACCESS_DENIED);
  if (dst.exists && ::stat(dst.native.c_str(), &dst_st) == 0) {
    // Copying a file onto itself would truncate it before reading it.
    if (same_file(src_st, dst_st)) return fail_bool(ERROR_SHARING_VIOLATION);
    if (fail_if_exists) return fail_bool(ERROR_FILE_EXISTS);
    if (S_ISDIR(dst_st.st_mode) || read_only(dst_st)) return fail_bool(ERROR_ACCESS_DENIED);
  }
  // The flag becomes O_EXCL, so a target made since the check above is still refused.
  return copy_contents(src.native, src_st, dst.native, fail_if_exists != FALSE);
}

// lstat makes a link stand for itself: the link is unlinked and its target stays. The read-only
// check is needed because unlink looks at the folder's rights, not the file's.
BOOL DeleteFileA(LPCSTR path) {
  if (!path) return fail_bool(ERROR_INVALID_PARAMETER);
  Resolved r;
  if (!detail::resolve_or_fail(path, Intent::existing, r)) return FALSE;
  struct stat st;
  if (::lstat(r.native.c_str(), &st) != 0) return fail_errno();
  if (S_ISDIR(st.st_mode) || read_only(st)) return fail_bool(ERROR_ACCESS_DENIED);
  if (::unlink(r.native.c_str()) != 0) return fail_errno();
  platform::fs::note_changed(r.native);
  return TRUE;
}

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES) {
  if (!path) return fail_bool(ERROR_INVALID_PARAMETER);
  Resolved r;
  if (!detail::resolve_or_fail(path, Intent::create, r)) return FALSE;
  if (r.exists) return fail_bool(ERROR_ALREADY_EXISTS);
  if (::mkdir(r.native.c_str(), 0777) != 0) return fail_errno();
  detail::flush_made_folder(r.native);
  platform::fs::note_changed(r.native);
  return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR path) {
  if (!path) return fail_bool(ERROR_INVALID_PARAMETER);
  Resolved r;
  if (!detail::resolve_or_fail(path, Intent::existing, r)) return FALSE;
  struct stat st;
  if (::lstat(r.native.c_str(), &st) != 0) return fail_errno();
  // A link to a folder is removed as the link: the folder it points to stays.
  struct stat target;
  if (S_ISLNK(st.st_mode) && ::stat(r.native.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
    if (::unlink(r.native.c_str()) != 0) return fail_errno();
    platform::fs::note_changed(r.native);
    return TRUE;
  }
  if (!S_ISDIR(st.st_mode)) return fail_bool(ERROR_DIRECTORY);
  // EEXIST from rmdir means a folder that still has entries, not a name already taken, so it is
  // mapped apart from the rest.
  if (::rmdir(r.native.c_str()) != 0) return fail_bool(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : detail::fail_errno(errno));
  platform::fs::note_changed(r.native);
  return TRUE;
}

namespace platform::fs {

// Follows the POSIX convention over the Win32 call. errno is rebuilt from the last error, since
// some refusals, such as an existing name, are found without a failed system call.
int mkdir(const char* path) {
  if (CreateDirectoryA(path, nullptr)) return 0;
  errno = detail::errno_from_win32(GetLastError());
  return -1;
}

int rmdir(const char* path) {
  if (RemoveDirectoryA(path)) return 0;
  errno = detail::errno_from_win32(GetLastError());
  return -1;
}

}  // namespace platform::fs
