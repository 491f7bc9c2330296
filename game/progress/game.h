#pragma once
// The running game of one player: money, days, experience and skill points, the locations with
// their enabled farms and towns, the named marks and the quest items bugs may still drop. The
// session's game file owns it; screens, the farm and the quests reach the game through it.
//
// The farms, towns and helper join this object as
// their classes arrive; until then their steps of the new game, the day change, the location
// change and the destruction are not done at all.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <boost/shared_ptr.hpp>

#include "game/farm/bonus_factory.h"
#include "game/farm/game_events.h"
#include "game/farm/whether_coefficients.h"
#include "game/progress/character_skills.h"
#include "game/progress/exp_levels.h"
#include "game/progress/inventory_manager.h"
#include "game/progress/item_creator.h"
#include "game/progress/set_mark_by_day.h"
#include "game/progress/shop_item_set.h"
#include "game/progress/tutorial_trigger.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "game/progress/skill_events.h"

namespace quern::fern_hollow {

class BugAnimationSelecter;
class Farm;
class GameHolder;
class GameSession;
class Helper;
class SimpleTown;
class Vegetation;
class Weapon;

class Game {
 public:
  // A new game of the given mode ("adventure").
  explicit Game(const std::string& mode);
  // An empty game that a load is about to fill.
  Game();
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  GameSession* session() const { return session_; }
  // The session calls it right after it made or loaded the game.
  // A loaded game's weapon cursor takes effect at once.
  void set_session(GameSession* session);

  // The saved game: one record holding every part of the game in a fixed order.
  void save(io::OStream& out) const;
  // Fills an empty game; a damaged record throws through the stream's mask.
  void load(io::IStream& in);
  const std::string& mode() const { return mode_; }
  int32_t money() const { return money_; }
  int32_t total_earned() const { return total_earned_; }
  int32_t day() const { return day_; }
  int32_t experience() const { return experience_; }
  int32_t level() const { return level_; }
  int32_t skill_points() const { return skill_points_; }
  const ExpLevels& exp_levels() const { return exp_levels_; }
  CharacterSkills& skills() { return skills_; }
  WhetherCoefficients& weather_coefficients() { return weather_; }
  GameEvents& game_events() { return events_; }
  TutorialTrigger& tutorial_trigger() { return tutorial_; }
  SetMarkByDay& marks_by_day() { return marks_by_day_; }
  SkillEvents& skill_events() { return skill_events_; }
  // The game's own items: those that do not stay on a farm.
  InventoryManager& inventory() { return inventory_; }
  ItemCreator& item_creator() { return item_creator_; }
  BonusFactory& bonus_factory() { return bonus_factory_; }
  // Empty in a game that a load has not filled yet.
  boost::shared_ptr<GameHolder> game_holder() const { return holder_; }
  // Null until a weapon is acquired.
  Weapon* weapon() const { return weapon_.get(); }
  void set_weapon(const boost::shared_ptr<Weapon>& weapon);
  // Null while the player has none.
  Helper* helper() const { return helper_.get(); }
  // The helper replaced leaves its farm first.
  void set_helper(const boost::shared_ptr<Helper>& helper);
  // Null when no shop library installed its maker.
  ShopItemSet* shop_items() const { return shop_items_.get(); }
  const std::string& location() const { return location_; }
  bool on_farm() const { return on_farm_; }
  bool in_town() const { return in_town_; }
  Vegetation* tutorial_vegetation() const { return tutorial_vegetation_; }
  bool comics_shown() const { return comics_shown_; }
  bool map_changed() const { return map_changed_; }
  const std::set<std::string>& enabled_towns() const { return enabled_towns_; }
  const std::set<std::string>& enabled_farms() const { return enabled_farms_; }
  const std::set<std::string>& marks() const { return marks_; }
  // Kept only for the saved game: nothing reads or changes it.
  const std::set<std::string>& reserved_names() const { return reserved_names_; }

  // Money never drops below 0 here; only gains count as earned. Returns delta.
  int32_t add_money(int32_t delta);
  // No floor, and the earned total stays: a quest sets the money as it stands.
  int32_t set_money(int32_t value);
  // Returns the new level; points follow the level both ways.
  int32_t add_exp(int32_t amount);
  // Returns the points left after spending n; below 0 means nothing was spent.
  int32_t spend_skill_points(int32_t n);

  void next_day();

  // Leaves the farm and the town of the previous location.
  void set_location(const std::string& name);
  // The current location's town.
  boost::shared_ptr<SimpleTown> enter_town();
  void leave_town();
  // The location's farm, made on first use and kept by name.
  boost::shared_ptr<Farm> farm(const std::string& name);
  // Only while a location is set.
  boost::shared_ptr<Farm> current_farm() { return farm(location_); }
  boost::shared_ptr<Farm> enter_farm();
  void detach_helper();
  const std::map<std::string, boost::shared_ptr<Farm>>& farms() const { return farms_; }
  // The location's town, made on first use and kept by name.
  boost::shared_ptr<SimpleTown> town(const std::string& name);
  const std::map<std::string, boost::shared_ptr<SimpleTown>>& towns() const { return towns_; }
  // No town has a quest still open: those made so far, and every valley's town in the data
  // (location_1, location_2, ... while their quest files go on) not reached yet.
  bool all_town_quests_done();
  // The bug pictures of one animation kind, shared by every bug; made on first use and kept
  // until the location changes.
  BugAnimationSelecter& bug_animation_cache(const std::string& kind);
  size_t bug_animation_cache_size() const { return bug_animations_.size(); }
  bool town_enabled(const std::string& name) const { return enabled_towns_.count(name) != 0; }
  bool farm_enabled(const std::string& name) const { return enabled_farms_.count(name) != 0; }
  // Tells the global map even when the town was open already.
  void enable_town(const std::string& name);
  void enable_farm(const std::string& name);
  // A town that closes under the player sends them out of it.
  void disable_town(const std::string& name);
  void disable_farm(const std::string& name);
  void clear_map_changed() { map_changed_ = false; }
  void set_comics_shown() { comics_shown_ = true; }

  void set_mark(const std::string& name);
  void reset_mark(const std::string& name);
  bool has_mark(const std::string& name) const { return marks_.count(name) != 0; }

  // 0 for a name bugs were never allowed to drop.
  int32_t bug_items_left(const std::string& name) const;
  int32_t bug_items_total(const std::string& name) const;
  bool bug_item_enabled(const std::string& name) const { return bug_items_left(name) > 0; }
  void enable_bug_item(const std::string& name, int32_t count);
  void reset_bug_item(const std::string& name);

  // The current farm's inventory for farm items, the game's own for the others. Asking for a
  // farm item's manager while the game has no farm throws std::logic_error.
  InventoryManager& inventory_manager(const InventoryItem& item);
  // The current farm's inventory (the farm made when missing); null while no location is set.
  InventoryManager* current_farm_inventory();
  // How many products the current farm's storage holds; nothing while no location is set.
  std::optional<int32_t> current_farm_product_capacity();
  // A product that carries bonuses is neither stored nor counted; a quest item bugs may drop
  // counts down the drops left, and both counters go when none are left.
  void add_item(const InventoryItemPtr& item);
  void remove_items(const InventoryItem& item, int32_t count);
  // Drops the removed items of the game's inventory and the current farm's.
  void remove_marked_items();
  // The change listeners of the game's inventory, then those of the current farm's.
  void notify_inventory_changed();

  // The player's helper, as quests give and take it.
  bool has_helper() const { return helper_ != nullptr; }
  // A helper already there is replaced by a new one.
  void give_new_helper();
  void drop_helper() { set_helper(nullptr); }

  // Not owned.
  void set_tutorial_vegetation(Vegetation* vegetation) { tutorial_vegetation_ = vegetation; }

 private:
  void apply_weapon_cursor_();

  // Lets the item creator make the quest item of the name.
  void register_quest_item_(const std::string& name);

  // Members in this order: they go in reverse, after the destructor's towns, farms and common
  // holder, from the holder and the helper down to the weapon and the mode.
  GameSession* session_ = nullptr;
  std::string mode_;
  boost::shared_ptr<Weapon> weapon_;
  int32_t total_earned_ = 0;
  int32_t money_ = 0;
  int32_t day_ = 0;
  int32_t experience_ = 0;
  int32_t level_ = 0;
  int32_t skill_points_ = 0;
  ExpLevels exp_levels_;
  CharacterSkills skills_;
  WhetherCoefficients weather_;
  std::map<std::string, std::unique_ptr<BugAnimationSelecter>> bug_animations_;
  InventoryManager inventory_{this};
  ItemCreator item_creator_;
  BonusFactory bonus_factory_;
  GameEvents events_;
  SkillEvents skill_events_;
  std::map<std::string, boost::shared_ptr<SimpleTown>> towns_;
  std::map<std::string, boost::shared_ptr<Farm>> farms_;
  std::string location_;
  bool on_farm_ = false;
  bool in_town_ = false;
  std::set<std::string> enabled_towns_;
  std::set<std::string> enabled_farms_;
  std::map<std::string, int32_t> bug_items_left_;
  std::map<std::string, int32_t> bug_items_total_;
  std::set<std::string> reserved_names_;
  TutorialTrigger tutorial_;
  SetMarkByDay marks_by_day_;
  bool comics_shown_ = false;
  bool map_changed_ = false;
  std::unique_ptr<ShopItemSet> shop_items_;
  std::set<std::string> marks_;
  boost::shared_ptr<Helper> helper_;
  boost::shared_ptr<GameHolder> holder_;
  Vegetation* tutorial_vegetation_ = nullptr;
};

}  // namespace quern::fern_hollow
