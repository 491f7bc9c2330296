/*
 * Runs the farm's day and gathers what is to be drawn. Each frame, update steps the field first
 * and then the events, controllers, helper and any attached controls, so the controls see the new
 * state. start_day resets the day's counters and saves, while new_day clears the field and refills
 * time, water and storages. Plants hang on ridges, and things lying on the ground hold marks in
 * the way map that must be released when they go. The controls come and go with the screen, but
 * the well outlives it.
 */
#include "game/farm/farm.h"

#include <algorithm>

#include <boost/make_shared.hpp>

#include "game/farm/bug.h"
#include "game/farm/drop_bug_item_controller.h"
#include "game/farm/drop_product_controller.h"
#include "game/farm/effects_object.h"
#include "game/farm/helper.h"
#include "game/farm/obstacle.h"
#include "game/farm/product.h"
#include "game/farm/quest_item.h"
#include "game/farm/ridge.h"
#include "game/farm/vegetation.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "platform/include/platform/crt.h"
#include "win32/msgbox.h"
#include "src/quern/loom/named_sounds.h"

namespace quern::fern_hollow {

namespace {
// Deletes a control after its pointer is cleared, so nothing reaches it half destroyed.
template <class Control>
void delete_control_(std::unique_ptr<Control>& control) {
  std::unique_ptr<Control> doomed = std::move(control);
  doomed.reset();
}
}  // namespace

Farm::Farm(Game* game, const std::string& name) : game_(game), name_(name), inventory_manager_(game) {
  load_location_(name);
  // Products gathered on a farm are sold the same day: a fresh farm holds none.
  inventory_manager_.reset_group("product");
  // Marking the weather as chosen keeps kind 0 through new_day, which picks another only after
  // start_day has cleared the flag.
  weather_chosen_ = true;
  weather_ = 0;
}

Farm::Farm(Game* game) : game_(game), inventory_manager_(game) {}

Farm::~Farm() {
  // The helper is reached through the game, so it is detached while the farm's own members still
  // exist.
  if (game_) game_->detach_helper();
  delete_control_(item_stat_control_);
  delete_control_(weather_time_control_);
  delete_control_(field_control_);
  delete_control_(well_control_);
}

void Farm::set_well_control(std::unique_ptr<WellControl> well) { well_control_ = std::move(well); }

bool Farm::menu_requested() const { return item_stat_control_ && item_stat_control_->menu_requested(); }

void Farm::clear_menu_request() {
  if (item_stat_control_) item_stat_control_->clear_menu_request();
}

// A removed plant still on its ridge counts here, while has_free_ridge takes that ridge as free:
// three planted ridges, one with a removed plant, give a count of 3 and a free ridge.
int Farm::planted_ridge_count() const {
  int planted = 0;
  for (const auto& ridge : ridges_) planted += ridge->vegetation() ? 1 : 0;
  return planted;
}

bool Farm::has_free_ridge() const {
  for (const auto& ridge : ridges_)
    if (!ridge->vegetation() || ridge->vegetation()->is_removed()) return true;
  return false;
}

// Removed plants are cleared off first. Ridges are then drawn at random and each occupied one
// leaves the candidates, so none is tried twice and the search ends with false once all are taken.
bool Farm::plant_on_free_ridge(const boost::shared_ptr<Vegetation>& vegetation) {
  std::vector<Ridge*> candidates;
  for (const auto& ridge : ridges_) {
    if (ridge->vegetation() && ridge->vegetation()->is_removed()) ridge->remove_vegetation();
    candidates.push_back(ridge.get());
  }
  while (!candidates.empty()) {
    const size_t index = static_cast<size_t>(platform::crt::rand()) % candidates.size();
    Ridge* ridge = candidates[index];
    if (!ridge->vegetation()) {
      ridge->set_vegetation(vegetation);
      // Ridge and plant refer to each other, so both sides are set together.
      vegetation->set_ridge(ridge);
      return true;
    }
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(index));
  }
  return false;
}

void Farm::update(float seconds) {
  field_step_(seconds);
  game_->game_events().tick(seconds);
  controllers_.update(seconds);
  Helper* helper = game_->helper();
  if (helper) helper->update(seconds);
  // The controls exist only while a game screen shows the farm; loading screens and tests
  // run frames without them.
  if (item_stat_control_) item_stat_control_->advance_time(seconds);
  if (weather_time_control_) {
    weather_time_control_->set_time_left(time_left_);
    weather_time_control_->mark_dirty();
  }
  if (field_control_) field_control_->mark_dirty();
  if (well_control_) well_control_->update(seconds);
  // start_day only sets the flag; the sound waits for the first frame of the day.
  if (day_start_pending_) {
    quern::loom::play_sound("data/sounds/day_start", false, true);
    day_start_pending_ = false;
  }
  // The target is set only when the topic was newly accepted, at the helper's position rounded to
  // whole pixels.
  if (helper && game_->tutorial_trigger().add_topic("farm_location_1", "helper")) {
    const math::Point2<float>& at = helper->position();
    game_->tutorial_trigger().set_topic_target(
        "farm_location_1", "helper", {static_cast<int>(at.x + 0.5f), static_cast<int>(at.y + 0.5f)});
  }
}

void Farm::field_step_(float seconds) {
  time_left_ -= seconds;
  // The clock stops at zero: with 0.01 seconds left, a frame of 0.016 gives 0, not a negative
  // time. From then on plants, bugs and arrivals stand still, while update still runs the
  // controllers, helper and controls.
  if (time_left_ <= 0.0f) {
    time_left_ = 0.0f;
    effects_.clear();
    return;
  }
  for (const auto& ridge : ridges_) {
    // Held here, so a plant taken off its ridge lives to the end of its step.
    const boost::shared_ptr<Vegetation> vegetation = ridge->vegetation();
    if (!vegetation) continue;
    std::string upgrade;
    if (vegetation->take_pending_upgrade(upgrade)) {
      quern::loom::play_sound("data/sounds/vegetation_upgrade", false, true);
      // The group is looked up before set_type, under the type the plant had until now, and
      // regrouped after the change. A type without a group is skipped.
      InventoryManager::ItemGroup* group = game_->inventory_manager(*vegetation).group(vegetation->type_name());
      vegetation->set_type(upgrade);
      if (group) group->regroup();
    }
    vegetation->update(seconds);
    if (!vegetation->is_withered()) continue;
    // The pests take a plant's whole life; one that withers with life left died of thirst.
    if (vegetation->current_life() > 0.0f) ++lost_to_thirst_;
    ridge->remove_vegetation();
  }
  for (auto it = bugs_.begin(); it != bugs_.end();) {
    // A bug that finishes during its step stays in the list until the next step erases it.
    if ((*it)->is_finished()) {
      it = bugs_.erase(it);
    } else {
      // Held, so a bug that a listener takes off the field lives to the end of its step.
      const boost::shared_ptr<Bug> bug = *it;
      bug->advance(seconds);
      ++it;
    }
  }
  // A helper took these from the ground.
  for (auto it = flying_products_.begin(); it != flying_products_.end();) {
    if (it->product() && it->product()->gathered()) {
      take_off_field_(*it);
      it = flying_products_.erase(it);
    } else {
      ++it;
    }
  }
  bug_arriver_.update(seconds);
}

// The bug joins the field only after init has succeeded. Any exception shows a message box and the
// farm goes on without that bug.
void Farm::init_bug(const std::string& type, const math::Point2<int>& point) {
  try {
    boost::shared_ptr<Bug> bug(
        new Bug(type, math::Point2<float>(static_cast<float>(point.x), static_cast<float>(point.y)), this));
    bug->init();
    bugs_.push_back(bug);
  } catch (...) {
    MessageBoxA(nullptr, ("Can't init bug: " + type).c_str(), "Error", MB_ICONINFORMATION);
  }
}

namespace {
// A random cell within `rings` of the point's cell whose square of the radius is free.
bool find_random_free_cell(WayMap::NodeIndex& out, const WayMap& grid, const math::Point2<int>& point,
                           int32_t radius, int32_t rings) {
  // With 3 rings the search covers 7 by 7 cells around the centre. Cells without room are left
  // out, and when none remains the result is false and the output cell is untouched.
  const WayMap::NodeIndex centre = grid.cell_at(point.x, point.y);
  std::vector<WayMap::NodeIndex> cells;
  for (int32_t x = centre.x - rings; x <= centre.x + rings; ++x)
    for (int32_t y = centre.y - rings; y <= centre.y + rings; ++y)
      if (grid.is_area_free(x, y, radius)) cells.push_back({x, y});
  while (!cells.empty()) {
    const size_t index = static_cast<size_t>(platform::crt::rand()) % cells.size();
    if (grid.is_area_free(cells[index].x, cells[index].y, radius)) {
      out = cells[index];
      return true;
    }
    cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(index));
  }
  return false;
}
}  // namespace

// Each name is handled by itself: an item that is not enabled, or finds no free cell nearby, is
// passed over and the rest still drop.
void Farm::drop_bug_items(const std::vector<std::string>& names, const math::Point2<int>& point) {
  for (const std::string& name : names) {
    if (!game_->bug_item_enabled(name)) continue;
    auto item = boost::make_shared<QuestItem>();
    item->set_name(name);
    WayMap::NodeIndex cell;
    if (!find_random_free_cell(cell, way_map_, point, item->pick_radius(), 3)) continue;
    const math::Point2<int> target = way_map_.cell_position(cell.x, cell.y);
    controllers_.add(boost::make_shared<DropBugItemController>(point, target, item));
    // The landing area is occupied at once, not when the fall ends, so the next item in this loop
    // picks another place. The mark is the key because it is needed later to release the area.
    dropped_items_[way_map_.occupy_around(target.x, target.y, item->pick_radius())] = item;
  }
}

FlyingProduct& Farm::add_flying_product(const FlyingProduct& product) {
  flying_products_.push_back(product);
  // The reference is to the stored copy, not to the caller's argument.
  return flying_products_.back();
}

// Gives back the ground the product occupied and ends its fall, so the controller list drops it.
// It reads the product, so callers erase the entry only afterwards.
void Farm::take_off_field_(FlyingProduct& product) {
  way_map_.release_mark(product.grid_mark());
  if (product.drop_controller()) product.drop_controller()->finish();
}

void Farm::new_day() {
  controllers_.clear();
  time_left_ = day_length_;
  bugs_.clear();
  bug_arriver_.start_day();
  // The marks are the keys of the map, so they are released before it is cleared; otherwise the
  // cells would stay occupied with nothing on them.
  effects_.clear();
  // Items left on the ground are lost.
  for (const auto& entry : dropped_items_) way_map_.release_mark(entry.first);
  dropped_items_.clear();
  for (const auto& ridge : ridges_) {
    if (!ridge->vegetation()) continue;
    if (ridge->vegetation()->is_removed())
      ridge->remove_vegetation();
    else
      ridge->vegetation()->new_day();
  }
  // Products left on the ground are lost.
  for (FlyingProduct& product : flying_products_) take_off_field_(product);
  flying_products_.clear();
  if (well_control_) well_control_->refill();
  water_storage_.refresh_fill();
  product_storage_.refresh_fill();
  if (!weather_chosen_) {
    weather_chosen_ = true;
    // Before day 5 the weather is 0; from day 5 on it is 0, 1 or 2 at random.
    weather_ = game_->day() >= 5 ? platform::crt::rand() % 3 : 0;
    if (weather_time_control_) weather_time_control_->set_weather(weather_);
  }
}

void Farm::start_day() {
  inventory_manager_.on_new_day();
  lost_to_thirst_ = 0;
  if (Helper* helper = game_->helper()) helper->drop_task();
  water_storage_.refresh_fill();
  product_storage_.refresh_fill();
  weather_chosen_ = false;
  day_start_pending_ = true;
  // Saving comes after the thirst count, the helper's task and the weather flag are reset, so the
  // session sees the new day's values. Without a session nothing is saved.
  if (GameSession* session = game_->session()) session->save();
  effects_.clear();
  controllers_.clear();
}

// The field, weather and money controls are made anew each time, while the well only gets a
// parent. A maker's result may be null, so it is tested before use.
void Farm::attach_controls(quern::loom::Control* parent) {
  field_control_ = field_control_maker().make(parent, *this);
  if (well_control_ && parent) parent->add_child(well_control_.get());
  weather_time_control_ = whether_time_control_maker().make(parent, "root/game_screen/whether_time_ctrl");
  item_stat_control_ = item_stat_control_maker().make(parent, *game_);
  if (weather_time_control_) {
    // The farm may be shown in the middle of a day, so the new indicator is given the present time
    // and weather at once.
    weather_time_control_->set_day_length(day_length_);
    weather_time_control_->set_time_left(time_left_);
    weather_time_control_->set_weather(weather_);
  }
  if (!field_control_) return;
  // The field control is new and knows nothing of plants that were thirsty before it was made, so
  // their marks are asked for here.
  for (const auto& ridge : ridges_) {
    Vegetation* vegetation = ridge->vegetation().get();
    if (vegetation && vegetation->needs_water()) field_control_->show_hunger_bar(vegetation);
  }
}

void Farm::detach_controls() {
  delete_control_(item_stat_control_);
  delete_control_(weather_time_control_);
  // The well stays with the farm.
  if (well_control_) well_control_->remove_from_parent();
  delete_control_(field_control_);
}

namespace {
Farm::DrawItem farm_draw_item_(VisualObject* object) {
  // The order is taken now, but drawing goes through the raw pointer later, so an item is valid
  // only while its object stays where it is.
  return {object->draw_order(), [object](Loom::Graphics* g) { object->draw(g); }};
}
}  // namespace

// The list points into the farm's containers, so it must be used before they change, and built
// anew after an update.
std::vector<Farm::DrawItem> Farm::drawing_list() {
  std::vector<DrawItem> items;
  if (WellControl* well = well_control_.get()) {
    items.push_back({well->draw_order(), [well](Loom::Graphics* g) { well->draw_on_field(g); }});
  }
  for (const auto& obstacle : obstacles_) items.push_back(farm_draw_item_(obstacle.get()));
  // A ridge's obstacle carries its own offset below everything drawn with it.
  for (const auto& ridge : ridges_) {
    if (ridge->obstacle()) items.push_back(farm_draw_item_(ridge->obstacle().get()));
    if (ridge->vegetation()) items.push_back(farm_draw_item_(ridge->vegetation().get()));
  }
  for (auto& product : flying_products_) items.push_back(farm_draw_item_(&product));
  for (const auto& bug : bugs_) items.push_back(farm_draw_item_(bug.get()));
  for (const auto& effect : effects_) items.push_back(farm_draw_item_(effect.get()));
  if (Helper* helper = game_->helper()) items.push_back(farm_draw_item_(helper));
  // A storage without installed units draws nothing.
  if (water_storage_.picture_count() > 0) items.push_back(farm_draw_item_(&water_storage_));
  if (product_storage_.picture_count() > 0) items.push_back(farm_draw_item_(&product_storage_));
  // Sorting comes before the thirst marks are added, so these stay at the end in the order of the
  // ridges.
  sort_for_drawing(items);
  // Thirst marks go over everything: a plant of a lower bed grows tall enough to cover the
  // mark of the bed above, and that plant would wither unseen.
  for (const auto& ridge : ridges_) {
    Vegetation* plant = ridge->vegetation().get();
    if (plant && plant->needs_water())
      items.push_back({kThirstMarkOrder, [plant](Loom::Graphics* g) { plant->draw_thirst_mark(g); }});
  }
  return items;
}

void Farm::sort_for_drawing(std::vector<DrawItem>& items) {
  // Lower orders come first and are covered by later ones. The sort is stable, so equal orders
  // keep the order of insertion: a plant and a bug both at 300 leave the bug on top.
  std::stable_sort(items.begin(), items.end(),
                   [](const DrawItem& a, const DrawItem& b) { return a.order < b.order; });
}

}  // namespace quern::fern_hollow
