#pragma once
// A fresh folder under the temporary folder for the object's life, removed with everything in
// it (read-only files too); a folder made current for a while; whole-file reads and digests.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix = "fh-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    char* made = ::mkdtemp(pattern.data());
    path_ = made ? made : "";
    if (!path_.empty()) {
      std::lock_guard<std::mutex> lock(live_().mutex);
      live_().folders.insert({this, ::getpid()});
    }
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    if (path_.empty()) return;
    {
      std::lock_guard<std::mutex> lock(live_().mutex);
      live_().folders.erase(this);
    }
    remove_(path_);
  }

  // Removes every folder this process made and still holds: a test's own process that ends at
  // once (std::_Exit, no destructor run) leaves nothing in the temporary folder. A folder made
  // before a fork stays its maker's.
  static void remove_made_by_this_process() {
    std::lock_guard<std::mutex> lock(live_().mutex);
    for (auto it = live_().folders.begin(); it != live_().folders.end();) {
      if (it->second != ::getpid()) {
        ++it;
        continue;
      }
      remove_(it->first->path_);
      it->first->path_.clear();
      it = live_().folders.erase(it);
    }
  }
  // Empty when the folder could not be made.
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  struct Live {
    std::mutex mutex;
    std::map<ScratchFolder*, pid_t> folders;
  };
  // Never destroyed: a folder of static life goes after every other static.
  static Live& live_() {
    static Live* live = new Live;
    return *live;
  }
  static void remove_(const std::string& path) {
    std::error_code ec;
    // Read-only files a test left behind must not keep the folder alive.
    for (auto& e : std::filesystem::recursive_directory_iterator(path, ec))
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path, ec);
  }

  std::string path_;
};

// Makes a folder current for the object's life.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::string& folder) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~CurrentFolder() { std::filesystem::current_path(saved_); }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  std::filesystem::path saved_;
};

// A whole file's bytes; empty when it cannot be read.
inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A file's size and a hash of its bytes, read a piece at a time: comparing a staged executable
// of some hundred megabytes this way costs a fraction of a second under the sanitizers, where
// holding its bytes costs seconds. Empty when it cannot be read.
inline std::string FileDigest(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::vector<char> piece(1 << 20);
  size_t size = 0, hash = 0;
  while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
    const auto n = static_cast<size_t>(in.gcount());
    hash = hash * 1099511628211u ^ std::hash<std::string_view>()(std::string_view(piece.data(), n));
    size += n;
  }
  return std::to_string(size) + " " + std::to_string(hash);
}

}  // namespace test_support
