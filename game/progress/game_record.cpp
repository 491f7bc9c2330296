// The saved game, version 3. The parts of the game whose records are not written here yet
// (farms, inventory, weapon, skills, skill events, item creator) join the record in their places
// as they arrive; until then the farm count is written as 0.
#include <boost/make_shared.hpp>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "game/farm/helper.h"
#include "game/progress/game.h"
#include "game/progress/profile_files.h"
#include "game/progress/town.h"

namespace quern::fern_hollow {

namespace {

constexpr int32_t kGameRecordVersion = 3;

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
    if (!in.good()) throw std::runtime_error("saved game ends early");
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
    if (!in.good()) throw std::runtime_error("saved game ends early");
    counts[name] = value;
  }
}

}  // namespace

void Game::save(io::OStream& out) const {
  out.write_int32(&kGameRecordVersion);
  out.write_string(mode_);
  const int32_t no_farms = 0;
  out.write_int32(&no_farms);
  const int32_t town_count = static_cast<int32_t>(towns_.size());
  out.write_int32(&town_count);
  for (const auto& town : towns_) town.second->write(out);
  const int32_t location_version = 0;
  out.write_int32(&location_version);
  out.write_string(location_);
  write_game_bool_(out, on_farm_);
  write_game_bool_(out, in_town_);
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
  write_game_names_(out, marks_);
  tutorial_.write(out);
  write_game_bool_(out, comics_shown_);
  write_game_counts_(out, bug_items_total_);
  write_game_bool_(out, helper_ != nullptr);
  if (helper_) helper_->write(out);
}

void Game::load(io::IStream& in) {
  int32_t version = 0;
  in.read_int32(&version);
  in.read_string(mode_);
  farms_.clear();
  if (read_profile_count(in, false) != 0) throw std::runtime_error("saved farms are not readable yet");
  towns_.clear();
  for (int32_t i = read_profile_count(in, false); i > 0; --i) {
    auto town = boost::make_shared<SimpleTown>(this);
    town->read(in);
    towns_[town->name()] = town;
  }
  int32_t location_version = 0;
  in.read_int32(&location_version);
  in.read_string(location_);
  on_farm_ = read_game_bool_(in);
  in_town_ = read_game_bool_(in);
  in.read_int32(&money_);
  if (version >= 1) in.read_int32(&total_earned_);
  if (total_earned_ < money_) total_earned_ = money_;
  in.read_int32(&day_);
  in.read_int32(&experience_);
  in.read_int32(&level_);
  in.read_int32(&skill_points_);
  read_game_names_(in, enabled_towns_);
  read_game_names_(in, enabled_farms_);
  read_game_counts_(in, bug_items_left_);
  read_game_names_(in, reserved_names_);
  read_game_names_(in, marks_);
  tutorial_.read(in);
  comics_shown_ = read_game_bool_(in);
  if (version >= 2) read_game_counts_(in, bug_items_total_);
  helper_.reset();
  if (read_game_bool_(in)) {
    boost::shared_ptr<Helper> helper(new Helper());
    helper->read(in);
    helper_ = helper;
    // Only the farm pointer: the position is the saved one.
    if (on_farm_) helper_->set_farm(current_farm().get());
  }
  if (!in.good()) throw std::runtime_error("saved game ends early");
  marks_by_day_.apply(*this, day_);
  marks_.erase("debug");
}

}  // namespace quern::fern_hollow
