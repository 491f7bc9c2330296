#pragma once
// The game's shop item prototypes, built with the game by the shop's library through its maker.
#include <memory>

#include "game/screens/maker.h"

namespace quern::fern_hollow {

class Game;

class ShopItemSet {
 public:
  virtual ~ShopItemSet() = default;
};

using ShopItemSetMaker = Maker<std::unique_ptr<ShopItemSet>(Game& game)>;
ShopItemSetMaker& shop_item_set_maker();

}  // namespace quern::fern_hollow
