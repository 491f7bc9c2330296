#include "game/progress/game.h"

#include "game/farm/ridge_rectangle_holder.h"
#include "game/progress/common_param.h"

namespace quern::fern_hollow {

Game::Game(const std::string& mode)
    : mode_(mode),
      total_earned_(CommonParam::instance().gold_at_start()),
      money_(total_earned_),
      shop_items_(shop_item_set_maker().make(*this)) {
  // "location_1" is current only while the new game stocks its farm; then the player is on no
  // location until the global map sends them somewhere.
  enable_town("location_1");
  set_location("location_1");
  set_location("");
}

Game::Game() : shop_items_(shop_item_set_maker().make(*this)) {}

Game::~Game() {
  // The values read stay with the parameters; the holder must not outlive the property managers.
  CommonParam::instance().release_holder();
}

int32_t Game::add_money(int32_t delta) {
  money_ += delta;
  if (money_ < 0) money_ = 0;
  if (delta > 0) total_earned_ += delta;
  return delta;
}

int32_t Game::set_money(int32_t value) {
  money_ = value;
  return value;
}

int32_t Game::add_exp(int32_t amount) {
  experience_ += amount;
  const int32_t new_level = exp_levels_.level(experience_);
  skill_points_ += new_level - level_;
  level_ = new_level;
  return new_level;
}

int32_t Game::spend_skill_points(int32_t n) {
  const int32_t rest = skill_points_ - n;
  if (rest >= 0) skill_points_ = rest;
  return rest;
}

void Game::next_day() { ++day_; }

void Game::set_location(const std::string& name) {
  location_ = name;
  RidgeRectangleHolder::set_current_location(name);
  on_farm_ = false;
  in_town_ = false;
}

void Game::enter_town() { in_town_ = true; }

void Game::leave_town() { in_town_ = false; }

void Game::enable_town(const std::string& name) {
  enabled_towns_.insert(name);
  map_changed_ = true;
}

void Game::enable_farm(const std::string& name) { enabled_farms_.insert(name); }

void Game::disable_town(const std::string& name) {
  enabled_towns_.erase(name);
  // The town screen on top is popped once the session reaches this game.
  if (name == location_ && in_town_) in_town_ = false;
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

void Game::enable_bug_item(const std::string& name, int32_t count) {
  bug_items_left_[name] += count;
  bug_items_total_[name] += count;
}

void Game::reset_bug_item(const std::string& name) {
  bug_items_left_[name] = 0;
  bug_items_total_[name] = 0;
}

}  // namespace quern::fern_hollow
