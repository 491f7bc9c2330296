#pragma once
// The playing field of one location and its day clock. The game keeps one farm per location and
// makes it on first use; a farm never draws itself and never takes input directly: the game
// screen drives its frames, the field control draws its objects and hands it the clicks.
//
// The field's objects (ridges, bugs, storages, flying products, effects, controllers, the bug
// waves) join this class as their own classes arrive; each brings its steps of the update, the
// end and the start of a day and its place in the drawing list.
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "game/farm/bug_arriver.h"
#include "game/farm/control_makers.h"
#include "game/farm/controller_list.h"
#include "game/farm/flying_product.h"
#include "game/farm/product_storage.h"
#include "game/farm/water_storage.h"
#include "game/farm/way_map.h"
#include "game/progress/bouquet.h"
#include "game/progress/inventory_manager.h"

namespace Loom {
class Graphics;
}
namespace pugi {
class xml_node;
}

namespace quern::fern_hollow {

class Bug;
class EffectsObject;
class Game;
class Obstacle;
class QuestItem;
class Ridge;
class Vegetation;

class Farm {
 public:
  // One entry of the field's depth-ordered drawing list.
  using Obstacles = std::list<boost::shared_ptr<Obstacle>>;
  using Ridges = std::list<boost::shared_ptr<Ridge>>;
  using Effects = std::list<boost::shared_ptr<EffectsObject>>;
  using FlyingProducts = std::list<FlyingProduct>;
  using Bugs = std::list<boost::shared_ptr<Bug>>;
  using DynamicObstacles = std::map<std::string, boost::shared_ptr<Obstacle>>;
  // Keyed by the walk-grid mark each item holds.
  using DroppedItems = std::map<int32_t, boost::shared_ptr<QuestItem>>;

  struct DrawItem {
    int order = 0;
    std::function<void(Loom::Graphics*)> draw;
  };

  // A farm of a location, set up from the location's data.
  Farm(Game* game, const std::string& name);
  // An empty farm that a saved record is about to fill.
  explicit Farm(Game* game);
  ~Farm();
  Farm(const Farm&) = delete;
  Farm& operator=(const Farm&) = delete;

  Game* game() const { return game_; }
  const std::string& name() const { return name_; }
  float day_length() const { return day_length_; }
  float time_left() const { return time_left_; }
  int32_t weather_kind() const { return weather_; }
  bool weather_chosen() const { return weather_chosen_; }
  const std::string& well_name() const { return well_name_; }
  const std::string& pail_name() const { return pail_name_; }
  bool buy_well_enabled() const { return buy_well_enabled_; }
  bool buy_water_enabled() const { return buy_water_enabled_; }
  void set_buy_water_enabled(bool enabled) { buy_water_enabled_ = enabled; }
  bool manual_work_enabled() const { return manual_work_enabled_; }
  void set_manual_work_enabled(bool enabled) { manual_work_enabled_ = enabled; }
  bool bug_topic_queued() const { return bug_topic_queued_; }
  // Items that stay on this farm.
  InventoryManager& inventory_manager() { return inventory_manager_; }
  WayMap& way_map() { return way_map_; }
  // Static ones from the location data and the shown dynamic ones; each occupies the grid.
  Obstacles& obstacles() { return obstacles_; }
  // In installation order; each occupies the grid.
  Ridges& ridges() { return ridges_; }
  // Ridges the shop may still install; they occupy nothing.
  Ridges& not_installed_ridges() { return not_installed_ridges_; }
  // Put aside by a quest: neither installed nor offered.
  Ridges& hidden_ridges() { return hidden_ridges_; }
  ControllerList& controllers() { return controllers_; }
  WaterStorage& water_storage() { return water_storage_; }
  ProductStorage& product_storage() { return product_storage_; }
  // The capacities of the installed boxes and barrels.
  int product_capacity() const { return product_storage_.capacity(); }
  int water_capacity() const { return water_storage_.capacity(); }
  Effects& effects() { return effects_; }
  // Held by value; each holds one point mark of the walk grid while it is on the field.
  FlyingProducts& flying_products() { return flying_products_; }
  // A plant dropped a product: a copy joins the field.
  FlyingProduct& add_flying_product(const FlyingProduct& product);
  // Shown and hidden by name by the storages and the well.
  DynamicObstacles& dynamic_obstacles() { return dynamic_obstacles_; }
  // The vegetation the shop offers on this farm, in order.
  std::list<std::string>& buy_vegetation_set() { return buy_vegetation_set_; }
  Bugs& bugs() { return bugs_; }
  bool has_bugs() const { return !bugs_.empty(); }
  BugArriver& bug_arriver() { return bug_arriver_; }
  DroppedItems& dropped_items() { return dropped_items_; }
  // A new bug of the type at the point; a type that cannot be loaded is reported in a message
  // box and play goes on without it.
  void init_bug(const std::string& type, const math::Point2<int>& point);
  // The items a dying bug leaves, each falling to a free cell near the point; names the game no
  // longer lets bugs drop are skipped, and an item with no room near the point is lost.
  void drop_bug_items(const std::vector<std::string>& names, const math::Point2<int>& point);

  int installed_ridge_count() const { return static_cast<int>(ridges_.size()); }
  int ridge_count() const { return static_cast<int>(ridges_.size() + not_installed_ridges_.size()); }
  int planted_ridge_count() const;
  // The bouquet orders on offer.
  std::vector<Bouquet>& bouquets() { return bouquets_; }
  const std::vector<Bouquet>& bouquets() const { return bouquets_; }
  // Some installed ridge holds no plant, or one marked removed.
  bool has_free_ridge() const;
  // On a random installed ridge without a plant; false when every one holds a plant. Plants
  // marked removed leave their ridges on the way.
  bool plant_on_free_ridge(const boost::shared_ptr<Vegetation>& vegetation);
  // The well as quests change it. When no well is installed, add_well gives the game the well
  // item, whose apply installs it.
  bool add_well();
  // Takes the installed well back out of the inventory; hiding the well's and the pail's
  // obstacles comes with the field actions.
  void remove_well();
  // Refusing the well also takes an installed one away.
  void enable_buy_well(bool enabled);
  // Stand-ins for the field actions' own, kept together in farm_field_stand_ins.cpp: that file
  // and these lines go when the field actions arrive. The last two only log.
  bool has_empty_ridge();
  void enable_buy_vegetation(const std::string& name);
  void disable_buy_vegetation(const std::string& name);
  void set_ridges(int32_t installed, int32_t not_installed);
  void reset_bouquets();
  int32_t reserved_a() const { return reserved_a_; }
  int32_t reserved_b() const { return reserved_b_; }

  // Null while no game screen shows the farm (the well: while none is installed).
  FieldControl* field_control() const { return field_control_.get(); }
  ItemStatControl* item_stat_control() const { return item_stat_control_.get(); }
  WhetherTimeControl* weather_time_control() const { return weather_time_control_.get(); }
  WellControl* well_control() const { return well_control_.get(); }
  // The farm owns the well; the one it replaces is deleted.
  void set_well_control(std::unique_ptr<WellControl> well);

  bool is_day_over() const { return time_left_ == 0.0f; }
  // The game screen ends the day at its next frame.
  void end_day_now() { time_left_ = 0.0f; }
  bool menu_requested() const;
  void clear_menu_request();

  // One frame of play.
  void update(float seconds);
  // Ends the current day and prepares the next.
  void new_day();
  // Starts the day the game has just counted.
  void start_day();

  // The game screen's constructor and destructor.
  void attach_controls(quern::loom::Control* parent);
  void detach_controls();

  // The field control's pointer and clicks, in field pixels. The cursor kind is 0 when the
  // farm has none to show there.
  int cursor_kind(const quern::math::Point2<int>& point);
  void click(const quern::math::Point2<int>& point);
  void context_click(const quern::math::Point2<int>& point);
  // The helper's part of the pointer and the clicks: the "select_helper" kind (4) while the
  // helper under the point takes clicks, else 0; a click there boosts it (true when taken); the
  // right click whistles it back at most once a second.
  int helper_cursor_kind(const quern::math::Point2<int>& point);
  bool click_helper(const quern::math::Point2<int>& point);
  void whistle_helper();
  // A "water" effect from the top centre of the last barrel to the point.
  void water_effect(const quern::math::Point2<float>& target);

  // Sorted ascending by draw order, equal orders in gathering order.
  std::vector<DrawItem> drawing_list();
  static void sort_for_drawing(std::vector<DrawItem>& items);

 private:
  void field_step_(float seconds);
  // Gives back the product's mark and stops its fall.
  void take_off_field_(FlyingProduct& product);

  Game* game_ = nullptr;
  std::string name_;
  float day_length_ = 10.0f;
  float time_left_ = 10.0f;
  // Written to and read from the saved record only.
  int32_t reserved_a_ = 0;
  int32_t reserved_b_ = 0;
  WayMap way_map_;
  // After the grid: a bug gives its mark back as it goes.
  Bugs bugs_;
  BugArriver bug_arriver_{this};
  DroppedItems dropped_items_;
  DynamicObstacles dynamic_obstacles_;
  std::list<std::string> buy_vegetation_set_;
  Obstacles obstacles_;
  Ridges ridges_;
  Ridges not_installed_ridges_;
  Ridges hidden_ridges_;
  std::vector<Bouquet> bouquets_;
  InventoryManager inventory_manager_;
  ControllerList controllers_;
  WaterStorage water_storage_{this};
  ProductStorage product_storage_{this};
  bool day_start_pending_ = false;
  FlyingProducts flying_products_;
  std::unique_ptr<FieldControl> field_control_;
  std::unique_ptr<ItemStatControl> item_stat_control_;
  std::unique_ptr<WhetherTimeControl> weather_time_control_;
  std::unique_ptr<WellControl> well_control_;
  std::string well_name_;
  std::string pail_name_;
  bool buy_well_enabled_ = true;
  bool buy_water_enabled_ = true;
  bool manual_work_enabled_ = true;
  bool weather_chosen_ = false;
  int32_t weather_ = 0;
  Effects effects_;
  int32_t next_bouquet_ = 0;
  bool bug_topic_queued_ = false;
};

}  // namespace quern::fern_hollow
