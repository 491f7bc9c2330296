#include "core/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "core/fs_internal.h"
#include "platform/fs.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "win32/registry.h"

namespace platform {
namespace registry {

namespace {

// Below the configuration home: the maker's and the product's folder names, as the game's data
// and state folders have them.
const char kSettingsFolder[] = "Stonebrook/FernHollow";

class Store {
 public:
  virtual ~Store() = default;
  virtual LONG read(const std::function<LONG(const Hive&)>& look) = 0;
  virtual LONG change(const std::function<LONG(Hive&, bool*)>& change) = 0;
  virtual std::string path() const { return std::string(); }
  // Between the two, changes are kept to be written once (see begin_batch).
  virtual void begin_batch() {}
  virtual LONG end_batch() { return ERROR_SUCCESS; }
  // The folder of the last write that failed since the last call (see take_unwritten_folder).
  virtual std::string take_unwritten_folder() { return std::string(); }
};

class MemoryStore : public Store {
 public:
  LONG read(const std::function<LONG(const Hive&)>& look) override { return look(hive_); }
  LONG change(const std::function<LONG(Hive&, bool*)>& change) override {
    Hive copy = hive_;
    bool changed = false;
    LONG rc = change(copy, &changed);
    if (rc == ERROR_SUCCESS && changed) hive_ = std::move(copy);
    return rc;
  }

 private:
  Hive hive_;
};

struct State {
  std::mutex mutex;
  std::unique_ptr<Store> store;
  std::function<void()> before_replace;
  int batches = 0;
};

State& state() {
  static State* s = new State;
  return *s;
}

// Closes a descriptor, and with it any flock, when it leaves scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Hands the descriptor (and its lock) to the caller.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

LONG error_of_(int err) {
  DWORD e = win32_error_from_errno(err);
  return e == ERROR_INVALID_FUNCTION ? ERROR_CANTWRITE : static_cast<LONG>(e);
}

bool make_directories_(const std::string& dir) {
  std::string partial;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = dir.find('/', pos + 1);
    partial = dir.substr(0, pos);
    if (partial.empty()) continue;
    if (::mkdir(partial.c_str(), 0700) == 0) {
      platform::fs::detail::flush_made_folder(partial);
    } else if (errno != EEXIST) {
      return false;
    }
  }
  return true;
}

bool lock_(int fd, int how) {
  int rc;
  do {
    rc = ::flock(fd, how);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

bool write_all_(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
    // A settings save at the session's end is the end's progress, as the file layer's writes are.
    platform::fs::note_write_progress();
  }
  return true;
}

bool flush_(int fd) {
  if (::fsync(fd) != 0) return false;
  platform::fs::note_write_progress();
  return true;
}

class FileStore : public Store {
 public:
  // Until the first write makes the file, the hive is read from `legacy_dir`'s file when that
  // one exists (an earlier version kept it there); that file is never changed.
  explicit FileStore(const std::string& dir, const std::string& legacy_dir = std::string())
      : dir_(dir), path_(dir + "/" + kHiveFile), lock_path_(path_ + kHiveLockSuffix),
        legacy_path_(legacy_dir.empty() ? std::string() : legacy_dir + "/" + kHiveFile) {}

  std::string path() const override { return path_; }

  ~FileStore() override { end_batch(); }

  std::string take_unwritten_folder() override {
    std::string folder;
    folder.swap(unwritten_folder_);
    return folder;
  }

  LONG read(const std::function<LONG(const Hive&)>& look) override {
    // The batch holds the file: what it changed is what there is.
    if (held_ >= 0) return look(hive_);
    // Before the first write there is no folder and nothing to lock: the hive is empty.
    Fd lock(::open(lock_path_.c_str(), O_RDONLY | O_CLOEXEC));
    if (lock.get() >= 0 && !lock_(lock.get(), LOCK_SH)) return ERROR_CANTREAD;
    if (!load_()) return ERROR_CANTREAD;
    return look(hive_);
  }

  LONG change(const std::function<LONG(Hive&, bool*)>& change) override {
    if (batching_) return change_in_batch_(change);
    Fd lock;
    LONG rc = lock_and_load_(&lock);
    if (rc != ERROR_SUCCESS) return rc;
    Hive copy = hive_;
    bool changed = false;
    rc = change(copy, &changed);
    if (rc != ERROR_SUCCESS || !changed) return rc;
    rc = save_(copy);
    if (rc == ERROR_SUCCESS) hive_ = std::move(copy);
    return rc;
  }

  void begin_batch() override { batching_ = true; }

  LONG end_batch() override {
    batching_ = false;
    if (held_ < 0) return ERROR_SUCCESS;
    const LONG rc = unsaved_ ? save_(hive_) : ERROR_SUCCESS;
    // Not written: the next look reads the file again, and the batch's changes are gone.
    if (rc != ERROR_SUCCESS) loaded_ = Identity();
    unsaved_ = false;
    ::close(held_);
    held_ = -1;
    return rc;
  }

 private:
  // The folder made, the lock taken (held by `lock`) and the hive brought up to the file; a
  // failure is one of the write that needed them.
  LONG lock_and_load_(Fd* lock) { return written_or_noted_(lock_and_load_unnoted_(lock)); }

  LONG lock_and_load_unnoted_(Fd* lock) {
    if (!make_directories_(dir_)) return error_of_(errno);
    lock->reset(::open(lock_path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock->get() < 0) return error_of_(errno);
    if (!lock_(lock->get(), LOCK_EX)) return ERROR_CANTWRITE;
    // Another process may have written since we last looked.
    if (!load_()) return ERROR_CANTREAD;
    return ERROR_SUCCESS;
  }

  // Notes the folder a failed write could not write: the one the file's link leads into when it
  // is a link (made or not), else the settings folder.
  LONG written_or_noted_(LONG rc) {
    if (rc == ERROR_SUCCESS) return rc;
    const std::string linked = platform::fs::link_folder(cp1251_path_from_native(path_));
    unwritten_folder_ = linked.empty() ? cp1251_path_from_native(dir_) : linked;
    return rc;
  }

  // The first change of a batch takes the lock until the batch ends, so no other process writes
  // in between; the changes wait in hive_ for the one write.
  LONG change_in_batch_(const std::function<LONG(Hive&, bool*)>& change) {
    if (held_ < 0) {
      Fd lock;
      const LONG rc = lock_and_load_(&lock);
      if (rc != ERROR_SUCCESS) return rc;
      held_ = lock.release();
    }
    Hive copy = hive_;
    bool changed = false;
    const LONG rc = change(copy, &changed);
    if (rc != ERROR_SUCCESS || !changed) return rc;
    hive_ = std::move(copy);
    unsaved_ = true;
    return ERROR_SUCCESS;
  }

  struct Identity {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    long long mtime_ns = 0;
    bool operator==(const Identity& o) const {
      return dev == o.dev && ino == o.ino && size == o.size && mtime_ns == o.mtime_ns;
    }
  };

  static Identity identity_of_(const struct stat& st) {
    Identity id;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtime_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return id;
  }

  // Brings hive_ up to the file (or the earlier version's); false when the file exists but
  // cannot be read. An earlier version's file that cannot be read counts as none: the settings
  // start afresh in the new file.
  bool load_() {
    struct stat st;
    if (::stat(path_.c_str(), &st) == 0) return load_from_(path_, st);
    if (errno != ENOENT) return false;
    if (!legacy_path_.empty() && ::stat(legacy_path_.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        load_from_(legacy_path_, st))
      return true;
    hive_ = Hive();
    loaded_ = Identity();
    return true;
  }

  bool load_from_(const std::string& from, const struct stat& st) {
    Identity id = identity_of_(st);
    if (id == loaded_) return true;
    Fd fd(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return false;
    std::string text;
    char buf[8192];
    for (;;) {
      ssize_t n = ::read(fd.get(), buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) break;
      text.append(buf, static_cast<size_t>(n));
    }
    int bad = 0;
    hive_ = Hive::from_text(text, &bad);
    if (bad > 0)
      std::fprintf(stderr, "platform: registry %s: %d unreadable lines left out\n", from.c_str(), bad);
    loaded_ = id;
    return true;
  }

  LONG save_(const Hive& hive) { return written_or_noted_(save_unnoted_(hive)); }

  LONG save_unnoted_(const Hive& hive) {
    std::string text = hive.to_text();
    // A settings file the player keeps as a link stays one, and keeps the mode the player gave it:
    // the file it leads to is replaced from beside it.
    const std::string linked = platform::fs::detail::native_link_target(path_);
    struct stat link;
    // A link that leads nowhere that can be named is kept, and so is what it leads to.
    if (linked.empty() && ::lstat(path_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return ERROR_PATH_NOT_FOUND;
    const std::string target = linked.empty() ? path_ : linked;
    const std::string temp_path = target + ".tmp";
    struct stat earlier;
    const mode_t mode = ::stat(target.c_str(), &earlier) == 0 ? earlier.st_mode & 0777 : 0600;
    {
      Fd fd(::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
      if (fd.get() < 0) return error_of_(errno);
      if (!write_all_(fd.get(), text) || ::fchmod(fd.get(), mode) != 0 || !flush_(fd.get())) {
        LONG rc = error_of_(errno);
        ::unlink(temp_path.c_str());
        return rc;
      }
    }
    if (state().before_replace) {
      try {
        state().before_replace();
      } catch (...) {
        ::unlink(temp_path.c_str());
        return ERROR_CANTWRITE;
      }
    }
    if (::rename(temp_path.c_str(), target.c_str()) != 0) {
      LONG rc = error_of_(errno);
      ::unlink(temp_path.c_str());
      return rc;
    }
    platform::fs::note_write_progress();
    // The new settings are in place whatever the folder's flush gives; one that fails is said, as
    // a power cut may still bring the earlier settings back.
    Fd dir(::open(platform::fs::detail::parent_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 || (!flush_(dir.get()) && errno != EINVAL))
      std::fprintf(stderr,
                   "platform: registry %s: saved, but its folder could not be flushed (%s): the earlier "
                   "settings may come back after a power cut\n",
                   target.c_str(), std::strerror(errno));
    struct stat st;
    loaded_ = ::stat(path_.c_str(), &st) == 0 ? identity_of_(st) : Identity();
    return ERROR_SUCCESS;
  }

  std::string dir_, path_, lock_path_, legacy_path_;
  Hive hive_;
  Identity loaded_;
  bool batching_ = false;
  bool unsaved_ = false;
  int held_ = -1;  // the lock file, held from a batch's first change to its end
  std::string unwritten_folder_;
};

std::string home_() {
  const std::string home = platform::fs::detail::home_folder();
  return home.empty() ? "/tmp" : home;
}

std::string config_home_() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  return config && *config == '/' ? std::string(config) : home_() + "/.config";
}

Store& current_locked_() {
  State& s = state();
  if (!s.store) {
    const char* kind = std::getenv("PLATFORM_REGISTRY");
    if (kind && std::strcmp(kind, "memory") == 0) {
      s.store.reset(new MemoryStore);
    } else {
      s.store.reset(new FileStore(default_directory(), legacy_directory()));
    }
  }
  return *s.store;
}

}  // namespace

LONG read_hive(const std::function<LONG(const Hive&)>& look) {
  std::lock_guard<std::mutex> guard(state().mutex);
  return current_locked_().read(look);
}

LONG change_hive(const std::function<LONG(Hive&, bool*)>& change) {
  std::lock_guard<std::mutex> guard(state().mutex);
  return current_locked_().change(change);
}

void begin_batch() {
  std::lock_guard<std::mutex> guard(state().mutex);
  if (state().batches++ == 0) current_locked_().begin_batch();
}

LONG end_batch() {
  std::lock_guard<std::mutex> guard(state().mutex);
  if (state().batches == 0 || --state().batches > 0) return ERROR_SUCCESS;
  return current_locked_().end_batch();
}

void use_memory_store() {
  std::lock_guard<std::mutex> guard(state().mutex);
  state().store.reset(new MemoryStore);
  state().batches = 0;
}

void use_file_store(const std::string& directory, const std::string& legacy) {
  std::lock_guard<std::mutex> guard(state().mutex);
  state().store.reset(new FileStore(directory, legacy));
  state().batches = 0;
}

std::string default_directory() {
  const char* home = std::getenv("PLATFORM_HOME");
  if (home && *home) return std::string(home) + "/registry";
  return config_home_() + "/" + kSettingsFolder;
}

std::string legacy_directory() {
  const char* home = std::getenv("PLATFORM_HOME");
  if (home && *home) return std::string();
  return config_home_() + "/fernhollow/platform/registry";
}

std::string hive_path() {
  std::lock_guard<std::mutex> guard(state().mutex);
  return current_locked_().path();
}

std::string take_unwritten_folder() {
  std::lock_guard<std::mutex> guard(state().mutex);
  return state().store ? state().store->take_unwritten_folder() : std::string();
}

void set_before_replace_hook(std::function<void()> hook) {
  std::lock_guard<std::mutex> guard(state().mutex);
  state().before_replace = std::move(hook);
}

}  // namespace registry
}  // namespace platform
