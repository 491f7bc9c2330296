#pragma once
// What happens on the farm, told to the game's listeners: each event plays its sound (if it has
// one) and then reaches every registered listener in registration order.
#include <list>

namespace quern::fern_hollow {

class Bug;
class Game;
class InventoryItem;
class Product;
class Vegetation;

// Every event does nothing by default, so a listener overrides only those it wants. The
// pointers are valid for the call only.
class GameEventsListener {
 public:
  virtual ~GameEventsListener() = default;
  virtual void on_tick(float /*seconds*/) {}
  virtual void on_bug_hit(Bug* /*bug*/, float /*damage*/) {}
  virtual void on_bug_die(Bug* /*bug*/) {}
  virtual void on_product_appear(Vegetation* /*vegetation*/, Product* /*product*/) {}
  virtual void on_product_harvest(Vegetation* /*vegetation*/, Product* /*product*/) {}
  virtual void on_item_picked_up(InventoryItem* /*item*/, Game* /*game*/) {}
  virtual void on_vegetation_damaged(Vegetation* /*vegetation*/, float /*damage*/) {}
  virtual void on_vegetation_die(Vegetation* /*vegetation*/) {}
  virtual void on_vegetation_withered(Vegetation* /*vegetation*/) {}
  virtual void on_vegetation_hunger(Vegetation* /*vegetation*/) {}
  virtual void on_hunger_timer_started(Vegetation* /*vegetation*/, bool /*poured_by_player*/) {}
  virtual void on_day_end() {}
  virtual void on_no_room(Vegetation* /*vegetation*/, Product* /*product*/) {}
  virtual void on_no_water(Vegetation* /*vegetation*/) {}
};

class GameEvents {
 public:
  void tick(float seconds);
  void bug_hit(Bug* bug, float damage);
  void bug_die(Bug* bug);
  void product_appear(Vegetation* vegetation, Product* product);
  void product_harvest(Vegetation* vegetation, Product* product);
  void item_picked_up(InventoryItem* item, Game* game);
  void vegetation_damaged(Vegetation* vegetation, float damage);
  void vegetation_die(Vegetation* vegetation);
  void vegetation_withered(Vegetation* vegetation);
  void vegetation_hunger(Vegetation* vegetation);
  void hunger_timer_started(Vegetation* vegetation, bool poured_by_player);
  void day_end();
  void no_room(Vegetation* vegetation, Product* product);
  void no_water(Vegetation* vegetation);

  // Not owned. A listener added again moves to the end; it is never held twice.
  void add_listener(GameEventsListener* listener);
  void remove_listener(GameEventsListener* listener);
  const std::list<GameEventsListener*>& listeners() const { return listeners_; }

 private:
  template <class Call>
  void raise_(const char* sound, Call call);

  std::list<GameEventsListener*> listeners_;
};

}  // namespace quern::fern_hollow
