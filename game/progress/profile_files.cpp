#include "game/progress/profile_files.h"

#include <climits>
#include <sstream>
#include <stdexcept>

#include "q/file.h"
#include "q/guest_run.h"
#include "q/io/file_stream.h"
#include "win32/debug.h"

namespace quern::fern_hollow {

bool write_profile_file(const std::string& path, const std::function<void(io::OStream&)>& write, bool* unflushed) {
  if (unflushed) *unflushed = false;
  if (path.empty()) return false;
  // A guest run (a screen saver) leaves the player's files to the player's own run: nothing is
  // asked of the disk, so nothing failed.
  if (quern::guest_run()) return true;
  return io::write_file_whole(path, kProfileWriteMode, kProfileExceptions, io::Stream::object_lengths, write,
                              unflushed);
}

std::string profile_file_bytes(const std::function<void(io::OStream&)>& write) {
  std::stringbuf bytes(std::ios::out | std::ios::binary);
  io::OStream out(&bytes);
  out.set_flags(io::Stream::object_lengths);
  out.write_header();
  write(out);
  return bytes.str();
}

std::string damaged_name(const std::string& path, int n) {
  return path + ".damaged" + (n == 1 ? std::string() : "." + std::to_string(n));
}

std::string keep_damaged_profile_file(const std::string& path) {
  if (path.empty() || !quern::file_exists(path)) return std::string();
  // A guest run reports the damage and changes nothing: the file stays as it is.
  if (quern::guest_run()) {
    OutputDebugStringA(("\nUnreadable profile file left as it is by a guest run: " + path + "\n").c_str());
    return std::string();
  }
  // The copy never replaces what is there: a name in use (a file, a folder) moves it on.
  for (int n = 1; n <= kDamagedNames; ++n) {
    const std::string copy = damaged_name(path, n);
    if (quern::file_exists(copy)) continue;
    if (quern::copy_file(path.c_str(), copy.c_str(), false)) {
      OutputDebugStringA(("\nUnreadable profile file kept as " + copy + "\n").c_str());
      return copy;
    }
  }
  OutputDebugStringA(("\nUnreadable profile file could not be kept and stays as it is: " + path + "\n").c_str());
  return std::string();
}

bool UnkeptFiles::holds_back(const std::string& path) {
  if (!paths_.count(path)) return false;
  if (quern::file_exists(path)) return true;
  paths_.erase(path);
  return false;
}

int32_t read_profile_count(io::IStream& in, bool escape) {
  int32_t count = 0;
  in.read_int32(&count);
  if (escape && count == -2) in.read_int32(&count);
  if (!in.good()) throw std::runtime_error("profile file ends early");
  if (count < 0) throw std::runtime_error("negative count in a profile file");
  return count;
}

bool is_user_folder_name(const std::string& folder) {
  if (folder.empty() || folder.size() > 10) return false;
  for (char c : folder)
    if (c < '0' || c > '9') return false;
  if (folder.size() > 1 && folder[0] == '0') return false;
  return std::stoll(folder) <= INT32_MAX;
}

}  // namespace quern::fern_hollow
