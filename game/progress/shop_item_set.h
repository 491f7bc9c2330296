#pragma once
// The game's prototypes of the shop's items, one per kind, from which the shop takes a fresh
// item for every visit. The kinds belong to the shop's library, which installs the maker.
#include <map>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "game/screens/maker.h"

namespace quern::fern_hollow {

class Game;
class ShopItem;

class ShopItemSet {
 public:
  using Prototypes = std::map<std::string, boost::shared_ptr<ShopItem>>;

  // A prototype for each of "well", "water_storage", "product_storage" and "ridges", in that
  // order, whose kind is registered with the shop (game/screens/shop_item.h).
  explicit ShopItemSet(Game& game);
  virtual ~ShopItemSet();

  // A new, refreshed item of the kind; empty (and a log line) for a name the set lacks.
  boost::shared_ptr<ShopItem> create(const std::string& name) const;
  const Prototypes& prototypes() const { return prototypes_; }

 private:
  Prototypes prototypes_;
};

using ShopItemSetMaker = Maker<std::unique_ptr<ShopItemSet>(Game& game)>;
ShopItemSetMaker& shop_item_set_maker();

}  // namespace quern::fern_hollow
