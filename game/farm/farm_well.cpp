// The well as quests change it.
#include "game/farm/farm.h"
#include "game/progress/game.h"

namespace quern::fern_hollow {

// The well comes as an item given to the game; this method does not set well_control_ itself.
bool Farm::add_well() {
  if (well_control_ || well_name_.empty() || !game_) return false;
  InventoryItemPtr well = game_->item_creator().create(well_name_);
  if (!well) return false;
  game_->add_item(well);
  return true;
}

void Farm::remove_well() {
  if (well_name_.empty() || pail_name_.empty() || !well_control_ || !game_) return;
  InventoryItemPtr well = game_->item_creator().create(well_name_);
  // The item is made before anything is torn down, so a failure here leaves the well standing.
  if (!well) return;
  std::unique_ptr<WellControl> doomed = std::move(well_control_);
  doomed.reset();
  game_->remove_items(*well, 1);
}

// Disabling also takes away a well that stands; enabling adds none.
void Farm::enable_buy_well(bool enabled) {
  buy_well_enabled_ = enabled;
  if (!enabled) remove_well();
}

}  // namespace quern::fern_hollow
