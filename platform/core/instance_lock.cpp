#include "platform/instance_lock.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/text.h"

namespace platform {

namespace {

// The lock files this process holds, shared by every InstanceLock of the same name. Each is held
// twice: a record lock of the process, and a flock, which an earlier version looks for. A child
// this process forks (a message box's helper) inherits neither: the record lock is not passed on,
// and the child's copies of the descriptors, which share the flock, are closed at the fork. So the
// lock ends with this process whatever its children do. Closing any descriptor of the file here
// drops the record lock, so each file is opened once.
struct Held {
  int fd;
  int users;
};

std::mutex& held_mutex_() {
  static std::mutex* m = new std::mutex;
  return *m;
}

std::map<std::string, Held>& held_files_() {
  static std::map<std::string, Held>* files = new std::map<std::string, Held>;
  return *files;
}

// A lock of the type over the whole file.
struct flock whole_file_(short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return lock;
}

// Takes the whole-file flock an earlier version of the product holds and looks for, which a record
// lock does not see. False when another open of the file has it.
bool take_flock_(int fd) {
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

// Whether a flock of another open of the file stands in the way; what is taken to tell is given
// back at once.
bool flocked_elsewhere_(int fd) {
  if (take_flock_(fd)) {
    ::flock(fd, LOCK_UN);
    return false;
  }
  return errno == EWOULDBLOCK;
}

// A forked child's copies of the held descriptors would keep the flock after this process ends.
// Closing them there gives up nothing of this process: the record lock is this process's, and the
// flock stays with its own descriptor (unlocking it would not). The table is locked across the
// fork, so the child finds it whole.
void lock_table_before_fork_() { held_mutex_().lock(); }
void lock_table_after_fork_() { held_mutex_().unlock(); }
void lock_table_in_forked_child_() {
  for (const auto& entry : held_files_()) ::close(entry.second.fd);
  held_files_().clear();
  held_mutex_().unlock();
}

struct LockTableForkHandlers {
  LockTableForkHandlers() {
    pthread_atfork(lock_table_before_fork_, lock_table_after_fork_, lock_table_in_forked_child_);
  }
} g_lock_table_fork_handlers;

// The process that holds a flock on the file, as the kernel's lock table has it; 0 when none.
pid_t flock_holder_(int fd) {
  struct stat file = {};
  if (::fstat(fd, &file) != 0) return 0;
  std::ifstream locks("/proc/locks");
  std::string line;
  // A layered file system may show another device than the file's own: the inode alone is
  // taken when no line names both.
  pid_t same_inode = 0;
  while (std::getline(locks, line)) {
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's line has "->" before its kind.
    char kind[16] = {};
    int pid = 0;
    unsigned major_id = 0, minor_id = 0;
    unsigned long inode = 0;
    if (std::sscanf(line.c_str(), "%*d: %15s %*s %*s %d %x:%x:%lu", kind, &pid, &major_id, &minor_id, &inode) != 5 ||
        std::strcmp(kind, "FLOCK") != 0 || inode != file.st_ino)
      continue;
    if (major_id == major(file.st_dev) && minor_id == minor(file.st_dev)) return static_cast<pid_t>(pid);
    if (!same_inode) same_inode = static_cast<pid_t>(pid);
  }
  return same_inode;
}

bool starts_with_(const std::u16string& s, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (s[i] != static_cast<char16_t>(prefix[i])) return false;
  return true;
}

}  // namespace

std::string InstanceLock::lock_path(const std::u16string& name) {
  std::u16string local = name;
  if (starts_with_(local, "Global\\")) local.erase(0, 7);
  else if (starts_with_(local, "Local\\")) local.erase(0, 6);
  for (char16_t& c : local)
    if (c == u'\\' || c == u'/') c = u'_';
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  std::string path = dir && *dir ? dir : "/tmp";
  return path + "/" + utf16_to_utf8(local) + ".lock";
}

InstanceLock::InstanceLock(const std::u16string& name) : path_(lock_path(name)) {
  std::lock_guard<std::mutex> guard(held_mutex_());
  auto it = held_files_().find(path_);
  if (it != held_files_().end()) {
    ++it->second.users;
    held_ = true;
    return;
  }
  int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    // Without a lock file the name stays local to this process; say so rather than fail.
    std::fprintf(stderr, "platform: cannot open lock file %s: %s\n", path_.c_str(),
                 std::strerror(errno));
    return;
  }
  struct flock lock = whole_file_(F_WRLCK);
  int rc;
  do {
    rc = ::fcntl(fd, F_SETLK, &lock);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    held_elsewhere_ = errno == EACCES || errno == EAGAIN;
    if (!held_elsewhere_)
      std::fprintf(stderr, "platform: cannot lock %s: %s\n", path_.c_str(), std::strerror(errno));
    ::close(fd);
    return;
  }
  // Where the file takes no flock at all, the record lock alone keeps this version's starts out.
  if (!take_flock_(fd) && errno == EWOULDBLOCK) {
    // Closing drops the record lock just taken.
    held_elsewhere_ = true;
    ::close(fd);
    return;
  }
  held_files_()[path_] = Held{fd, 1};
  held_ = true;
}

pid_t InstanceLock::holder(const std::u16string& name) {
  const std::string path = lock_path(name);
  std::lock_guard<std::mutex> guard(held_mutex_());
  // Opening and closing the file here would drop our own lock.
  if (held_files_().count(path)) return ::getpid();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct flock lock = whole_file_(F_WRLCK);
  const bool asked = ::fcntl(fd, F_GETLK, &lock) == 0;
  pid_t holder = asked && lock.l_type != F_UNLCK ? lock.l_pid : 0;
  // The kernel writes its lock table a page per read, and locks taken or given back between two
  // reads shift it: a scan can miss a line. While the flock is still there, look again.
  for (int scan = 0; scan < 50 && holder == 0; ++scan) {
    holder = flock_holder_(fd);
    if (holder == 0 && !flocked_elsewhere_(fd)) break;
  }
  ::close(fd);
  return holder;
}

bool InstanceLock::stopped(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // "1234 (name) T ...": the name may hold anything, the state follows its last ')'.
  const size_t end = line.rfind(')');
  return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'T';
}

InstanceLock::~InstanceLock() {
  if (!held_) return;
  std::lock_guard<std::mutex> guard(held_mutex_());
  auto it = held_files_().find(path_);
  if (it == held_files_().end() || --it->second.users > 0) return;
  // The file stays: removing it would let a newcomer lock a fresh file beside a holder of the old.
  ::close(it->second.fd);
  held_files_().erase(it);
}

}  // namespace platform
