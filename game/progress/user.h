#pragma once
// One local player: the name, the folder under the profiles folder, and the flags the game has
// raised for them (tutorial topics and first-time hints already shown).
#include <set>
#include <string>

#include "q/io/istream.h"
#include "q/io/ostream.h"

namespace quern::fern_hollow {

class User {
 public:
  User(std::string name, std::string folder);

  const std::string& name() const { return name_; }
  const std::string& folder() const { return folder_; }

  bool has_flag(const std::string& name) const { return flags_.count(name) != 0; }
  void set_flag(const std::string& name) { flags_.insert(name); }

  // The "user.dat" record: version 0, the flag count, the flags in ascending order.
  void write(io::OStream& out) const;
  // Empties the flags first; a failed or damaged record throws through the stream's mask, or
  // ends early when the stream has none.
  void read(io::IStream& in);

 private:
  std::string name_;
  std::string folder_;
  std::set<std::string> flags_;
};

}  // namespace quern::fern_hollow
