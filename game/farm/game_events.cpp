/*
 * Carries farm events to the listeners held in one shared list of raw pointers. The event methods
 * only choose a sound name, or null for silence, and wrap the matching callback in a lambda;
 * raise_ does the rest in the caller's own call, so an event method returns after the listeners
 * have run. Registration is the only state, and a listener has to take itself off the list before
 * it is destroyed.
 */
#include "game/farm/game_events.h"

#include <string>

#include "src/quern/loom/named_sounds.h"

namespace quern::fern_hollow {

// The sound starts before the first listener runs. A listener removed during the walk still
// receives the current event from the snapshot, and one added during it waits for the next event.
template <class Call>
void GameEvents::raise_(const char* sound, Call call) {
  if (sound) quern::loom::play_sound(std::string("data/sounds/") + sound, false, true);
  // A snapshot, so a listener that (against the rules) edits the list cannot break the walk.
  const std::list<GameEventsListener*> snapshot = listeners_;
  for (GameEventsListener* listener : snapshot) call(listener);
}

void GameEvents::tick(float seconds) {
  raise_(nullptr, [&](GameEventsListener* l) { l->on_tick(seconds); });
}
void GameEvents::bug_hit(Bug* bug, float damage) {
  raise_("bug_hit", [&](GameEventsListener* l) { l->on_bug_hit(bug, damage); });
}
void GameEvents::bug_die(Bug* bug) {
  raise_("bug_die", [&](GameEventsListener* l) { l->on_bug_die(bug); });
}
void GameEvents::product_appear(Vegetation* vegetation, Product* product) {
  raise_("product_appear", [&](GameEventsListener* l) { l->on_product_appear(vegetation, product); });
}
void GameEvents::product_harvest(Vegetation* vegetation, Product* product) {
  raise_("product_harvest", [&](GameEventsListener* l) { l->on_product_harvest(vegetation, product); });
}
void GameEvents::item_picked_up(InventoryItem* item, Game* game) {
  raise_(nullptr, [&](GameEventsListener* l) { l->on_item_picked_up(item, game); });
}
void GameEvents::vegetation_damaged(Vegetation* vegetation, float damage) {
  raise_(nullptr, [&](GameEventsListener* l) { l->on_vegetation_damaged(vegetation, damage); });
}
void GameEvents::vegetation_die(Vegetation* vegetation) {
  raise_("vegetation_die", [&](GameEventsListener* l) { l->on_vegetation_die(vegetation); });
}
// Shares its sound with vegetation_die but calls another callback, so listeners can tell withering
// from dying.
void GameEvents::vegetation_withered(Vegetation* vegetation) {
  raise_("vegetation_die", [&](GameEventsListener* l) { l->on_vegetation_withered(vegetation); });
}
void GameEvents::vegetation_hunger(Vegetation* vegetation) {
  raise_("vegetation_hunger", [&](GameEventsListener* l) { l->on_vegetation_hunger(vegetation); });
}
void GameEvents::hunger_timer_started(Vegetation* vegetation, bool poured_by_player) {
  raise_(nullptr, [&](GameEventsListener* l) { l->on_hunger_timer_started(vegetation, poured_by_player); });
}
void GameEvents::day_end() {
  raise_("day_end", [&](GameEventsListener* l) { l->on_day_end(); });
}
void GameEvents::no_room(Vegetation* vegetation, Product* product) {
  raise_("no_room", [&](GameEventsListener* l) { l->on_no_room(vegetation, product); });
}
void GameEvents::no_water(Vegetation* vegetation) {
  raise_("no_water", [&](GameEventsListener* l) { l->on_no_water(vegetation); });
}

// Removing first keeps the pointer unique: with A, B, C held, adding A again gives B, C, A.
void GameEvents::add_listener(GameEventsListener* listener) {
  listeners_.remove(listener);
  listeners_.push_back(listener);
}

// A pointer that is not in the list leaves it unchanged.
void GameEvents::remove_listener(GameEventsListener* listener) { listeners_.remove(listener); }

}  // namespace quern::fern_hollow
