/*
 * Ties the generic unit storage to the water in the farm's inventory, which it counts and trims.
 */
#include "game/farm/water_storage.h"

#include "game/farm/farm.h"
#include "game/farm/water.h"
#include "game/progress/game.h"
#include "game/progress/inventory_manager.h"

namespace quern::fern_hollow {

int WaterStorage::barrel_capacity(int index) const {
  return index >= 0 && index < record_count() ? unit_(index).capacity : 0;
}

int WaterStorage::held_count_() { return items_().count(Water()); }

void WaterStorage::drop_excess_(int excess) {
  InventoryManager& items = items_();
  // Marked items are swept afterwards, through the game when the farm has one.
  items.remove(Water(), excess);
  if (Game* game = farm()->game()) game->remove_marked_items();
  else items.remove_marked();
}

}  // namespace quern::fern_hollow
