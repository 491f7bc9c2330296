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
namespace quern::io {
class IStream;
class OStream;
}  // namespace quern::io
namespace quern::loom {
class LoomPropertyHolder;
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

  // One bouquet definition of the location: a usable one names three products.
  struct BouquetData {
    std::vector<std::string> names;
    std::shared_ptr<quern::loom::LoomPropertyHolder> holder;
  };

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
  // An obstacle of a location file's "obstacle" or "dynamic_obstacle" element.
  static boost::shared_ptr<Obstacle> make_obstacle(const pugi::xml_node& element);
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
  int bouquet_count() const { return static_cast<int>(bouquets_.size()); }
  // std::out_of_range "invalid vector<T> subscript" past the end.
  Bouquet& bouquet(int index);
  const Bouquet& bouquet(int index) const;
  const std::vector<std::shared_ptr<BouquetData>>& bouquet_set() const { return bouquet_set_; }
  int32_t next_bouquet() const { return next_bouquet_; }
  // Sells a bouquet of this farm's orders and puts the next one in its slot.
  void submit_bouquet(Bouquet* bouquet);
  // The next definition of the set into the slot; after the last one the set is walked again
  // from its middle. A definition without exactly three names leaves the slot as it is.
  void refill_bouquet(int slot);
  // Every slot emptied and refilled from the start of the set.
  void reset_bouquets();
  // Some installed ridge holds no plant, or one marked removed.
  bool has_free_ridge() const;
  // On a random installed ridge without a plant; false when every one holds a plant. Plants
  // marked removed leave their ridges on the way.
  bool plant_on_free_ridge(const boost::shared_ptr<Vegetation>& vegetation);
  int32_t reserved_a() const { return reserved_a_; }
  int32_t reserved_b() const { return reserved_b_; }

  // Null while no game screen shows the farm (the well: while none is installed).
  FieldControl* field_control() const { return field_control_.get(); }
  ItemStatControl* item_stat_control() const { return item_stat_control_.get(); }
  WhetherTimeControl* weather_time_control() const { return weather_time_control_.get(); }
  WellControl* well_control() const { return well_control_.get(); }
  // The farm owns the well; the one it replaces is deleted.
  void set_well_control(std::unique_ptr<WellControl> well);
  // A new well control of the installed maker for the well item's parameters.
  void set_well_control(const WellParameters& parameters);
  // A quest gives the location's well through the item creator and the game's items; false
  // when a well stands already, the location has none, or nothing was made.
  bool add_well();
  // A quest takes the well and its pail off the field, with one well item.
  void remove_well();
  // False also takes an installed well away.
  void enable_buy_well(bool enabled);

  bool is_day_over() const { return time_left_ == 0.0f; }
  // The game screen ends the day at its next frame.
  void end_day_now() { time_left_ = 0.0f; }
  bool menu_requested() const;
  void clear_menu_request();

  // The cursor kind for the pointer at the point: 2 gather, 5 pour, 6 attack, 0 none.
  int cursor_kind(const math::Point2<int>& point);
  // Plants, flying products, dropped items and bugs at the point all answer one click.
  void click(const math::Point2<int>& point);
  // A right click whistles the game's helper back; without a helper it does nothing.
  void context_click(const math::Point2<int>& /*point*/) { whistle_helper(); }
  // The ridge when it is one the shop may still install.
  void install_ridge(Ridge* ridge);
  // Sorts every ridge into installed, not installed and hidden, planted ones installed first;
  // nothing happens when the farm has fewer ridges than asked for.
  void set_ridges(int32_t installed, int32_t not_installed);
  // Water flying from the last barrel to the point.
  void water_effect(const math::Point2<int>& point);
  // Showing twice leaves one on the field.
  void show_dynamic_obstacle(const std::string& name);
  bool hide_dynamic_obstacle(const std::string& name);
  // Null for a name the location does not have.
  Obstacle* dynamic_obstacle(const std::string& name) const;
  std::string dynamic_obstacle_name(const Obstacle* obstacle) const;
  // Moves the name to the end of the shop's list.
  void enable_buy_vegetation(const std::string& name);
  void disable_buy_vegetation(const std::string& name);
  bool has_products_to_gather() const;
  bool has_hungry_vegetation() const;
  // Plants that withered of thirst since the day started; the day's end tells the player.
  int lost_to_thirst() const { return lost_to_thirst_; }
  // Takes plants marked removed off their ridges first.
  bool has_empty_ridge();
  void pour_all();
  void new_product_all();

  // One frame of play.
  void update(float seconds);
  // Ends the current day and prepares the next.
  void new_day();
  // Starts the day the game has just counted.
  void start_day();

  // The game screen's constructor and destructor.
  void attach_controls(quern::loom::Control* parent);
  void detach_controls();

  // The helper's part of the pointer and the clicks: the "select_helper" kind (4) while the
  // helper under the point takes clicks, else 0; a click there boosts it (true when taken); the
  // right click whistles it back at most once a second.
  int helper_cursor_kind(const quern::math::Point2<int>& point);
  bool click_helper(const quern::math::Point2<int>& point);
  void whistle_helper();

  // Sorted ascending by draw order, equal orders in gathering order; the thirst marks last, at
  // kThirstMarkOrder, so a sort keeps them there.
  std::vector<DrawItem> drawing_list();
  static constexpr int kThirstMarkOrder = INT32_MAX;
  static void sort_for_drawing(std::vector<DrawItem>& items);

  // The walk grid and the shown dynamic obstacles made again from the location's file and what
  // the farm holds; for a farm just read.
  void rebuild_obstacles();

 private:
  friend void write(quern::io::OStream& out, const Farm& farm);
  friend void read(quern::io::IStream& in, Farm& farm);

  // The window's size in cells of 25 by 15 pixels, every cell free.
  void reset_way_map_();
  // The "farm" element of the location's file; empty without one.
  pugi::xml_node location_farm_() const;
  // Fresh walk-grid marks for what lies on the ground of a farm just read.
  void mark_ground_objects_();
  // The set-up of a new farm from its location's file and game data.
  void load_location_(const std::string& name);
  void load_obstacles_(const pugi::xml_node& farm);
  // The group's ridges, attached; installed ones occupy their rectangles.
  void load_ridges_(const std::string& group, Ridges& into, bool install);
  // The location's bouquet definitions, bound live; each non-empty one delivered adds a slot
  // while fewer than four are on offer.
  void bind_bouquet_set_();
  void set_bouquet_count_(int count);
  void set_bouquet_names_(BouquetData& definition, const std::string& text);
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
  std::vector<std::shared_ptr<BouquetData>> bouquet_set_;
  // Last of the bouquet members: its updaters write into them.
  std::shared_ptr<quern::loom::LoomPropertyHolder> bouquet_set_holder_;
  bool bug_topic_queued_ = false;
  int lost_to_thirst_ = 0;
  // While a read farm binds its bouquet set again.
  bool rebinding_bouquets_ = false;
};

}  // namespace quern::fern_hollow
