#include "platform/folder_copies.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/core/fs_internal.h"
#include "platform/fs.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace platform {

namespace {

namespace stdfs = std::filesystem;

// Deep enough for any folder the game makes; a loop of links ends here instead of filling the disk.
constexpr int kMaxDepth = 32;

std::string shown(const stdfs::path& path) { return shown_utf8(cp1251_path_from_native(path.native())); }

// Files and folders of `from` into `to`, the targets of links in place of the links; other kinds
// of file (sockets, pipes) are left out.
bool copy_tree(const stdfs::path& from, const stdfs::path& to, int depth, std::string* error) {
  std::error_code ec;
  if (depth > kMaxDepth) {
    *error = shown(from) + ": folders nested too deep (a loop of links?)";
    return false;
  }
  stdfs::create_directories(to, ec);
  if (ec) {
    *error = shown(to) + ": " + ec.message();
    return false;
  }
  stdfs::directory_iterator entries(from, ec);
  if (ec) {
    *error = shown(from) + ": " + ec.message();
    return false;
  }
  for (const stdfs::directory_entry& entry : entries) {
    const stdfs::file_status status = stdfs::status(entry.path(), ec);
    if (ec) continue;  // a link leading nowhere: nothing to copy
    const stdfs::path target = to / entry.path().filename();
    if (stdfs::is_directory(status)) {
      if (!copy_tree(entry.path(), target, depth + 1, error)) return false;
    } else if (stdfs::is_regular_file(status)) {
      stdfs::copy_file(entry.path(), target, stdfs::copy_options::overwrite_existing, ec);
      if (ec) {
        *error = shown(entry.path()) + ": " + ec.message();
        return false;
      }
    }
  }
  return true;
}

// The folder's copy; a missing folder gives an empty one.
bool copy_folder(const std::string& from, const stdfs::path& to, std::string* error) {
  std::error_code ec;
  if (!from.empty() && stdfs::is_directory(from, ec)) return copy_tree(from, to, 0, error);
  stdfs::create_directories(to, ec);
  if (ec) *error = shown(to) + ": " + ec.message();
  return !ec;
}

}  // namespace

bool use_copies_of_player_folders(const std::string& root, const std::string& product, std::string* error) {
  const fs::Resolved resolved = fs::resolve(root, fs::Intent::create);
  if (!resolved.ok()) {
    *error = shown_utf8(root) + ": " + std::strerror(ENAMETOOLONG);
    return false;
  }
  const stdfs::path native(resolved.native);
  std::error_code ec;
  // remove_all removes a link, never what it leads to.
  stdfs::remove_all(native, ec);
  if (ec) {
    *error = shown(native) + ": " + ec.message();
    return false;
  }
  const std::string data_home = fs::detail::xdg_folder("XDG_DATA_HOME", ".local/share");
  const std::string config_home = fs::detail::xdg_folder("XDG_CONFIG_HOME", ".config");
  const stdfs::path data = native / "data";
  const stdfs::path config = native / "config";
  if (!copy_folder(data_home.empty() ? data_home : data_home + "/" + product, data / product, error) ||
      !copy_folder(config_home.empty() ? config_home : config_home + "/" + product, config / product, error)) {
    return false;
  }
  ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  // A store already opened keeps its file: it opens again over the copy.
  if (!registry::hive_path().empty()) registry::use_file_store(registry::default_directory(), registry::legacy_directory());
  return true;
}

}  // namespace platform
