/*
 * Holds the one shared bouquets screen maker, created on first use.
 */
#include "game/screens/shop_popup_makers.h"

namespace quern::fern_hollow {

BouquetsScreenMaker& bouquets_screen_maker() {
  static BouquetsScreenMaker maker;
  return maker;
}

}  // namespace quern::fern_hollow
