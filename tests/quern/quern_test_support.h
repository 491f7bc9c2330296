#pragma once
// Helpers shared by the engine-core tests: a scratch folder, whole-file reads and writes, and
// a guard that puts the log rules back as they were.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/fs.h"
#include "platform/handle.h"
#include "q/file.h"
#include "q/log.h"
#include "support/scratch_folder.h"

namespace quern_test {

inline std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline void make_read_only(const std::string& path) {
  std::filesystem::permissions(path, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
}

// A path as the engine spells it ("dir\\name") in Linux form.
inline std::string linux_path(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

inline std::string exe_folder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

// Saves the master, default and registered rules, and restores them when it goes.
class LogRulesGuard {
 public:
  LogRulesGuard() : master_(quern::master_log_levels), fallback_(quern::default_log_levels) {
    quern::for_each_log_levels([this](const std::string& name, quern::LogLevels& l) { rules_.emplace(name, l); });
  }
  ~LogRulesGuard() {
    quern::ScopedLock guard(quern::log_lock());
    quern::master_log_levels = master_;
    quern::default_log_levels = fallback_;
    quern::for_each_log_levels([this](const std::string& name, quern::LogLevels& l) {
      auto it = rules_.find(name);
      l = it != rules_.end() ? it->second : fallback_;
    });
  }

 private:
  quern::LogLevels master_;
  quern::LogLevels fallback_;
  std::map<std::string, quern::LogLevels> rules_;
};

// Opens the main log where a run keeps it, unless it is open already. It opens at its first
// write-out, in the output folder or beside the executable as they are at that moment, and a
// log that could not open stays without a file: that first write-out must not fall in a test
// that pointed those places into its scratch folder.
inline void open_main_log() {
  quern::LogStream* log = quern::main_log_stream();
  if (!log->buffer()->opened_path().empty()) return;
  LogRulesGuard rules;
  {
    quern::ScopedLock guard(quern::log_lock());
    quern::master_log_levels.raise(7, 0);
    quern::default_log_levels.raise(7, 0);
  }
  quern::log_info.record() << "test run" << std::endl;
  log->flush();
}

// What this process's main log file holds, read through the log's own descriptor: another run of
// the same program opens its log under the same name beside the executable and moves ours aside.
inline std::string own_main_log_bytes() {
  const quern::File& file = quern::main_log_stream()->buffer()->file();
  if (!file.is_open()) return std::string();
  const auto* object = platform::handle_as<platform::fs::FileObject>(file.handle());
  if (!object) return std::string();
  return read_bytes("/proc/self/fd/" + std::to_string(object->fd()));
}

// The main log's text added by `action`.
template <class F>
std::string main_log_text_of(F action) {
  quern::LogStream* log = quern::main_log_stream();
  quern::log_info.record() << "" << std::flush;  // resolves the channel
  log->flush();
  // The file opens at the first write-out, which may be the action's own (a fresh log).
  const size_t before = own_main_log_bytes().size();
  action();
  log->flush();
  const std::string after = own_main_log_bytes();
  return after.size() < before ? std::string() : after.substr(before);
}

}  // namespace quern_test
