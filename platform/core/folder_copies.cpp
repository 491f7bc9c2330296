#include "platform/folder_copies.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/core/fs_internal.h"
#include "platform/fs.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace platform {

namespace folder_copies_detail {

std::string shown(const std::string& native) { return shown_utf8(cp1251_path_from_native(native)); }

// Why a copy stopped: the system's reason of the call that failed, on the path it was made on.
[[noreturn]] void fail(int error, const std::string& native) {
  throw std::system_error(error, std::generic_category(), shown(native));
}

// The kept paths as a tree of their parts.
struct KeptNames {
  std::string pattern;
  std::vector<KeptNames> below;
  // A kept path ends here; a part with only parts below it names a folder.
  bool last = false;

  void add(const std::string& path) {
    KeptNames* node = this;
    for (size_t at = 0; at <= path.size();) {
      size_t end = path.find('/', at);
      if (end == std::string::npos) end = path.size();
      const std::string part = path.substr(at, end - at);
      at = end + 1;
      if (part.empty()) continue;
      auto same = std::find_if(node->below.begin(), node->below.end(),
                               [&part](const KeptNames& n) { return n.pattern == part; });
      if (same == node->below.end()) {
        node->below.push_back(KeptNames{part, {}});
        same = node->below.end() - 1;
      }
      node = &*same;
    }
    node->last = true;
  }

  // What is kept below a name: every part that matches it, merged; false when none does.
  bool match(const std::string& name, KeptNames* out) const {
    bool any = false;
    for (const KeptNames& n : below) {
      if (::fnmatch(n.pattern.c_str(), name.c_str(), FNM_EXTMATCH | FNM_CASEFOLD) != 0) continue;
      any = true;
      out->last = out->last || n.last;
      out->below.insert(out->below.end(), n.below.begin(), n.below.end());
    }
    return any;
  }
};

KeptNames kept_names(const std::vector<std::string>& paths) {
  KeptNames root;
  for (const std::string& path : paths) root.add(path);
  return root;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // The close's own result: a write the file system only refuses at the close counts.
  int close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd);
  }

 private:
  int fd_;
};

// A made folder, or one already there; its missing parents are made first.
void make_folders(const std::string& native) {
  struct stat st;
  if (::mkdir(native.c_str(), 0777) == 0) return;
  int error = errno;
  if (error == ENOENT) {
    const std::string parent = fs::detail::parent_of(native);
    if (parent != native && parent != "." && parent != "/") {
      make_folders(parent);
      if (::mkdir(native.c_str(), 0777) == 0) return;
      error = errno;
    }
  }
  if (error == EEXIST && ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
  fail(error, native);
}

class Copier {
 public:
  explicit Copier(std::vector<std::string>* left_out) : left_out_(left_out) {}

  // The kept entries of `from` into the folder `to`, which is there.
  void copy_folder(const std::string& from, const std::string& to, const KeptNames& kept) {
    for (const std::string& name : names_in_(from)) {
      const std::string path = fs::detail::join(from, name);
      KeptNames below;
      if (!kept.match(name, &below)) {
        leave_out_(path);
        continue;
      }
      struct stat st;
      if (::stat(path.c_str(), &st) != 0) {
        // A link that leads nowhere, or round in a loop: nothing to copy.
        if (errno != ENOENT && errno != ELOOP && errno != ENOTDIR) fail(errno, path);
        leave_out_(path);
        continue;
      }
      const std::string target = fs::detail::join(to, name);
      // Only a path's last part names a file: "*", the publisher's folder, matches every stray
      // file beside it too.
      if (S_ISDIR(st.st_mode)) {
        make_folders(target);
        copy_folder(path, target, below);
      } else if (!below.last || !S_ISREG(st.st_mode) || !copy_file_(path, target)) {
        leave_out_(path);
      }
    }
  }

 private:
  std::vector<std::string>* left_out_;
  std::error_code ignored_;

  static std::vector<std::string> names_in_(const std::string& folder) {
    std::vector<std::string> names;
    if (!fs::detail::names_in(folder, names)) fail(errno, folder);
    std::sort(names.begin(), names.end());
    return names;
  }

  void leave_out_(const std::string& path) {
    if (!left_out_) return;
    std::string entry = shown(path);
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      std::string target = std::filesystem::canonical(path, ignored_).native();
      // A link that leads nowhere, or round in a loop: its own words then.
      if (ignored_) target = std::filesystem::read_symlink(path, ignored_).native();
      entry += " (a link to " + shown(target) + ")";
    }
    left_out_->push_back(entry);
  }

  // False for what turned out no file to copy (a pipe put in the place of a file). A failed read
  // names the player's file, a failed write the copy.
  static bool copy_file_(const std::string& from, const std::string& to) {
    Descriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (in.get() < 0) fail(errno, from);
    struct stat st;
    if (::fstat(in.get(), &st) != 0) fail(errno, from);
    if (!S_ISREG(st.st_mode)) return false;
    Descriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0) fail(errno, to);
    std::vector<char> buffer(1 << 16);
    for (;;) {
      const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) fail(errno, from);
      if (got == 0) break;
      if (!fs::detail::write_all(out.get(), buffer.data(), static_cast<size_t>(got))) fail(errno, to);
    }
    if (::fchmod(out.get(), st.st_mode & 07777) != 0) fail(errno, to);
    if (out.close() != 0) fail(errno, to);
    return true;
  }
};

// The root's path for the kernel: the resolver's, or, where it finds none, the path's own
// letters, so that the making of its folders says why it cannot be used.
std::string native_root(const std::string& root) {
  const fs::Resolved resolved = fs::resolve(root, fs::Intent::create);
  if (resolved.ok()) return resolved.native;
  const std::u16string text = cp1251_to_utf16(root);
  if (text.empty() || (text[0] != u'/' && text[0] != u'\\'))
    throw std::system_error(fs::detail::errno_from_win32(resolved.error), std::generic_category(), shown_utf8(root));
  std::string native;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find_first_of(u"/\\", at);
    if (end == std::u16string::npos) end = text.size();
    if (end > at) native += "/" + native_from_path_name(text.substr(at, end - at));
    at = end + 1;
  }
  return native.empty() ? "/" : native;
}

// The copy of a player's folder; a missing one gives an empty copy.
void copy_player_folder(Copier& copier, const std::string& from, const std::string& to, const KeptNames& kept) {
  make_folders(to);
  struct stat st;
  if (from.empty() || ::stat(from.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  copier.copy_folder(from, to, kept);
}

}  // namespace folder_copies_detail

bool use_copies_of_player_folders(const std::string& root, const std::string& product, const PlayerFiles& kept,
                                  std::string* error, std::vector<std::string>* left_out) {
  namespace detail = folder_copies_detail;
  namespace stdfs = std::filesystem;
  std::string native;
  std::vector<std::string> left;
  try {
    native = detail::native_root(root);
    std::error_code ec;
    // remove_all removes a link, never what it leads to.
    stdfs::remove_all(native, ec);
    if (ec) detail::fail(ec.value(), native);
    detail::make_folders(native);
    const std::string data_home = fs::detail::xdg_folder("XDG_DATA_HOME", ".local/share");
    const std::string config_home = fs::detail::xdg_folder("XDG_CONFIG_HOME", ".config");
    detail::Copier copier(&left);
    detail::copy_player_folder(copier, data_home.empty() ? data_home : data_home + "/" + product,
                               native + "/data/" + product, detail::kept_names(kept.data));
    detail::copy_player_folder(copier, config_home.empty() ? config_home : config_home + "/" + product,
                               native + "/config/" + product, detail::kept_names(kept.settings));
  } catch (const std::system_error& e) {
    *error = e.what();
    // No half copy stays: a replay after it starts from the player's files again.
    std::error_code ignored;
    if (!native.empty()) stdfs::remove_all(native, ignored);
    return false;
  }
  if (left_out) *left_out = std::move(left);
  ::setenv("XDG_DATA_HOME", (native + "/data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (native + "/config").c_str(), 1);
  // A store already opened keeps its file: it opens again over the copy.
  if (!registry::hive_path().empty()) registry::use_file_store(registry::default_directory(), registry::legacy_directory());
  return true;
}

}  // namespace platform
