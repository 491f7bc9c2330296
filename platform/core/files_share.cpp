#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace platform::fs {

namespace {

// Marker bytes far past any data: open-file-description locks on them belong to one open file
// and are seen by every process.
constexpr off_t kMarks = 0x7000000000000000LL;
enum Mark { kReading, kWriting, kDeniesRead, kDeniesWrite };

struct flock mark_lock(Mark mark, short type) {
  struct flock l = {};
  l.l_type = type;
  l.l_whence = SEEK_SET;
  l.l_start = kMarks + mark;
  l.l_len = 1;
  return l;
}

// Whether another open file holds the mark; false when locks are not kept.
bool held_elsewhere(int fd, Mark mark) {
  struct flock l = mark_lock(mark, F_WRLCK);
  return ::fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
}

bool hold(int fd, Mark mark) {
  struct flock l = mark_lock(mark, F_RDLCK);
  return ::fcntl(fd, F_OFD_SETLK, &l) == 0;
}

}  // namespace

bool claim_share(const std::string& native_path, bool reads, bool writes, DWORD share, int& marks) {
  marks = -1;
  int fd;
  do {
    fd = ::open(native_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return true;  // unreadable: nothing to hold the marks with
  // Checking and marking is one step for every process.
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  const bool shares_read = share & FILE_SHARE_READ;
  const bool shares_write = share & FILE_SHARE_WRITE;
  const bool conflict = (reads && held_elsewhere(fd, kDeniesRead)) || (writes && held_elsewhere(fd, kDeniesWrite)) ||
                        (!shares_read && held_elsewhere(fd, kReading)) ||
                        (!shares_write && held_elsewhere(fd, kWriting));
  bool kept = false;
  if (!conflict) {
    if (reads) kept |= hold(fd, kReading);
    if (writes) kept |= hold(fd, kWriting);
    if (!shares_read) kept |= hold(fd, kDeniesRead);
    if (!shares_write) kept |= hold(fd, kDeniesWrite);
  }
  ::flock(fd, LOCK_UN);
  if (conflict || !kept) {
    ::close(fd);
    if (conflict) SetLastError(ERROR_SHARING_VIOLATION);
    return !conflict;
  }
  marks = fd;
  return true;
}

}  // namespace platform::fs
