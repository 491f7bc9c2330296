/*
 * Stores a player's flags as a counted list of strings. The name and folder are not in the record,
 * so whoever loads a user must supply both to the constructor.
 */
#include "game/progress/user.h"

#include <utility>

#include "game/progress/profile_files.h"

namespace quern::fern_hollow {

User::User(std::string name, std::string folder) : name_(std::move(name)), folder_(std::move(folder)) {}

void User::write(io::OStream& out) const {
  const int32_t version = 0;
  const int32_t count = static_cast<int32_t>(flags_.size());
  out.write_int32(&version);
  out.write_int32(&count);
  for (const std::string& flag : flags_) out.write_string(flag);
}

void User::read(io::IStream& in) {
  flags_.clear();
  int32_t version = 0;
  in.read_int32(&version);
  const int32_t count = read_profile_count(in, false);
  for (int32_t i = 0; i < count && in.good(); ++i) {
    std::string flag;
    in.read_string(flag);
    // A string whose reading failed is not kept as a flag.
    if (in.good()) flags_.insert(flag);
  }
}

}  // namespace quern::fern_hollow
