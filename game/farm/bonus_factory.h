#pragma once
// Makes the bonus of a key: a clone of the prototype registered under it.
#include <map>
#include <memory>
#include <string>

#include "game/farm/bonus.h"

namespace quern::fern_hollow {

class BonusFactory {
 public:
  // Knows the three bonuses of the game.
  BonusFactory();

  // Replaces a prototype of the same key.
  void register_bonus(const Bonus& bonus);
  // Empty for a key that names no bonus.
  std::shared_ptr<Bonus> create(const std::string& key) const;

 private:
  std::map<std::string, std::shared_ptr<Bonus>> prototypes_;
};

}  // namespace quern::fern_hollow
