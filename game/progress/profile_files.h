#pragma once
// Helpers shared by the player's profile files (users list, user records, high-score tables).
#include <cstdint>
#include <functional>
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
// whether the file now holds the new bytes.
bool write_profile_file(const std::string& path, const std::function<void(io::OStream&)>& write);

// A file that could not be read is about to be replaced: a copy stays beside it as
// "<path>.damaged" (an older copy is overwritten) and the debug output says so.
void keep_damaged_profile_file(const std::string& path);

// A stored int32 count. A negative count throws, except the -2 escape when `escape` is set,
// which is followed by the real count.
int32_t read_profile_count(io::IStream& in, bool escape);

// A user's folder name in the only form the game writes: the decimal text of a number from 0 to
// 2147483647, without sign or leading zeros. Anything else read from a file could name a path
// outside the profiles folder.
bool is_user_folder_name(const std::string& folder);

}  // namespace quern::fern_hollow
