/*
 * Keeps one ready item for each of four kinds that the shop has registered and answers every
 * request with a fresh clone of it. Only the clone is refreshed, so the prototype stays as it was
 * built.
 */
#include "game/progress/shop_item_set.h"

#include "game/screens/shop_item.h"
#include "q/log.h"

namespace quern::fern_hollow {

ShopItemSet::ShopItemSet(Game& game) {
  const std::map<std::string, ShopItemKindMaker>& kinds = shop_item_kinds();
  for (const char* name : {"well", "water_storage", "product_storage", "ridges"}) {
    const auto kind = kinds.find(name);
    // A kind skipped here gets no entry at all, so create later answers its name like an unknown
    // one.
    if (kind == kinds.end() || !kind->second) continue;
    const boost::shared_ptr<ShopItem> made = kind->second(game);
    if (made) prototypes_[name] = made->clone();
  }
}

ShopItemSet::~ShopItemSet() = default;

boost::shared_ptr<ShopItem> ShopItemSet::create(const std::string& name) const {
  const auto prototype = prototypes_.find(name);
  if (prototype == prototypes_.end()) {
    quern::log_warning << "No shop item of the kind \"" << name << "\"" << std::endl;
    return {};
  }
  boost::shared_ptr<ShopItem> item = prototype->second->clone();
  item->refresh();
  return item;
}

ShopItemSetMaker& shop_item_set_maker() {
  static ShopItemSetMaker maker;
  return maker;
}

}  // namespace quern::fern_hollow
