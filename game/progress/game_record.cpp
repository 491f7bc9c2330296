// The saved game, version 3: one record holding every part of the game in a fixed order. What it
// does not hold (tables read from data, the listener list, caches) is rebuilt by the load.
#include <boost/make_shared.hpp>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "game/farm/saved_values.h"
#include "game/farm/farm.h"
#include "game/farm/farm_record.h"
#include "game/farm/helper.h"
#include "game/farm/quest_item.h"
#include "game/farm/ridge_rectangle_holder.h"
#include "game/farm/weapon.h"
#include "game/progress/game.h"
#include "game/progress/game_holder.h"
#include "game/progress/profile_files.h"
#include "game/progress/town.h"
#include "q/io/ptr_io.h"

namespace quern::fern_hollow {

namespace {

constexpr int32_t kGameRecordVersion = 3;

// A record cut short or damaged: the load fails as a whole, before anything more is made from it.
void check_game_stream_(const io::IStream& in) {
  if (!in.good()) throw std::runtime_error("saved game ends early");
}

void write_game_bool_(io::OStream& out, bool value) {
  const uint8_t byte = value ? 1 : 0;
  out.write_int8(&byte);
}

bool read_game_bool_(io::IStream& in) {
  uint8_t byte = 0;
  in.read_int8(&byte);
  return byte != 0;
}

void write_game_names_(io::OStream& out, const std::set<std::string>& names) {
  const int32_t count = static_cast<int32_t>(names.size());
  out.write_int32(&count);
  for (const std::string& name : names) out.write_string(name);
}

void read_game_names_(io::IStream& in, std::set<std::string>& names) {
  names.clear();
  const int32_t count = read_profile_count(in, false);
  for (int32_t i = 0; i < count; ++i) {
    std::string name;
    in.read_string(name);
    check_game_stream_(in);
    names.insert(name);
  }
}

void write_game_counts_(io::OStream& out, const std::map<std::string, int32_t>& counts) {
  const int32_t count = static_cast<int32_t>(counts.size());
  out.write_int32(&count);
  for (const auto& [name, value] : counts) {
    out.write_string(name);
    out.write_int32(&value);
  }
}

void read_game_counts_(io::IStream& in, std::map<std::string, int32_t>& counts) {
  counts.clear();
  const int32_t count = read_profile_count(in, false);
  for (int32_t i = 0; i < count; ++i) {
    std::string name;
    int32_t value = 0;
    in.read_string(name);
    in.read_int32(&value);
    check_game_stream_(in);
    counts[name] = saved::amount(value, "item count");
  }
}

}  // namespace

void Game::save(io::OStream& out) const {
  out.write_int32(&kGameRecordVersion);
  io::write_shared_ptr(out, holder_);
  out.write_string(mode_);
  const int32_t farm_count = static_cast<int32_t>(farms_.size());
  out.write_int32(&farm_count);
  for (const auto& farm : farms_) write(out, *farm.second);
  const int32_t town_count = static_cast<int32_t>(towns_.size());
  out.write_int32(&town_count);
  for (const auto& town : towns_) town.second->write(out);
  const int32_t location_version = 0;
  out.write_int32(&location_version);
  out.write_string(location_);
  write_game_bool_(out, on_farm_);
  write_game_bool_(out, in_town_);
  inventory_.write(out);
  // The chosen weapon is also held in the inventory: written as the item it is there, so both
  // read back as one object.
  io::write_shared_ptr(out, InventoryItemPtr(weapon_));
  out.write_int32(&money_);
  out.write_int32(&total_earned_);
  out.write_int32(&day_);
  out.write_int32(&experience_);
  out.write_int32(&level_);
  out.write_int32(&skill_points_);
  write_game_names_(out, enabled_towns_);
  write_game_names_(out, enabled_farms_);
  write_game_counts_(out, bug_items_left_);
  write_game_names_(out, reserved_names_);
  skills_.write(out);
  skill_events_.write(out);
  write_game_names_(out, marks_);
  tutorial_.write(out);
  write_game_bool_(out, comics_shown_);
  write_game_counts_(out, bug_items_total_);
  write_game_bool_(out, helper_ != nullptr);
  if (helper_) helper_->write(out);
  item_creator_.write(out);
}

void Game::load(io::IStream& in) {
  int32_t version = 0;
  in.read_int32(&version);
  io::read_shared_ptr(in, holder_);
  in.read_string(mode_);
  check_game_stream_(in);
  // Storage items find the game through the holder; a record without one gets a fresh holder.
  if (!holder_) holder_.reset(new GameHolder());

  farms_.clear();
  for (int32_t i = read_profile_count(in, false); i > 0; --i) {
    boost::shared_ptr<Farm> farm(new Farm(this));
    read(in, *farm);
    check_game_stream_(in);
    farms_[farm->name()] = farm;
  }
  towns_.clear();
  for (int32_t i = read_profile_count(in, false); i > 0; --i) {
    auto town = boost::make_shared<SimpleTown>(this);
    town->read(in);
    check_game_stream_(in);
    towns_[town->name()] = town;
  }

  int32_t location_version = 0;
  in.read_int32(&location_version);
  in.read_string(location_);
  on_farm_ = read_game_bool_(in);
  in_town_ = read_game_bool_(in);
  inventory_.read(in);
  InventoryItemPtr weapon;
  io::read_shared_ptr(in, weapon);
  weapon_ = boost::dynamic_pointer_cast<Weapon>(weapon);
  // Another kind of item where the weapon belongs means a damaged record.
  if (weapon && !weapon_) in.add_state(io::Stream::fail);
  in.read_int32(&money_);
  if (version >= 1) in.read_int32(&total_earned_);
  if (total_earned_ < money_) total_earned_ = money_;
  in.read_int32(&day_);
  in.read_int32(&experience_);
  in.read_int32(&level_);
  in.read_int32(&skill_points_);
  check_game_stream_(in);
  saved::in_range<int32_t>(day_, 0, saved::kAmountLimit, "day");
  saved::in_range<int32_t>(level_, 0, INT32_MAX, "level");

  read_game_names_(in, enabled_towns_);
  read_game_names_(in, enabled_farms_);
  read_game_counts_(in, bug_items_left_);
  read_game_names_(in, reserved_names_);
  skills_.read(in);
  skill_events_.read(in);
  check_game_stream_(in);
  read_game_names_(in, marks_);
  tutorial_.read(in);
  comics_shown_ = read_game_bool_(in);
  if (version >= 2) read_game_counts_(in, bug_items_total_);

  helper_.reset();
  if (read_game_bool_(in)) {
    boost::shared_ptr<Helper> helper(new Helper());
    helper->read(in);
    check_game_stream_(in);
    helper_ = helper;
    // Only the farm pointer: the position is the saved one. A helper saved off the farm has none.
    if (on_farm_ && !location_.empty()) helper_->set_farm(current_farm().get());
  }
  check_game_stream_(in);

  holder_->set_game(this);
  item_creator_.init(holder_);
  // The quest items enabled before the save are known again.
  for (const auto& left : bug_items_left_) {
    QuestItem item;
    item.set_name(left.first);
    item_creator_.add_template(item);
  }
  if (version >= 3) item_creator_.read(in);
  check_game_stream_(in);

  RidgeRectangleHolder::set_current_location(location_);
  marks_by_day_.apply(*this, day_);
  marks_.erase("debug");
  remove_marked_items();
}

}  // namespace quern::fern_hollow
