#pragma once
// Helpers shared by the player's profile files (users list, user records, high-score tables).
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "q/io/istream.h"
#include "q/io/ostream.h"

namespace quern::fern_hollow {

// Open modes and exception masks of the profile object streams.
constexpr int kProfileWriteMode = 18;
constexpr int kProfileReadMode = 0;
constexpr int kProfileExceptions = 13;

// Writes the object stream into "<path>.tmp" and renames it over the file, so a failed write
// leaves the previous file as it was. Creates the folders of the path. Never throws; returns
// whether the file now holds the new bytes, or, in a guest run, which writes nothing, true.
// A write that put the new file in place without its folder's flush sets `*unflushed`.
bool write_profile_file(const std::string& path, const std::function<void(io::OStream&)>& write,
                        bool* unflushed = nullptr);
// The bytes write_profile_file would write.
std::string profile_file_bytes(const std::function<void(io::OStream&)>& write);

// The names a damaged file is kept under, in the order they are tried: "<path>.damaged", then
// "<path>.damaged.2" to "<path>.damaged.9".
constexpr int kDamagedNames = 9;
std::string damaged_name(const std::string& path, int n);

// A file that could not be read is about to be replaced: its bytes are copied to the first free
// damaged name (an older copy is never replaced) and the debug output says so. Returns the
// copy's path; empty when none could be made (a folder read as the file, every name taken, a
// folder that cannot be written, a guest run), and then the file must not be written over.
std::string keep_damaged_profile_file(const std::string& path);
// What the reading of a damaged file did, for the player's notice.
struct DamagedProfileFile {
  std::string path;  // empty: nothing was damaged
  std::string copy;  // empty: no copy was made, and the file stays where it is
};

// Damaged files that could not be kept: none is written over while something lies in its place.
// Once the player takes it away, the path is free for good.
class UnkeptFiles {
 public:
  void add(const std::string& path) { paths_.insert(path); }
  // True when a write to the path must not happen.
  bool holds_back(const std::string& path);

 private:
  std::set<std::string> paths_;
};

// A stored int32 count. A negative count throws, except the -2 escape when `escape` is set,
// which is followed by the real count.
int32_t read_profile_count(io::IStream& in, bool escape);

// A user's folder name in the only form the game writes: the decimal text of a number from 0 to
// 2147483647, without sign or leading zeros. Anything else read from a file could name a path
// outside the profiles folder.
bool is_user_folder_name(const std::string& folder);

}  // namespace quern::fern_hollow
