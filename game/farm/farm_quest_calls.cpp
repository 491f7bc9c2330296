// The changes quests make to a farm.
#include <algorithm>

#include "game/farm/farm.h"
#include "game/farm/ridge.h"
#include "game/farm/vegetation.h"
#include "game/progress/game.h"
#include "q/log.h"

namespace quern::fern_hollow {

// More than a query: a ridge whose vegetation counts as removed is cleared on the way. The search
// stops at the first free ridge, so later ones keep theirs until another call.
bool Farm::has_empty_ridge() {
  for (const auto& ridge : ridges_) {
    const auto& vegetation = ridge->vegetation();
    if (!vegetation) return true;
    if (vegetation->is_removed()) {
      ridge->remove_vegetation();
      return true;
    }
  }
  return false;
}

// Hands the game a well item and leaves well_control_ unset. A well already under control, a
// location without a well name or an item that cannot be made gives false.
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
  if (!well) return;
  // Moved out first, so well_control_ is already null while the control's destructor runs.
  std::unique_ptr<WellControl> doomed = std::move(well_control_);
  doomed.reset();
  game_->remove_items(*well, 1);
}

void Farm::enable_buy_well(bool enabled) {
  buy_well_enabled_ = enabled;
  if (!enabled) remove_well();
}

// Taking the name out first keeps it from being listed twice and moves it to the end: adding a to
// a, b, c gives b, c, a.
void Farm::enable_buy_vegetation(const std::string& name) {
  disable_buy_vegetation(name);
  buy_vegetation_set_.push_back(name);
}

void Farm::disable_buy_vegetation(const std::string& name) {
  const auto it = std::find(buy_vegetation_set_.begin(), buy_vegetation_set_.end(), name);
  if (it != buy_vegetation_set_.end()) buy_vegetation_set_.erase(it);
}

void Farm::set_ridges(int installed, int not_installed) {
  quern::log_warning << "Farm " << name_ << ": ridges set to " << installed << " and " << not_installed
                     << " later, once the field actions arrive";
}

void Farm::reset_bouquets() {
  quern::log_warning << "Farm " << name_ << ": bouquets reset later, once the field actions arrive";
}

}  // namespace quern::fern_hollow
