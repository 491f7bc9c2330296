/*
 * Runs the closing action a purchase dialog was given, or nothing while none is set.
 */
#include "game/screens/shop_item_on_click_control.h"

namespace quern::fern_hollow {

ShopItemOnClickControl::ShopItemOnClickControl() = default;

ShopItemOnClickControl::~ShopItemOnClickControl() = default;

void ShopItemOnClickControl::close() {
  if (on_close_) on_close_();
}

}  // namespace quern::fern_hollow
