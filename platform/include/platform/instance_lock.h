#pragma once
// A kernel object name made visible to the user's other processes: while an InstanceLock lives,
// this process holds a write lock (fcntl's, which a forked child does not inherit) and a flock
// (an earlier version's lock, which a forked child does not keep either) on
// "${XDG_RUNTIME_DIR:-/tmp}/<name>.lock". Named mutexes carry one, so a second copy of the program,
// of this version or an earlier one, sees the first one's mutex as already existing. A flock on
// the file held by another process counts as held too.
#include <sys/types.h>

#include <string>

namespace platform {

class InstanceLock {
 public:
  explicit InstanceLock(const std::u16string& name);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Whether another process held the name when this lock was made. Such a lock holds nothing.
  bool held_elsewhere() const { return held_elsewhere_; }

  // The lock file of a name: a "Global\" or "Local\" prefix is dropped, separators become '_'.
  static std::string lock_path(const std::u16string& name);
  // The process that holds the name's lock (this one's id when it is this one), or 0 when none
  // does or it cannot be told.
  static pid_t holder(const std::u16string& name);
  // Whether the process is stopped (a job-control stop): a signal sent to end it waits until it
  // is continued.
  static bool stopped(pid_t pid);

 private:
  std::string path_;
  bool held_ = false;
  bool held_elsewhere_ = false;
};

}  // namespace platform
