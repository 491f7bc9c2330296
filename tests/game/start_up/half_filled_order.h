#pragma once
// The flower shop's first order half filled: two of the loose flowers that match its first two
// slots put into them, as a player's drags would.
#include "game/progress/bouquet.h"
#include "game/progress/bouquet_items.h"
#include "game/screens/bouquets_screen.h"

namespace game_main_test {

inline void fill_two_slots(quern::fern_hollow::BouquetsScreen& screen, quern::fern_hollow::Bouquet& order) {
  quern::fern_hollow::BouquetItems& area = *screen.area();
  for (int slot = 0; slot < 2; ++slot) {
    for (const quern::fern_hollow::BouquetItemPtr& flower : area.loose_items()) {
      if (!order.slot_item(slot)->same_kind(*flower)) continue;
      flower->set_position(order.slot_position(slot));
      area.put_into(&order, slot, flower);
      break;
    }
  }
}

}  // namespace game_main_test
