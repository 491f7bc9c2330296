// The player's pointer and clicks on the field, and the changes other parts make to it: ridges,
// dynamic obstacles, the shop's vegetation list, the water effect and the bulk plant actions.
#include <algorithm>
#include <cmath>
#include <list>

#include <boost/make_shared.hpp>

#include "game/farm/bug.h"
#include "game/farm/control_makers.h"
#include "game/farm/drop_product_controller.h"
#include "game/farm/effects_object.h"
#include "game/farm/farm.h"
#include "game/farm/gather_product_effect_controller.h"
#include "game/farm/obstacle.h"
#include "game/farm/product.h"
#include "game/farm/quest_item.h"
#include "game/farm/ridge.h"
#include "game/farm/vegetation.h"
#include "game/farm/weapon.h"
#include "game/progress/game.h"
#include "src/quern/loom/named_sounds.h"

namespace quern::fern_hollow {

namespace {
// Hit tests turn a point on the field into a cursor kind or an action, and the other methods move
// ridges and obstacles between lists. Hovering stops at the first match, while a click visits
// every list in turn and reaches the helper only if it hit no bug. Both use the same radius tests
// for flying products, dropped items and bugs, so these must change together. Installed ridges and
// shown obstacles hold rectangles of way_map_, so each change to those lists goes with an occupy
// or release on the grid.
constexpr int kGatherCursor = 2;
constexpr int kAttackCursor = 6;

// The fraction is cut off: offsets of 3 and 5 give 5.83, returned as 5.
int truncated_distance_between(const math::Point2<int>& a, const math::Point2<int>& b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

float distance_to(const math::Point2<int>& point, const math::Point2<float>& at) {
  const float dx = at.x - static_cast<float>(point.x);
  const float dy = at.y - static_cast<float>(point.y);
  return std::sqrt(dx * dx + dy * dy);
}

// Adding a half before the cast rounds coordinates from zero up to the nearest pixel: 10.4 becomes
// 10 and 10.5 becomes 11.
math::Point2<int> rounded_position(const math::Point2<float>& point) {
  return {static_cast<int>(point.x + 0.5f), static_cast<int>(point.y + 0.5f)};
}

// A flying product the point reaches, by its kind's radius.
bool reaches(FlyingProduct& flying, const math::Point2<int>& point) {
  Product* product = flying.product().get();
  // A flying entry without a product reaches nothing, which lets click() use the product unchecked
  // after this test.
  return product && truncated_distance_between(point, rounded_position(flying.position())) < product->radius(product->name());
}

// The rectangle is read from the obstacle at the time of the call, so its position and size must
// not change between occupying and releasing.
void occupy_obstacle(WayMap& grid, const Obstacle& obstacle) {
  grid.occupy_rect(obstacle.position().x, obstacle.position().y, obstacle.dimensions().width,
                   obstacle.dimensions().height);
}

void release_obstacle(WayMap& grid, const Obstacle& obstacle) {
  grid.release_rect(obstacle.position().x, obstacle.position().y, obstacle.dimensions().width,
                    obstacle.dimensions().height);
}
}  // namespace

int Farm::cursor_kind(const math::Point2<int>& point) {
  if (manual_work_enabled_) {
    // Later installed ridges are asked first, and the first plant with a nonzero kind decides the
    // cursor.
    for (auto it = ridges_.rbegin(); it != ridges_.rend(); ++it) {
      Ridge& ridge = **it;
      Vegetation* vegetation = ridge.vegetation().get();
      if (!vegetation) continue;
      const int kind = vegetation->cursor_kind(point, ridge, game_->inventory_manager(*vegetation));
      if (kind != 0) return kind;
    }
    for (FlyingProduct& flying : flying_products_)
      if (reaches(flying, point)) return kGatherCursor;
  }
  // Outside the manual work check, so dropped items can still be picked up while manual work is
  // off.
  for (const auto& entry : dropped_items_)
    if (truncated_distance_between(point, entry.second->position()) < entry.second->pick_radius()) return kGatherCursor;
  if (manual_work_enabled_) {
    for (auto it = bugs_.rbegin(); it != bugs_.rend(); ++it) {
      Bug& bug = **it;
      // A point exactly at the radius misses; click() draws the same border.
      if (distance_to(point, bug.position()) >= static_cast<float>(bug.click_radius())) continue;
      if (!bug_topic_queued_) {
        // Set before the tutorial call, so a hover during that call would not show the topic
        // again.
        bug_topic_queued_ = true;
        bug.show_tutorial();
      }
      return kAttackCursor;
    }
  }
  return helper_cursor_kind(point);
}

void Farm::click(const math::Point2<int>& point) {
  if (manual_work_enabled_) {
    for (const auto& ridge : ridges_) {
      // Held, so a plant a click takes off its ridge lives to the end of its action.
      const boost::shared_ptr<Vegetation> vegetation = ridge->vegetation();
      if (vegetation) vegetation->action(point, *ridge, *game_);
    }
    for (auto it = flying_products_.begin(); it != flying_products_.end();) {
      const boost::shared_ptr<Product> product = it->product();
      // The order matters: limit_reached() runs only once reaches() has proved the product is
      // there. A product at its limit stays on the field.
      if (!reaches(*it, point) || product->limit_reached(*game_)) {
        ++it;
        continue;
      }
      product->set_gathered(true);
      game_->add_exp(product->exp());
      // The cast gives the event a null plant when the product's source is not a Vegetation.
      game_->game_events().product_harvest(dynamic_cast<Vegetation*>(it->vegetation().get()), product.get());
      game_->add_item(product);
      product->apply_bonuses(*game_);
      // It flies into the box as a helper's pick-up does; the box shows it on landing.
      controllers_.add(boost::make_shared<GatherProductEffectController>(rounded_position(it->position()), product, this));
      product_storage_.refresh_fill();
      // Must come before the erase: the entry is what knows its grid mark, and the cell would
      // otherwise stay taken.
      take_off_field_(*it);
      it = flying_products_.erase(it);
    }
  }
  for (auto it = dropped_items_.begin(); it != dropped_items_.end();) {
    const boost::shared_ptr<QuestItem> item = it->second;
    if (truncated_distance_between(point, item->position()) >= item->pick_radius()) {
      ++it;
      continue;
    }
    game_->game_events().item_picked_up(item.get(), game_);
    game_->add_item(item);
    // The map key is the mark itself, so it is given back while the entry still exists.
    way_map_.release_mark(it->first);
    it = dropped_items_.erase(it);
  }
  bool bug_hit = false;
  // Without a weapon bug_hit stays false even over a bug, and the click goes on to the helper.
  if (manual_work_enabled_ && !bugs_.empty() && game_->weapon()) {
    // A copy: a listener may change the list while a hit runs.
    const Bugs reached = bugs_;
    for (const auto& bug : reached) {
      if (distance_to(point, bug->position()) >= static_cast<float>(bug->click_radius())) continue;
      bug_hit = true;
      const CharacterSkills& skills = game_->skills();
      // Three factors multiply: a general skill of 1.5, a skill of 2 against this bug type and a
      // weapon attack of 10 make 30. Each bug in reach takes its own full hit.
      const float damage =
          skills.factor("attack") * skills.factor("attack_specific_" + bug->type()) * game_->weapon()->attack();
      bug->take_hit(damage);
      if (bug->is_finished()) {
        game_->game_events().bug_die(bug.get());
        game_->add_exp(bug->exp());
      }
    }
  }
  if (!bug_hit) click_helper(point);
}

void Farm::install_ridge(Ridge* ridge) {
  // The pointer is only compared until it is found in the list, so null or a ridge from another
  // list ends the call without being dereferenced.
  auto found = std::find_if(not_installed_ridges_.begin(), not_installed_ridges_.end(),
                            [ridge](const boost::shared_ptr<Ridge>& candidate) { return candidate.get() == ridge; });
  if (found == not_installed_ridges_.end()) return;
  quern::loom::play_sound("data/sounds/ridge_install", false, true);
  // The ridge joins the new list before it leaves the old one, so a shared owner exists throughout
  // and the raw pointer stays valid.
  ridges_.push_back(*found);
  if (ridge->obstacle()) occupy_obstacle(way_map_, *ridge->obstacle());
  ridge->set_installed(true);
  not_installed_ridges_.erase(found);
}

// With installed ridges A, B and C, plants on A and C, and no others, set_ridges(2, 1) installs A
// and C and offers B. A fourth ridge would be hidden.
void Farm::set_ridges(int32_t installed, int32_t not_installed) {
  const size_t total = ridges_.size() + hidden_ridges_.size() + not_installed_ridges_.size();
  // Negative counts are refused before the casts, which would turn -1 into a huge unsigned number.
  if (installed < 0 || not_installed < 0 || total < static_cast<size_t>(installed) + static_cast<size_t>(not_installed))
    return;
  // All installed rectangles are freed first; the install step below takes them again only for
  // ridges that stay or become installed.
  for (const auto& ridge : ridges_)
    if (ridge->obstacle()) release_obstacle(way_map_, *ridge->obstacle());
  Ridges working;
  // Splicing moves the nodes without copying. The order sets who fills the free places after the
  // planted ridges: formerly installed, then hidden, then offered ones.
  working.splice(working.end(), ridges_);
  working.splice(working.end(), hidden_ridges_);
  working.splice(working.end(), not_installed_ridges_);
  const auto install = [this](Ridges& from, Ridges::iterator it) {
    if ((*it)->obstacle()) occupy_obstacle(way_map_, *(*it)->obstacle());
    ridges_.splice(ridges_.end(), from, it);
  };
  for (auto it = working.begin(); it != working.end() && ridges_.size() < static_cast<size_t>(installed);) {
    // Taken before the splice, after which the iterator belongs to ridges_ and stepping it would
    // walk the wrong list.
    const auto next = std::next(it);
    if ((*it)->vegetation()) install(working, it);
    it = next;
  }
  while (ridges_.size() < static_cast<size_t>(installed) && !working.empty()) install(working, working.begin());
  for (const auto& ridge : working) {
    // A plant is still here only when there were more planted ridges than places; it is lost with
    // its place. The local pointer keeps it alive while the ridge lets go of it.
    if (const boost::shared_ptr<Vegetation> vegetation = ridge->vegetation()) {
      vegetation->mark_removed();
      ridge->remove_vegetation();
    }
    if (not_installed_ridges_.size() < static_cast<size_t>(not_installed))
      not_installed_ridges_.push_back(ridge);
    else
      hidden_ridges_.push_back(ridge);
  }
  // Runs after the loop, once every displaced plant carries its mark.
  game_->remove_marked_items();
}

void Farm::water_effect(const math::Point2<int>& point) {
  // The water starts from the field's corner when there is no valid last barrel.
  math::Point2<float> from(0.0f, 0.0f);
  const int last = water_storage_.last_barrel();
  if (last >= 0 && last < water_storage_.record_count()) {
    const math::Point2<int>& barrel = water_storage_.barrel_position(last);
    // The stream leaves from the middle of the barrel's top edge: a barrel at x 100 with a picture
    // 40 wide gives 120.
    from = math::Point2<float>(static_cast<float>(barrel.x + water_storage_.last_picture_size().width / 2),
                               static_cast<float>(barrel.y));
  }
  auto effect = boost::make_shared<EffectsObject>("water");
  effect->start(from, math::Point2<float>(static_cast<float>(point.x), static_cast<float>(point.y)));
  effects_.push_back(effect);
}

void Farm::show_dynamic_obstacle(const std::string& name) {
  // Hiding first frees the old rectangle and keeps the list to one entry; showing again therefore
  // also moves the obstacle to the end of obstacles_.
  hide_dynamic_obstacle(name);
  auto found = dynamic_obstacles_.find(name);
  if (found == dynamic_obstacles_.end()) return;
  obstacles_.push_back(found->second);
  occupy_obstacle(way_map_, *found->second);
}

bool Farm::hide_dynamic_obstacle(const std::string& name) {
  auto found = dynamic_obstacles_.find(name);
  if (found == dynamic_obstacles_.end()) return false;
  // Matched by equals() and not by address, so an equal but separate object in obstacles_ counts
  // as the shown one. The release below uses that listed object.
  auto shown = std::find_if(obstacles_.begin(), obstacles_.end(), [&found](const boost::shared_ptr<Obstacle>& obstacle) {
    return obstacle->equals(*found->second);
  });
  if (shown == obstacles_.end()) return false;
  release_obstacle(way_map_, **shown);
  obstacles_.erase(shown);
  return true;
}

Obstacle* Farm::dynamic_obstacle(const std::string& name) const {
  auto found = dynamic_obstacles_.find(name);
  return found == dynamic_obstacles_.end() ? nullptr : found->second.get();
}

std::string Farm::dynamic_obstacle_name(const Obstacle* obstacle) const {
  // Goes by address, unlike hiding; an equal copy yields the empty name.
  for (const auto& entry : dynamic_obstacles_)
    if (entry.second.get() == obstacle) return entry.first;
  return "";
}

void Farm::enable_buy_vegetation(const std::string& name) {
  disable_buy_vegetation(name);
  buy_vegetation_set_.push_back(name);
}

void Farm::disable_buy_vegetation(const std::string& name) {
  // Takes out one match at most, which is enough because enabling removes a name before adding it.
  auto found = std::find(buy_vegetation_set_.begin(), buy_vegetation_set_.end(), name);
  if (found != buy_vegetation_set_.end()) buy_vegetation_set_.erase(found);
}

void Farm::set_well_control(const WellParameters& parameters) {
  std::unique_ptr<WellControl> well = well_control_maker().make(*this, parameters);
  // The old well goes only once the new one exists.
  well_control_ = std::move(well);
}

bool Farm::add_well() {
  if (well_control_ || well_name_.empty()) return false;
  InventoryItemPtr well = game_->item_creator().create(well_name_);
  if (!well) return false;
  // No well control is made here; the item is only handed to the game.
  game_->add_item(well);
  return true;
}

void Farm::remove_well() {
  // Every check, including the item's creation, comes before the first change, so a failed call
  // leaves the well standing.
  if (well_name_.empty() || pail_name_.empty() || !well_control_) return;
  InventoryItemPtr well = game_->item_creator().create(well_name_);
  if (!well) return;
  // Moved out first, so that well_control() already returns null while the well's destructor runs.
  std::unique_ptr<WellControl> doomed = std::move(well_control_);
  doomed.reset();
  // The freshly created item serves only to tell the game which kind to take one of.
  game_->remove_items(*well, 1);
  hide_dynamic_obstacle(well_name_);
  hide_dynamic_obstacle(pail_name_);
}

void Farm::enable_buy_well(bool enabled) {
  buy_well_enabled_ = enabled;
  if (!enabled) remove_well();
}

bool Farm::has_products_to_gather() const {
  if (!flying_products_.empty()) return true;
  for (const auto& ridge : ridges_)
    if (ridge->vegetation() && ridge->vegetation()->has_products()) return true;
  return false;
}

bool Farm::has_hungry_vegetation() const {
  for (const auto& ridge : ridges_)
    if (ridge->vegetation() && ridge->vegetation()->needs_water()) return true;
  return false;
}

bool Farm::has_empty_ridge() {
  bool empty = false;
  for (const auto& ridge : ridges_) {
    // The loop has no early exit: every ridge must be cleared of a removed plant, even after an
    // empty one is found.
    if (ridge->vegetation() && ridge->vegetation()->is_removed()) ridge->remove_vegetation();
    if (!ridge->vegetation()) empty = true;
  }
  return empty;
}

void Farm::pour_all() {
  for (const auto& ridge : ridges_)
    if (ridge->vegetation()) ridge->vegetation()->pour(true);
}

void Farm::new_product_all() {
  // Only installed ridges are visited, as in pour_all(); the offered and hidden lists are left
  // alone.
  for (const auto& ridge : ridges_)
    if (ridge->vegetation()) ridge->vegetation()->grow_now();
}

}  // namespace quern::fern_hollow
