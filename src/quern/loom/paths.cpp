#include "src/quern/loom/paths.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <vector>

#include "platform/fs.h"
#include "q/exception.h"
#include "q/file.h"
#include "q/guest_run.h"
#include "q/log.h"
#include "q/scope_profiler.h"
#include "src/quern/loom/file_exists.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/folders.h"

namespace quern::loom {
namespace {

struct Paths {
  std::string process;
  std::string system_user;
  std::string product;
  std::string postfix;
  std::string process_override;  // set by reset_paths
};

Paths& paths() {
  static Paths p;
  return p;
}

LogChannel& path_log() {
  static LogChannel* channel = new LogChannel("LoomWrapper.PathManager", 0, 4);
  return *channel;
}

std::string executable_folder() {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::string();
    if (n < buffer.size()) break;
    buffer.resize(buffer.size() * 2);
  }
  std::string path(buffer.data());
  return path.substr(0, path.find_last_of("/\\") + 1);
}

// The folder as the system names it, whatever its length. One that cannot be had is named all
// the same: every write into it then fails and is told with its name, where another folder in its
// place (the file system's root, the current folder) would take the player's files unseen.
std::string app_data_folder() {
  std::string folder;
  if (platform::fs::special_folder_path(CSIDL_APPDATA, false, folder) != S_OK) {
    // Taken before the record: writing it may change the last error.
    const DWORD error = GetLastError();
    LogRecord record = path_log().record(1);
    record << "The player's folder " << folder << " cannot be had";
    if (error != ERROR_SUCCESS) record << ": " << SystemErrorInfo(error);
    record << std::endl;
  }
  return folder;
}

void compute_paths() {
  Paths& p = paths();
  if (!p.process.empty()) return;
  p.process = process_folder();
  p.system_user = app_data_folder() + "/";
  if (!p.postfix.empty()) {
    p.product = p.system_user + p.postfix;
    if (p.product.find_last_of('/') != p.product.size() - 1) p.product += "/";
    // A guest run (a screen saver) writes nothing there: it makes no folder for it either.
    if (!guest_run()) create_file_directories(p.product);
  }
  path_log().record(4) << "Postfix: " << p.postfix << std::endl;
  path_log().record(4) << "Process path: " << p.process << std::endl;
  path_log().record(4) << "System's user path: " << p.system_user << std::endl;
  path_log().record(4) << "System's product path: " << p.product << std::endl;
}

std::string lower_c(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

void replace_first(std::string& text, const std::string& what, const std::string& with) {
  size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
}

}  // namespace

std::string process_folder() {
  const std::string& chosen = paths().process_override;
  return chosen.empty() ? executable_folder() : chosen;
}

void set_path_postfix(const std::string& postfix) {
  paths().postfix = postfix;
  compute_paths();
}

std::string user_path(const std::string& relative) {
  compute_paths();
  const Paths& p = paths();
  return (p.product.empty() ? p.process : p.product) + relative;
}

std::string resource_local_path(const std::string& path) {
  ScopeProfiler scope("resource_local_path");
  const std::string lowered = lower_c(path);
  const size_t first = lowered.find("data");
  std::string rest;
  if (first == 0) {
    rest = lowered.substr(4);
  } else {
    // Looking at the executable's folder must not fix the data folder before the postfix is set.
    const size_t in_process = process_folder().find("data");
    if (in_process != std::string::npos) {
      const size_t again = lowered.find("data", in_process + 4);
      rest = again == std::string::npos ? lowered.substr(std::min<size_t>(4, lowered.size()))
                                        : lowered.substr(again + 4);
    } else if (first != std::string::npos) {
      rest = lowered.substr(first + 4);
    } else {
      // No "data" anywhere: the whole path goes below the language folder.
      rest = "/" + lowered;
    }
  }
  return "data/" + language_id() + rest;
}

void reset_paths(const std::string& process_path) {
  paths() = Paths();
  paths().process_override = process_path;
}

PathLocalizer::PathLocalizer(const std::string& language_id) : language_id_(language_id) {
  for (const char* stem : {"data/", "data_", "data-"}) {
    const std::string candidate = stem + language_id;
    if (file_exists(candidate)) {
      localized_folder_ = candidate;
      break;
    }
  }
}

std::string PathLocalizer::localize(const std::string& path) {
  if (localized_folder_.empty()) return path;
  std::string result = path;
  replace_first(result, "data/", localized_folder_ + "/");
  replace_first(result, "data\\", localized_folder_ + "/");
  return result;
}

}  // namespace quern::loom
