#include "game/progress/shop_item_set.h"

namespace quern::fern_hollow {

ShopItemSetMaker& shop_item_set_maker() {
  static ShopItemSetMaker maker;
  return maker;
}

}  // namespace quern::fern_hollow
