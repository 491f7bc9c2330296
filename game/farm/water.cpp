/*
 * Provides water as an inventory item. The price comes from the items data through one
 * process-wide cache, and the limit compares the units held with the farm's water capacity.
 */
#include "game/farm/water.h"

#include <optional>

#include "game/farm/farm.h"
#include "game/farm/items_file.h"
#include "game/progress/game.h"
#include "src/quern/loom/gui/animation_spot.h"

namespace quern::fern_hollow {

namespace water_detail {

std::optional<int>& cached_price() {
  static std::optional<int> price;
  return price;
}

}  // namespace water_detail

int Water::price() const {
  std::optional<int>& cached = water_detail::cached_price();
  // The optional separates "not read yet" from a price of 0, so a zero price is cached too.
  if (!cached) {
    int price = 0;
    items_file::read_int(items_file::element("items/water"), "price", price);
    cached = price;
  }
  return *cached;
}

std::shared_ptr<quern::loom::AnimationSpot> Water::create_spot() const { return spot_at_("root/shop_items/water"); }

bool Water::limit_reached(Game& game) const {
  // Tested first because current_farm() is dereferenced below.
  if (game.location().empty()) return true;
  return game.inventory_manager(*this).count(*this) >= game.current_farm()->water_capacity();
}

InventoryItemPtr Water::clone() const { return InventoryItemPtr(new Water()); }

void Water::reset_price_cache() { water_detail::cached_price().reset(); }

}  // namespace quern::fern_hollow
