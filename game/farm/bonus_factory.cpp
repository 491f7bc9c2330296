/*
 * Hands out bonuses by key, each a fresh clone of a stored prototype, so two calls with one key
 * give separate objects.
 */
#include "game/farm/bonus_factory.h"

namespace quern::fern_hollow {

BonusFactory::BonusFactory() {
  register_bonus(PourAllBonus());
  register_bonus(NewProductAllBonus());
  register_bonus(AddWaterBonus());
}

// Stores a clone, so a temporary may be passed, as the constructor does.
void BonusFactory::register_bonus(const Bonus& bonus) { prototypes_[bonus.key()] = bonus.clone(); }

std::shared_ptr<Bonus> BonusFactory::create(const std::string& key) const {
  auto found = prototypes_.find(key);
  if (found == prototypes_.end()) return nullptr;
  return found->second->clone();
}

}  // namespace quern::fern_hollow
