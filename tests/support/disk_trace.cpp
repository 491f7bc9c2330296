// Takes the C library's flush, close, rename and mkdir calls for the whole program: a definition in the program
// wins over the library's, so every call of the program's own code comes here first.
#include "support/disk_trace.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>

namespace test_support {

namespace {

struct TraceState {
  std::mutex mutex;
  std::vector<DiskCall> calls;
  std::string failing;
  std::string failing_closes;
  std::string failing_removals;
  std::string failing_renames;
  std::string failing_makes;
};

// Never destroyed: a call on another thread may come at the program's end.
TraceState& state() {
  static TraceState* trace = new TraceState;
  return *trace;
}

std::atomic<bool> g_tracing{false};
// Set while closes are to fail: other closes pass untouched.
std::atomic<bool> g_failing_closes{false};
std::atomic<bool> g_failing_removals{false};
std::atomic<bool> g_failing_renames{false};
std::atomic<bool> g_failing_makes{false};

std::string path_of_fd(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[PATH_MAX];
  const ssize_t n = ::readlink(link, target, sizeof target);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

bool ends_with(const std::string& text, const std::string& end) {
  return !end.empty() && text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// False when the flush is to fail.
bool note_flush(int fd) {
  if (!g_tracing.load()) return true;
  const std::string path = path_of_fd(fd);
  TraceState& trace = state();
  std::lock_guard<std::mutex> lock(trace.mutex);
  if (ends_with(path, trace.failing)) return false;
  trace.calls.push_back(DiskCall{DiskCall::flush, path, std::string()});
  return true;
}

// True when the close is to fail: the descriptor is written to and its file is the chosen one.
bool close_fails(int fd) {
  if (!g_failing_closes.load()) return false;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return false;
  const std::string path = path_of_fd(fd);
  TraceState& trace = state();
  std::lock_guard<std::mutex> lock(trace.mutex);
  return ends_with(path, trace.failing_closes);
}

// True when the call on the path is to fail: its kind is on and the path ends as chosen.
bool path_fails(const std::atomic<bool>& on, std::string TraceState::*suffix, const char* path) {
  if (!on.load() || !path) return false;
  const std::string whole = canonical_path(path);
  TraceState& trace = state();
  std::lock_guard<std::mutex> lock(trace.mutex);
  return ends_with(whole, trace.*suffix);
}

bool removal_fails(const char* path) { return path_fails(g_failing_removals, &TraceState::failing_removals, path); }
bool rename_fails(const char* from) { return path_fails(g_failing_renames, &TraceState::failing_renames, from); }
bool make_fails(const char* path) { return path_fails(g_failing_makes, &TraceState::failing_makes, path); }

void note_made(const char* path) {
  if (!g_tracing.load() || !path) return;
  DiskCall call{DiskCall::make, canonical_path(path), std::string()};
  TraceState& trace = state();
  std::lock_guard<std::mutex> lock(trace.mutex);
  trace.calls.push_back(std::move(call));
}

void note_rename(const char* from, const char* to) {
  if (!g_tracing.load() || !from || !to) return;
  DiskCall call{DiskCall::rename, canonical_path(to), canonical_path(from)};
  TraceState& trace = state();
  std::lock_guard<std::mutex> lock(trace.mutex);
  trace.calls.push_back(std::move(call));
}

template <class Function>
Function* next_(const char* name) {
  return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

// A flush noted, and failed as a dying disk fails it when its file is the chosen one.
int traced_flush(int fd, int (*real)(int)) {
  if (!note_flush(fd)) {
    errno = EIO;
    return -1;
  }
  return real(fd);
}

}  // namespace

DiskTrace::DiskTrace() {
  {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().calls.clear();
    state().failing.clear();
    state().failing_closes.clear();
    state().failing_removals.clear();
    state().failing_renames.clear();
    state().failing_makes.clear();
  }
  g_tracing.store(true);
}

DiskTrace::~DiskTrace() {
  g_failing_closes.store(false);
  g_failing_removals.store(false);
  g_failing_renames.store(false);
  g_failing_makes.store(false);
  g_tracing.store(false);
}

std::vector<DiskCall> DiskTrace::calls() const {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().calls;
}

void DiskTrace::fail_flushes_of(const std::string& suffix) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().failing = suffix;
}

void DiskTrace::fail_closes_of(const std::string& suffix) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().failing_closes = suffix;
  g_failing_closes.store(!suffix.empty());
}

void DiskTrace::fail_removals_of(const std::string& suffix) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().failing_removals = suffix;
  g_failing_removals.store(!suffix.empty());
}

void DiskTrace::fail_renames_of(const std::string& suffix) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().failing_renames = suffix;
  g_failing_renames.store(!suffix.empty());
}

void DiskTrace::fail_makes_of(const std::string& suffix) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().failing_makes = suffix;
  g_failing_makes.store(!suffix.empty());
}

}  // namespace test_support

extern "C" int unlink(const char* path) noexcept {
  if (test_support::removal_fails(path)) {
    errno = EPERM;
    return -1;
  }
  static auto* real = test_support::next_<int(const char*)>("unlink");
  return real(path);
}

extern "C" int fsync(int fd) {
  static auto* real = test_support::next_<int(int)>("fsync");
  return test_support::traced_flush(fd, real);
}

extern "C" int fdatasync(int fd) {
  static auto* real = test_support::next_<int(int)>("fdatasync");
  return test_support::traced_flush(fd, real);
}

extern "C" int close(int fd) {
  static auto* real = test_support::next_<int(int)>("close");
  const bool fails = test_support::close_fails(fd);
  const int closed = real(fd);
  if (closed != 0 || !fails) return closed;
  errno = ENOSPC;
  return -1;
}

extern "C" int rename(const char* from, const char* to) noexcept {
  if (test_support::rename_fails(from)) {
    errno = EPERM;
    return -1;
  }
  test_support::note_rename(from, to);
  static auto* real = test_support::next_<int(const char*, const char*)>("rename");
  return real(from, to);
}

extern "C" int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) noexcept {
  // The program renames relative to the current folder only.
  if (from_dir == AT_FDCWD && to_dir == AT_FDCWD) {
    if (test_support::rename_fails(from)) {
      errno = EPERM;
      return -1;
    }
    test_support::note_rename(from, to);
  }
  static auto* real = test_support::next_<int(int, const char*, int, const char*, unsigned)>("renameat2");
  return real(from_dir, from, to_dir, to, flags);
}

extern "C" int mkdir(const char* path, mode_t mode) noexcept {
  if (test_support::make_fails(path)) {
    errno = ENOSPC;
    return -1;
  }
  static auto* real = test_support::next_<int(const char*, mode_t)>("mkdir");
  const int made = real(path, mode);
  // Noted once made: the folder's links are resolved as the kernel names it.
  if (made == 0) test_support::note_made(path);
  return made;
}
