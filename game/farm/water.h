#pragma once
// One unit of water for pouring on plants; its price is the items file's, read once per process.
#include "game/farm/inventory_item.h"

namespace quern::fern_hollow {

class Water : public InventoryItem {
 public:
  int price() const override;
  int sell_price() const override { return 0; }
  std::string name() const override { return "water"; }
  std::string type_name() const override { return "water"; }
  std::shared_ptr<quern::loom::AnimationSpot> create_spot() const override;
  InventoryItemPtr clone() const override;
  bool is_farm_item() const override { return true; }
  // The current farm's barrels hold no more; without a farm there is nowhere to keep water.
  bool limit_reached(Game& game) const override;

  // Forgets the price read, so the next call reads the items file again.
  static void reset_price_cache();
};

}  // namespace quern::fern_hollow
