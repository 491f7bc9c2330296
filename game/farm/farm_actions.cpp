// The farm's answers to the field control: the cursor under the pointer, the left click that
// acts at a point, the right click for the helper, and the water effect of the pour rewards.
// The steps for bugs, flying products and the helper join these as their classes arrive.
#include <cmath>

#include <boost/make_shared.hpp>

#include "game/farm/effects_object.h"
#include "game/farm/farm.h"
#include "game/farm/quest_item.h"
#include "game/farm/ridge.h"
#include "game/farm/vegetation.h"
#include "game/progress/game.h"

namespace quern::fern_hollow {

namespace {
// Truncated, as the farm measures its reach.
int distance_(const math::Point2<int>& a, const math::Point2<int>& b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}
constexpr int kGatherCursor = 2;
}  // namespace

int Farm::cursor_kind(const math::Point2<int>& point) {
  if (manual_work_enabled_) {
    for (auto it = ridges_.rbegin(); it != ridges_.rend(); ++it) {
      Vegetation* vegetation = (*it)->vegetation().get();
      if (!vegetation) continue;
      const int kind = vegetation->cursor_kind(point, **it, game_->inventory_manager(*vegetation));
      if (kind != 0) return kind;
    }
  }
  for (const auto& [mark, item] : dropped_items_)
    if (distance_(point, item->position()) < item->pick_radius()) return kGatherCursor;
  return 0;
}

void Farm::click(const math::Point2<int>& point) {
  if (manual_work_enabled_) {
    for (const auto& ridge : ridges_) {
      // Held here: watering may end in the plant's upgrade or removal.
      const boost::shared_ptr<Vegetation> vegetation = ridge->vegetation();
      if (vegetation) vegetation->action(point, *ridge, *game_);
    }
  }
  for (auto it = dropped_items_.begin(); it != dropped_items_.end();) {
    const boost::shared_ptr<QuestItem> item = it->second;
    if (distance_(point, item->position()) >= item->pick_radius()) {
      ++it;
      continue;
    }
    game_->game_events().item_picked_up(item.get(), game_);
    game_->add_item(item);
    way_map_.release_mark(it->first);
    it = dropped_items_.erase(it);
  }
}

// The helper answers the whistle; a farm without one has nothing to call.
void Farm::context_click(const math::Point2<int>&) {}

void Farm::water_effect(const math::Point2<float>& target) {
  math::Point2<float> from(0.0f, 0.0f);
  // Without an installed barrel the stream starts at the corner.
  if (water_storage_.picture_count() > 0) {
    const math::Point2<int>& at = water_storage_.barrel_position(water_storage_.last_barrel());
    from = math::Point2<float>(static_cast<float>(at.x) + static_cast<float>(water_storage_.last_picture_size().width) / 2.0f,
                               static_cast<float>(at.y));
  }
  auto effect = boost::make_shared<EffectsObject>("water");
  effect->start(from, target);
  effects_.push_back(effect);
}

}  // namespace quern::fern_hollow
