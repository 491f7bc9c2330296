/*
 * Counts the farm's products through its inventory and takes away those that no longer fit the
 * boxes.
 */
#include "game/farm/product_storage.h"

#include "game/farm/farm.h"
#include "game/progress/game.h"
#include "game/progress/inventory_manager.h"

namespace quern::fern_hollow {

int ProductStorage::held_count_() {
  InventoryManager::ItemGroup* products = items_().group("product");
  return products ? products->held_count() : 0;
}

// Items are only marked inside the loops and removed together afterwards, so the containers do not
// change during the walk. Items already marked do not count towards excess.
void ProductStorage::drop_excess_(int excess) {
  InventoryManager& items = items_();
  if (InventoryManager::ItemGroup* products = items.group("product")) {
    int marked = 0;
    for (auto& named : products->items) {
      for (const InventoryItemPtr& item : named.second) {
        if (marked == excess) break;
        if (item->is_removed()) continue;
        item->mark_removed();
        ++marked;
      }
      if (marked == excess) break;
    }
  }
  if (Game* game = farm()->game()) game->remove_marked_items();
  else items.remove_marked();
}

}  // namespace quern::fern_hollow
