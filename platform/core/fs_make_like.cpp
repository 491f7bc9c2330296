#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/core/fs_internal.h"

namespace platform::fs {

bool make_file_like(const std::string& path, const std::string& like) {
  Resolved made;
  if (!detail::resolve_or_fail(path, Intent::create, made)) return false;
  const Resolved earlier = resolve(like, Intent::existing);
  struct stat st;
  const bool keep = earlier.ok() && ::stat(earlier.native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  // A file left there by an earlier run keeps its own mode through a truncation: it goes first.
  if (::unlink(made.native.c_str()) != 0 && errno != ENOENT) {
    detail::fail_errno(errno);
    return false;
  }
  note_changed(made.native);
  // Never more open than the file it replaces, from its first byte on (the umask narrows it).
  const int fd = ::open(made.native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, keep ? st.st_mode & 0777 : 0666);
  if (fd < 0) {
    detail::fail_errno(errno);
    return false;
  }
  bool ok = true;
  if (keep) {
    // The group where the player may give it (one they belong to); then the mode exactly, which
    // the umask may have narrowed and a group change may have cleared bits of.
    struct stat now;
    if (::fstat(fd, &now) == 0 && now.st_gid != st.st_gid && ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
      // Not a group of the player's: the file stays in theirs.
    }
    ok = ::fchmod(fd, st.st_mode & 0777) == 0;
  }
  const int err = errno;
  ::close(fd);
  if (!ok) {
    ::unlink(made.native.c_str());
    detail::fail_errno(err);
  }
  return ok;
}

}  // namespace platform::fs
