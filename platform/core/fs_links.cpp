#include <limits.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "platform/core/fs_internal.h"
#include "platform/text.h"

namespace platform::fs {

namespace {

// The kernel's own limit on links followed in one lookup.
constexpr int kMostLinks = 40;

std::atomic<unsigned> g_write_progress{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "read from a signal handler");
// The thread whose writes count, once one is named.
std::atomic<bool> g_one_thread{false};
std::atomic<pthread_t> g_counted_thread{};

// The folder's canonical path joined with the name: no link or ".." left above the name, so the
// layer's resolver, which applies ".." to the text, finds the same file.
std::string canonical_(const std::string& native) {
  const std::string name = native.substr(native.find_last_of('/') + 1);
  if (name.empty() || name == "." || name == "..") return std::string();
  char folder[PATH_MAX];
  if (!::realpath(detail::parent_of(native).c_str(), folder)) return std::string();
  return detail::join(folder, name);
}

}  // namespace

namespace detail {

std::string native_link_target(const std::string& native_path) {
  std::string native = native_path;
  for (int followed = 0; followed <= kMostLinks; ++followed) {
    struct stat st;
    if (::lstat(native.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return followed == 0 ? std::string() : native;
    std::string to(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
    const ssize_t n = ::readlink(native.c_str(), to.data(), to.size());
    if (n <= 0 || static_cast<size_t>(n) > to.size()) return std::string();
    to.resize(static_cast<size_t>(n));
    native = canonical_(to[0] == '/' ? to : join(parent_of(native), to));
    if (native.empty()) return std::string();
  }
  return std::string();
}

}  // namespace detail

std::string link_target(const std::string& path) {
  const Resolved resolved = resolve(path, Intent::create);
  if (!resolved.ok()) return path;
  const std::string native = detail::native_link_target(resolved.native);
  if (native.empty()) return path;
  return cp1251_path_from_native(native);
}

std::string link_folder(const std::string& path) {
  const Resolved resolved = resolve(path, Intent::create);
  if (!resolved.ok()) return std::string();
  std::string native = resolved.native;
  // Followed by the links' own words: the folder they lead into may be missing, and that is the
  // folder the player has to make or mend.
  for (int followed = 0;; ++followed) {
    struct stat st;
    if (::lstat(native.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      if (followed == 0) return std::string();
      break;
    }
    if (followed == kMostLinks) break;
    char to[PATH_MAX];
    const ssize_t n = ::readlink(native.c_str(), to, sizeof to);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof to) break;
    const std::string next(to, static_cast<size_t>(n));
    native = next[0] == '/' ? next : detail::join(detail::parent_of(native), next);
  }
  std::error_code ignored;
  std::string folder = std::filesystem::absolute(detail::parent_of(native), ignored).lexically_normal().string();
  char real[PATH_MAX];
  if (::realpath(folder.c_str(), real)) folder = real;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return cp1251_path_from_native(folder);
}

void count_writes_of_this_thread() {
  g_counted_thread.store(pthread_self());
  g_one_thread.store(true);
}

void note_write_progress() {
  if (g_one_thread.load() && !pthread_equal(g_counted_thread.load(), pthread_self())) return;
  g_write_progress.fetch_add(1, std::memory_order_relaxed);
}

unsigned write_progress() { return g_write_progress.load(std::memory_order_relaxed); }

}  // namespace platform::fs
