#include "game/progress/game.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include <boost/make_shared.hpp>

#include "game/farm/bug_animation_selecter.h"
#include "game/farm/farm.h"
#include "game/farm/helper.h"
#include "game/farm/product.h"
#include "game/farm/quest_item.h"
#include "game/farm/vegetation.h"
#include "game/farm/water.h"
#include "game/farm/ridge_rectangle_holder.h"
#include "game/farm/weapon.h"
#include "game/progress/common_param.h"
#include "game/progress/game_holder.h"
#include "game/progress/game_session.h"
#include "game/progress/registrations.h"
#include "game/progress/town.h"
#include "game/screens/app.h"
#include "game/screens/paths.h"
#include "game/screens/screen_system_access.h"
#include "src/quern/loom/file_exists.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/quests/quest.h"
#include "q/log.h"
#include "q/scope_profiler.h"

namespace quern::fern_hollow {

Game::Game(const std::string& mode)
    : mode_(mode),
      total_earned_(CommonParam::instance().gold_at_start()),
      money_(total_earned_),
      shop_items_(shop_item_set_maker().make(*this)) {
  register_savable_game_classes();
  holder_.reset(new GameHolder(this));
  item_creator_.init(holder_);
  skill_events_.load_table();
  events_.add_listener(&skill_events_);

  // Held, and current through the weapon's own apply.
  boost::shared_ptr<Weapon> sword(new Weapon());
  sword->set_type("simple_sword");
  add_item(sword);

  // "location_1" is current only while the new game stocks its farm; then the player is on no
  // location until the global map sends them somewhere.
  enable_town("location_1");
  set_location("location_1");
  // The starting plants and water go to the farm of "location_1".
  if (current_farm_inventory()) {
    for (const std::string& name : CommonParam::instance().vegetations_at_start()) {
      const boost::shared_ptr<Vegetation> plant = boost::dynamic_pointer_cast<Vegetation>(item_creator_.create(name));
      // A name the data does not know as a plant costs that plant, not the new game.
      if (!plant) {
        quern::log_warning << "No vegetation to plant at start: \"" << name << "\"" << std::endl;
        continue;
      }
      add_item(plant);
      current_farm()->plant_on_free_ridge(plant);
    }
    const std::string water_name = Water().name();
    for (int32_t i = 0; i < CommonParam::instance().water_at_start(); ++i) add_item(item_creator_.create(water_name));
  }
  set_location("");
  tutorial_.add_topic("town_location_1", "town_talker");
}

// The load makes the holder, sets up the item creator and reads the skill-event counters.
Game::Game() : shop_items_(shop_item_set_maker().make(*this)) {
  register_savable_game_classes();
  events_.add_listener(&skill_events_);
}

Game::~Game() {
  // Towns run quests on the farms: they go first.
  towns_.clear();
  // A farm held by nobody else goes while the rest of the game still exists.
  farms_.clear();
  // The values read stay with the parameters; the holder must not outlive the property managers.
  CommonParam::instance().release_holder();
}

int32_t Game::add_money(int32_t delta) {
  const auto saturated = [](int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
  };
  money_ = saturated(int64_t{money_} + delta);
  if (money_ < 0) money_ = 0;
  if (delta > 0) total_earned_ = saturated(int64_t{total_earned_} + delta);
  return delta;
}

int32_t Game::set_money(int32_t value) {
  money_ = value;
  return value;
}

int32_t Game::add_exp(int32_t amount) {
  // Experience and points stay at the largest int32 rather than wrap.
  experience_ = static_cast<int32_t>(std::clamp<int64_t>(int64_t{experience_} + amount, INT32_MIN, INT32_MAX));
  const int32_t new_level = exp_levels_.level(experience_);
  skill_points_ = static_cast<int32_t>(
      std::clamp<int64_t>(int64_t{skill_points_} + new_level - level_, INT32_MIN, INT32_MAX));
  level_ = new_level;
  return new_level;
}

int32_t Game::spend_skill_points(int32_t n) {
  const int32_t rest = skill_points_ - n;
  if (rest >= 0) skill_points_ = rest;
  return rest;
}

void Game::next_day() {
  ++day_;
  marks_by_day_.apply(*this, day_);
  if (!location_.empty()) current_farm()->start_day();
  inventory_.on_new_day();
}

void Game::set_weapon(const boost::shared_ptr<Weapon>& weapon) {
  weapon_ = weapon;
  apply_weapon_cursor_();
}

void Game::set_session(GameSession* session) {
  session_ = session;
  apply_weapon_cursor_();
}

void Game::apply_weapon_cursor_() {
  if (!weapon_ || !session_ || !session_->app()) return;
  session_->app()->cursor_manager().set_attack_cursor(weapon_->cursor_name());
}

InventoryManager& Game::inventory_manager(const InventoryItem& item) {
  quern::ScopeProfiler profile("Game::inventory_manager");
  if (!item.is_farm_item()) return inventory_;
  InventoryManager* farm_inventory = current_farm_inventory();
  if (!farm_inventory) throw std::logic_error("Game::inventory_manager: a farm item without a current farm");
  return *farm_inventory;
}

InventoryManager* Game::current_farm_inventory() {
  if (location_.empty()) return nullptr;
  return &current_farm()->inventory_manager();
}

std::optional<int32_t> Game::current_farm_product_capacity() {
  if (location_.empty()) return std::nullopt;
  return current_farm()->product_capacity();
}

void Game::add_item(const InventoryItemPtr& item) {
  if (!item) return;
  if (const Product* product = dynamic_cast<const Product*>(item.get()))
    if (!product->bonuses().empty()) return;
  inventory_manager(*item).add(item);
  auto left = bug_items_left_.find(item->name());
  // A name reset to 0 stays at 0: a count below 0 would eat into the drops a later quest allows.
  if (left == bug_items_left_.end() || left->second <= 0) return;
  if (--left->second == 0) {
    bug_items_total_.erase(left->first);
    bug_items_left_.erase(left);
  }
}

void Game::remove_items(const InventoryItem& item, int32_t count) { inventory_manager(item).remove(item, count); }

void Game::remove_marked_items() {
  inventory_.remove_marked();
  if (location_.empty()) return;
  if (InventoryManager* farm_inventory = current_farm_inventory()) farm_inventory->remove_marked();
}

void Game::notify_inventory_changed() {
  inventory_.notify_changed();
  if (location_.empty()) return;
  if (InventoryManager* farm_inventory = current_farm_inventory()) farm_inventory->notify_changed();
}

void Game::set_location(const std::string& name) {
  if (name != location_) bug_animations_.clear();
  location_ = name;
  RidgeRectangleHolder::set_current_location(name);
  on_farm_ = false;
  in_town_ = false;
}

BugAnimationSelecter& Game::bug_animation_cache(const std::string& kind) {
  std::unique_ptr<BugAnimationSelecter>& entry = bug_animations_[kind];
  if (!entry) entry = std::make_unique<BugAnimationSelecter>(kind);
  return *entry;
}

boost::shared_ptr<Farm> Game::farm(const std::string& name) {
  auto it = farms_.find(name);
  if (it != farms_.end()) return it->second;
  boost::shared_ptr<Farm> made(new Farm(this, name));
  farms_[name] = made;
  return made;
}

boost::shared_ptr<Farm> Game::enter_farm() {
  on_farm_ = true;
  boost::shared_ptr<Farm> farm = current_farm();
  if (helper_) helper_->put_on_farm(farm.get());
  return farm;
}

void Game::detach_helper() {
  on_farm_ = false;
  if (helper_) helper_->detach();
}

void Game::set_helper(const boost::shared_ptr<Helper>& helper) {
  // Its walk-grid mark would otherwise stay on the field for good.
  if (helper_ && helper_ != helper) helper_->detach();
  helper_ = helper;
}

void Game::give_new_helper() { set_helper(boost::make_shared<Helper>()); }

boost::shared_ptr<SimpleTown> Game::enter_town() {
  in_town_ = true;
  return town(location_);
}

boost::shared_ptr<SimpleTown> Game::town(const std::string& name) {
  const auto found = towns_.find(name);
  if (found != towns_.end()) return found->second;
  auto town = boost::make_shared<SimpleTown>(this, name);
  towns_[name] = town;
  return town;
}

bool Game::all_town_quests_done() {
  for (const auto& town : towns_)
    if (!town.second->quest_manager().quest_map().all_done()) return false;
  // A town is made only once the map shows it: the valleys still ahead are read from their files,
  // without making their towns, which a save would then carry.
  for (int number = 1;; ++number) {
    const std::string name = "location_" + std::to_string(number);
    const std::string path = location_quests_file_path(name);
    if (!quern::loom::file_exists(path)) return true;
    if (towns_.count(name)) continue;
    quern::loom::quests::QuestMap ahead;
    ahead.load_xml(path);
    if (!ahead.all_done()) return false;
  }
}

void Game::leave_town() { in_town_ = false; }

void Game::enable_town(const std::string& name) {
  enabled_towns_.insert(name);
  map_changed_ = true;
}

void Game::enable_farm(const std::string& name) { enabled_farms_.insert(name); }

void Game::disable_town(const std::string& name) {
  enabled_towns_.erase(name);
  if (name != location_ || !in_town_) return;
  in_town_ = false;
  // The player is sent out of a town that closes under them.
  if (session_)
    if (quern::loom::ScreenSystem* system = screen_system()) system->pop_top();
}

void Game::disable_farm(const std::string& name) { enabled_farms_.erase(name); }

void Game::set_mark(const std::string& name) { marks_.insert(name); }

void Game::reset_mark(const std::string& name) { marks_.erase(name); }

int32_t Game::bug_items_left(const std::string& name) const {
  auto it = bug_items_left_.find(name);
  return it == bug_items_left_.end() ? 0 : it->second;
}

int32_t Game::bug_items_total(const std::string& name) const {
  auto it = bug_items_total_.find(name);
  return it == bug_items_total_.end() ? 0 : it->second;
}

void Game::register_quest_item_(const std::string& name) {
  if (item_creator_.knows(name)) return;
  QuestItem item;
  item.set_name(name);
  item_creator_.add_template(item);
}

void Game::enable_bug_item(const std::string& name, int32_t count) {
  register_quest_item_(name);
  bug_items_left_[name] += count;
  bug_items_total_[name] += count;
}

void Game::reset_bug_item(const std::string& name) {
  register_quest_item_(name);
  if (InventoryItemPtr item = item_creator_.create(name)) inventory_manager(*item).remove(*item, 1000);
  bug_items_left_[name] = 0;
  bug_items_total_[name] = 0;
}

}  // namespace quern::fern_hollow
