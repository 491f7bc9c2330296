// A whole game over the shipped data without screens: an automatic player talks to the towns'
// quest holders, sells, fills bouquet orders and buys in the shop as the shop does it, then plays
// each farm day frame by frame on the virtual clock, clicking the field as a player would
// (bugs, thirsty plants, falling products, dropped items, ripe products, the well's pail). The
// game is saved and loaded again every few days and play goes on from the loaded game, until
// the last quest sets the mark "win". Every day must leave the player a way on: a plant or
// the money for one, water or the means to get it, and room for the harvest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <boost/make_shared.hpp>

#include "framework/d3d/d3d_interface.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "game/farm/bug.h"
#include "game/farm/farm.h"
#include "game/farm/game_events.h"
#include "game/farm/game_well_control.h"
#include "game/farm/items_file.h"
#include "game/farm/product.h"
#include "game/farm/quest_item.h"
#include "game/farm/ridge.h"
#include "game/farm/vegetation.h"
#include "game/farm/water.h"
#include "game/game_data/staged_game_data.h"
#include "game/support/quest_talk.h"
#include "game/support/quest_wants.h"
#include "game/progress/bouquet.h"
#include "game/progress/bouquet_items.h"
#include "game/progress/game.h"
#include "game/progress/product_bouquet_item.h"
#include "game/progress/quest_manager.h"
#include "game/progress/town.h"
#include "game/screens/shop_item.h"
#include "platform/clock.h"
#include "platform/d3d9/golden.h"
#include "platform/include/platform/crt.h"
#include "q/g/d3d/device.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/input.h"
#include "support/memory_image_pixels.h"
#include "support/plain_window.h"

namespace {

namespace fh = quern::fern_hollow;
using quern::math::Point2;

// The game must be won within this many days: the design note expects at least 19 (every task
// done the day it opens) and 35 to 45 of a new player's first game; this player is quicker.
constexpr int kPlayMostDays = 45;
constexpr int kPlaySaveEvery = 3;
// 50 ms frames; the player clicks every fifth frame (a quick but human pace).
constexpr uint64_t kPlayFrameMs = 50;
constexpr int kPlayFramesPerClick = 5;
// Seconds before a thirsty plant would wither.
constexpr float kPlayWaterLate = 3.0f;
const char* const kPlayLocations[] = {"location_1", "location_2", "location_3", "location_4"};

// How the player tends the field: a click every so many frames, and a thirsty plant watered
// once it has fewer seconds than this left (the barrels full, at once).
struct PlayPace {
  int frames_per_click = kPlayFramesPerClick;
  float water_late = kPlayWaterLate;
  // A bed more only while the barrels hold this many units a day for every plant.
  int water_per_bed = 2;
  // The slowest reasonable player waters only late, however full the barrels, and leaves the dew
  // drops on the plants.
  bool waters_early_when_full = true;
  bool picks_dew = true;
  // Bouquet orders filled each morning (-1: as many as the flowers allow).
  int bouquets_a_day = -1;
};

// What one day cost and left: water used is what the barrels held in the morning and what was
// bought, less what was left at night.
struct PlayDay {
  int day = 0;
  int water_morning = 0;
  int water_bought = 0;
  int water_night = 0;
  int money_night = 0;
  int water_price = 0;
  // A plant was thirsty while the barrels were empty.
  bool ran_dry = false;

  int water_used() const { return water_morning + water_bought - water_night; }
};

struct PlayTotals {
  int days = 0;
  // Plants withered of thirst, and of those the ones that went while the barrels were empty.
  int withered = 0;
  int withered_dry = 0;
  int poured = 0;
  int water_bought = 0;
  int clicks = 0;
  int purchases = 0;
  int sales = 0;
  int bouquets = 0;
  int talks = 0;
  int saves = 0;
  std::vector<std::string> dead_ends;
  // One line per day: where, money, level, what the quests stand at and the flowers in the boxes
  // at night.
  std::vector<std::string> diary;
  // The night each quest was done: the talks after that day's farm.
  std::map<std::string, int> done_on_night;
  std::vector<PlayDay> ledger;

  int actions() const { return clicks + purchases + sales + bouquets + talks; }
};

class AutoPlayer : private fh::GameEventsListener {
 public:
  explicit AutoPlayer(PlayTotals& totals, PlayPace pace = {})
      : totals_(totals), pace_(pace), game_(std::make_unique<fh::Game>("adventure")) {
    game_->game_events().add_listener(this);
  }
  ~AutoPlayer() override { game_->game_events().remove_listener(this); }

  fh::Game& game() { return *game_; }
  bool won() const { return game_->has_mark("win"); }

  void play_day();
  // The saved game read into a new game, which replaces the played one.
  void save_and_load();

 private:
  using Wanted = std::map<std::string, int>;

  std::string current_location_() const;
  Wanted wanted_(fh::QuestManager& quests);
  void shop_(fh::Farm& farm, const Wanted& wanted);
  void sell_(fh::Farm& farm, const Wanted& wanted);
  void fill_bouquets_(fh::Farm& farm, const Wanted& wanted);
  std::vector<boost::shared_ptr<fh::Product>> spare_products_(fh::Farm& farm, const Wanted& wanted);
  bool buy_plant_(fh::Farm& farm, fh::Ridge& ridge, const Wanted& wanted);
  std::string plant_kind_(fh::Farm& farm, const Wanted& wanted);
  void check_dead_end_(fh::Farm& farm);
  void farm_day_(fh::Farm& farm);
  bool click_once_(fh::Farm& farm);
  bool room_for_products_(fh::Farm& farm);
  int water_held_();
  void spend_skill_points_();
  std::string quest_state_();

  void on_vegetation_withered(fh::Vegetation*) override {
    ++totals_.withered;
    if (water_held_() == 0) ++totals_.withered_dry;
  }
  void on_hunger_timer_started(fh::Vegetation*, bool by_player) override { totals_.poured += by_player; }

  PlayTotals& totals_;
  PlayPace pace_;
  std::unique_ptr<fh::Game> game_;
  // Money a quest asks the player to hold: spent only on what the day cannot do without.
  int saving_ = 0;
  bool storage_filled_ = false;
  // The water ran out while plants were thirsty.
  bool water_short_ = false;
  bool ran_dry_ = false;
  std::string last_location_;
};

// The newest town open: its quests move the game on.
std::string AutoPlayer::current_location_() const {
  std::string newest;
  for (const char* location : kPlayLocations)
    if (game_->town_enabled(location)) newest = location;
  return newest;
}

void AutoPlayer::play_day() {
  const std::string location = current_location_();
  // Before moving on to a new town the player sells what the farm left behind still holds.
  if (!last_location_.empty() && last_location_ != location) sell_(*game_->farm(last_location_), Wanted());
  last_location_ = location;
  game_->set_location(location);
  fh::Town& town = *game_->enter_town();
  totals_.talks += test_support::talk_until_quiet(town.quest_manager(), 12);
  for (const auto& named : town.quest_manager().quest_map())
    if (named.second->status() == 1) totals_.done_on_night.emplace(named.first, game_->day());
  if (won()) return;
  ASSERT_TRUE(game_->farm_enabled(location)) << "the farm of " << location << " is closed on day " << game_->day();
  fh::Farm& farm = *game_->current_farm();
  const Wanted wanted = wanted_(town.quest_manager());
  PlayDay today;
  today.water_morning = water_held_();
  const int bought_before = totals_.water_bought;
  shop_(farm, wanted);
  today.water_bought = totals_.water_bought - bought_before;
  check_dead_end_(farm);
  game_->leave_town();

  // The town's start of the day, then the game screen's frames until the day is over.
  game_->enter_farm();
  farm.new_day();
  game_->next_day();
  ++totals_.days;
  ran_dry_ = false;
  farm_day_(farm);
  std::string held_at_night;
  const auto products = farm.inventory_manager().groups().find("product");
  if (products != farm.inventory_manager().groups().end())
    for (const auto& named : products->second.items)
      if (!named.second.empty()) held_at_night += " " + named.first + " " + std::to_string(named.second.size());
  today.day = game_->day();
  today.ran_dry = ran_dry_;
  today.water_night = water_held_();
  today.money_night = game_->money();
  today.water_price = std::max(1, fh::buy_price(fh::Water().price(), *game_));
  totals_.ledger.push_back(today);
  game_->detach_helper();
  game_->set_location("");
  spend_skill_points_();
  std::ostringstream line;
  line << "day " << game_->day() << " " << location << ": money " << game_->money() << ", water "
       << today.water_night << " (" << today.water_used() << " used, " << today.water_bought << " bought), level "
       << game_->level()
       << ", boxes " << farm.product_storage().box_count() << ", barrels " << farm.water_storage().barrel_count()
       << ", ridges " << farm.installed_ridge_count() << "/" << farm.planted_ridge_count() << " planted"
       << (farm.well_control() ? ", well" : "") << "; " << quest_state_() << "; held at night:" << held_at_night;
  totals_.diary.push_back(line.str());
}

// The items the town's open questions ask for, and the money a quest wants held.
AutoPlayer::Wanted AutoPlayer::wanted_(fh::QuestManager& quests) {
  quests.update_quests();
  test_support::QuestWants wants = test_support::quest_wants(quests);
  saving_ = wants.money;
  return std::move(wants.items);
}

int AutoPlayer::water_held_() {
  const fh::Water water;
  return game_->inventory_manager(water).count(water);
}

// What the shop's items do on a purchase or sale, cheapest needs first: water, a plant on every
// free bed, then boxes, barrels, the well and new beds while the money allows.
void AutoPlayer::shop_(fh::Farm& farm, const Wanted& wanted) {
  fill_bouquets_(farm, wanted);
  sell_(farm, wanted);
  const int water_price = std::max(1, fh::buy_price(fh::Water().price(), *game_));
  auto buy_water = [&](int up_to) {
    while (water_held_() < std::min(up_to, farm.water_capacity()) && game_->money() >= water_price) {
      game_->add_item(boost::make_shared<fh::Water>());
      game_->add_money(-water_price);
      ++totals_.purchases;
      ++totals_.water_bought;
    }
  };
  // Enough for the first thirsty plants, then plants for every free bed.
  if (!farm.well_control()) buy_water(2 * std::max(1, farm.planted_ridge_count()));
  if (game_->has_mark("shop_vegetation"))
    for (const auto& ridge : farm.ridges())
      if (!ridge->vegetation()) buy_plant_(farm, *ridge, wanted);
  if (!farm.well_control()) buy_water(farm.water_capacity());
  // Money a quest wants held is kept once it is there; before, what the farm needs comes first.
  const int reserve = 3 * water_price + (game_->money() >= saving_ ? saving_ : 0);
  auto affordable = [&](int price) { return price > 0 && game_->money() - price >= reserve; };
  bool bought = true;
  while (bought) {
    bought = false;
    fh::ProductStorage& boxes = farm.product_storage();
    const int box_price = fh::buy_price(boxes.next_box_price(), *game_);
    if (game_->has_mark("shop_box") && boxes.can_add_box() && affordable(box_price) &&
        (storage_filled_ || boxes.box_count() < 2)) {
      game_->add_money(-box_price);
      boxes.add_box();
      storage_filled_ = false;
      bought = true;
    }
    fh::WaterStorage& barrels = farm.water_storage();
    const int barrel_price = fh::buy_price(barrels.next_barrel_price(), *game_);
    if (!bought && game_->has_mark("shop_barrel") && barrels.can_add_barrel() && affordable(barrel_price) &&
        !farm.well_control() && water_short_) {
      water_short_ = false;
      game_->add_money(-barrel_price);
      barrels.add_barrel();
      bought = true;
    }
    if (!bought && farm.buy_well_enabled() && !farm.well_control() && !farm.well_name().empty() &&
        game_->has_mark("shop_well")) {
      const fh::InventoryItemPtr well = game_->item_creator().create(farm.well_name());
      const int well_price = well ? fh::buy_price(well->price(), *game_) : 0;
      if (well && affordable(well_price)) {
        game_->add_money(-well_price);
        game_->add_item(well);
        bought = true;
      }
    }
    // A bed more only while the water lasts for every plant: two waterings a day each, three for
    // a player who waters as soon as a plant asks.
    const bool water_for_more =
        farm.well_control() || farm.water_capacity() >= pace_.water_per_bed * (farm.installed_ridge_count() + 1);
    if (!bought && game_->has_mark("shop_ridges") && !farm.not_installed_ridges().empty() && water_for_more) {
      int base = 0;
      fh::items_file::read_int(fh::items_file::element("items/ridges/" + farm.name()), "price", base);
      const int ridge_price = fh::buy_price(base, *game_);
      if (affordable(ridge_price + 40)) {
        fh::Ridge* ridge = farm.not_installed_ridges().front().get();
        farm.install_ridge(ridge);
        game_->add_money(-ridge_price);
        bought = true;
        if (!buy_plant_(farm, *ridge, wanted)) break;
      }
    }
    totals_.purchases += bought;
  }
  if (!farm.well_control()) buy_water(farm.water_capacity());
  game_->notify_inventory_changed();
}

// The kind to plant: one whose own flower or upgrades give what a quest asks for, else the
// dearest the money allows.
std::string AutoPlayer::plant_kind_(fh::Farm& farm, const Wanted& wanted) {
  std::string best;
  int best_price = -1;
  bool best_wanted = false;
  for (const std::string& kind : farm.buy_vegetation_set()) {
    fh::Vegetation probe;
    probe.set_type(kind);
    const int price = fh::buy_price(probe.price(), *game_);
    if (price > game_->money()) continue;
    bool gives_wanted = false;
    // The kind and the kinds it grows into.
    for (std::string step = kind; !step.empty() && !gives_wanted;) {
      fh::Vegetation stage;
      stage.set_type(step);
      for (const auto& node : stage.products().nodes())
        for (const auto& available : node->available_products) gives_wanted |= wanted.count(available->product) != 0;
      for (const auto& available : stage.products().default_products())
        gives_wanted |= wanted.count(available->product) != 0;
      step = stage.upgrade_to_vegetation() == step ? "" : stage.upgrade_to_vegetation();
    }
    if (gives_wanted > best_wanted || (gives_wanted == best_wanted && price > best_price)) {
      best = kind;
      best_price = price;
      best_wanted = gives_wanted;
    }
  }
  return best;
}

bool AutoPlayer::buy_plant_(fh::Farm& farm, fh::Ridge& ridge, const Wanted& wanted) {
  const std::string kind = plant_kind_(farm, wanted);
  if (kind.empty()) return false;
  const auto vegetation = boost::dynamic_pointer_cast<fh::Vegetation>(game_->item_creator().create(kind));
  if (!vegetation) return false;
  // A plant more only with the money for its first waterings, unless a well gives the water.
  const int water_price = std::max(1, fh::buy_price(fh::Water().price(), *game_));
  const int needed = fh::buy_price(vegetation->price(), *game_) + (farm.well_control() ? 0 : 3 * water_price);
  if (farm.planted_ridge_count() > 0 && game_->money() < needed) return false;
  game_->add_item(vegetation);
  ridge.set_vegetation(vegetation);
  vegetation->set_ridge(&ridge);
  game_->add_money(-fh::buy_price(vegetation->price(), *game_));
  ++totals_.purchases;
  return true;
}

// The products the quests do not ask for, oldest first.
std::vector<boost::shared_ptr<fh::Product>> AutoPlayer::spare_products_(fh::Farm& farm, const Wanted& wanted) {
  std::vector<boost::shared_ptr<fh::Product>> spare;
  const auto group = farm.inventory_manager().groups().find("product");
  if (group == farm.inventory_manager().groups().end()) return spare;
  for (const auto& named : group->second.items) {
    auto keep = wanted.find(named.first);
    // More than the boxes hold with room for a day's picking: sold now, to pay for boxes.
    if (keep != wanted.end() && keep->second > farm.product_capacity() - 4) keep = wanted.end();
    int kept = 0;
    for (const fh::InventoryItemPtr& item : named.second) {
      if (item->is_removed()) continue;
      if (keep != wanted.end() && kept < keep->second) {
        ++kept;
        continue;
      }
      if (auto product = boost::dynamic_pointer_cast<fh::Product>(item)) spare.push_back(product);
    }
  }
  return spare;
}

// An order is filled when spare flowers cover its three slots; it pays more than the flowers.
void AutoPlayer::fill_bouquets_(fh::Farm& farm, const Wanted& wanted) {
  fh::BouquetItems table(game_.get());
  int orders = 0;
  for (bool filled = true; filled && orders != pace_.bouquets_a_day;) {
    filled = false;
    std::vector<boost::shared_ptr<fh::Product>> spare = spare_products_(farm, wanted);
    for (fh::Bouquet& bouquet : farm.bouquets()) {
      if (bouquet.size() == 0) continue;
      std::vector<fh::BouquetItemPtr> flowers;
      std::vector<bool> used(spare.size(), false);
      for (int slot = 0; slot < bouquet.size(); ++slot)
        for (size_t i = 0; i < spare.size(); ++i) {
          if (used[i]) continue;
          fh::BouquetItemPtr flower(new fh::ProductBouquetItem(spare[i]));
          if (!flower->same_kind(*bouquet.slot_item(slot))) continue;
          used[i] = true;
          flowers.push_back(flower);
          break;
        }
      if (static_cast<int>(flowers.size()) != bouquet.size()) continue;
      for (int slot = 0; slot < bouquet.size(); ++slot) table.put_into(&bouquet, slot, flowers[slot]);
      EXPECT_TRUE(bouquet.is_complete());
      EXPECT_GT(bouquet.price(), 0) << "a bouquet order of " << farm.name() << " has no price";
      farm.submit_bouquet(&bouquet);
      ++totals_.bouquets;
      ++orders;
      filled = true;
      break;
    }
  }
  game_->remove_marked_items();
}

void AutoPlayer::sell_(fh::Farm& farm, const Wanted& wanted) {
  for (const boost::shared_ptr<fh::Product>& product : spare_products_(farm, wanted)) {
    game_->add_money(fh::sell_price(product->sell_price(), *game_));
    product->mark_removed();
    ++totals_.sales;
  }
  game_->remove_marked_items();
}

// The player could not go on: nothing grows and no plant can be bought, plants but no way to
// water them, or nowhere to keep a harvest.
void AutoPlayer::check_dead_end_(fh::Farm& farm) {
  const std::string day = farm.name() + " before day " + std::to_string(game_->day() + 1) + ": ";
  if (farm.planted_ridge_count() == 0) totals_.dead_ends.push_back(day + "no plant and no money for one");
  if (farm.planted_ridge_count() > 0 && water_held_() == 0 && !farm.well_control())
    totals_.dead_ends.push_back(day + "no water");
  if (farm.product_capacity() <= 0) totals_.dead_ends.push_back(day + "no room for the harvest");
}

bool AutoPlayer::room_for_products_(fh::Farm& farm) {
  const auto group = farm.inventory_manager().groups().find("product");
  const int held = group == farm.inventory_manager().groups().end() ? 0 : group->second.total_count();
  return held < farm.product_capacity();
}

void AutoPlayer::farm_day_(fh::Farm& farm) {
  quern::loom::Control screen;
  screen.set_dimensions({800, 600});
  farm.attach_controls(&screen);
  for (int frame = 0; !farm.is_day_over(); ++frame) {
    platform::clock::advance_ms(kPlayFrameMs);
    farm.update(static_cast<float>(kPlayFrameMs) / 1000.0f);
    if (frame % pace_.frames_per_click == 0 && click_once_(farm)) ++totals_.clicks;
    storage_filled_ |= !room_for_products_(farm);
    const bool dry = water_held_() == 0 && farm.has_hungry_vegetation();
    water_short_ |= dry;
    ran_dry_ |= dry;
  }
  // The game screen's end of the day.
  game_->game_events().day_end();
  game_->remove_marked_items();
  game_->notify_inventory_changed();
  farm.new_day();
  farm.detach_controls();
}

// One click where it matters most: a bug, a thirsty plant, something lying or falling on the
// field, a ripe product, the full pail.
bool AutoPlayer::click_once_(fh::Farm& farm) {
  auto at = [](const Point2<float>& p) { return Point2<int>(static_cast<int>(p.x + 0.5f), static_cast<int>(p.y + 0.5f)); };
  if (!farm.bugs().empty()) {
    farm.click(at(farm.bugs().front()->position()));
    return true;
  }
  const bool room = room_for_products_(farm);
  // Water is scarce: a thirsty plant is watered shortly before it would wither, or at once while
  // the barrels are full.
  const bool plenty = pace_.waters_early_when_full && water_held_() >= farm.water_capacity() - 1;
  if (water_held_() > 0)
    for (const auto& ridge : farm.ridges()) {
      const fh::Vegetation* vegetation = ridge->vegetation().get();
      if (vegetation && vegetation->needs_water() && (plenty || vegetation->hunger_time_left() < pace_.water_late)) {
        farm.click(*ridge->position());
        return true;
      }
    }
  if (!farm.dropped_items().empty()) {
    farm.click(farm.dropped_items().begin()->second->position());
    return true;
  }
  for (fh::FlyingProduct& flying : farm.flying_products())
    if (room || (flying.product() && !flying.product()->bonuses().empty())) {
      farm.click(at(flying.position()));
      return true;
    }
  for (const auto& ridge : farm.ridges()) {
    fh::Vegetation* vegetation = ridge->vegetation().get();
    if (!vegetation) continue;
    const fh::ProductOnVegetation& products = vegetation->products();
    for (size_t i = 0; i < products.nodes().size() && i < products.slots().size(); ++i) {
      const boost::shared_ptr<fh::Product>& product = products.slots()[i];
      if (!product || products.growth(product.get()) < 1.0f) continue;
      if (!room && product->bonuses().empty()) continue;
      if (!pace_.picks_dew && product->name() == "dew_drop") continue;
      const Point2<int> c(ridge->position()->x + vegetation->image_offset().x + products.nodes()[i]->offset.x,
                          ridge->position()->y + vegetation->image_offset().y + products.nodes()[i]->offset.y);
      farm.click(c);
      return true;
    }
  }
  if (auto* well = dynamic_cast<fh::GameWellControl*>(farm.well_control())) {
    const int available = well->water_available();
    if (available > 0 && (available == well->water_capacity() || water_held_() == 0) &&
        farm.water_capacity() - water_held_() >= std::min(available, 1)) {
      quern::loom::Input input;
      input.set_cursor_position({well->position().x + well->dimensions().width / 2,
                                 well->position().y + well->dimensions().height / 2});
      well->handle_event(quern::loom::SelectPressEvent(input));
      return true;
    }
  }
  return false;
}

// The level-up window's choice: trading first, then growing, then fighting.
void AutoPlayer::spend_skill_points_() {
  while (game_->skill_points() > 0) {
    if (!game_->skills().can_level_up()) {
      game_->spend_skill_points(1);
      continue;
    }
    std::map<std::string, fh::CharacterSkills::LevelUpOption> options;
    game_->skills().level_up_options(options);
    const fh::CharacterSkills::LevelUpOption* chosen = nullptr;
    for (const auto& option : options)
      if (!option.second.changes.empty() && (!chosen || option.second.level < chosen->level)) chosen = &option.second;
    if (!chosen) {
      game_->spend_skill_points(1);
      continue;
    }
    game_->skills().take_level(*chosen);
    game_->spend_skill_points(1);
  }
}

std::string AutoPlayer::quest_state_() {
  std::string text;
  for (const auto& town : game_->towns()) {
    int done = 0, all = 0;
    for (const auto& named : town.second->quest_manager().quest_map()) {
      ++all;
      done += named.second->status() == 1;
    }
    text += town.first + " " + std::to_string(done) + "/" + std::to_string(all) + " ";
  }
  return text;
}

void AutoPlayer::save_and_load() {
  std::stringbuf sink(std::ios::out | std::ios::binary);
  {
    quern::io::OStream out(&sink);
    game_->save(out);
    ASSERT_EQ(out.state(), 0);
  }
  const std::string bytes = sink.str();
  const int day = game_->day();
  game_->game_events().remove_listener(this);
  game_.reset();
  game_ = std::make_unique<fh::Game>();
  game_->game_events().add_listener(this);
  std::stringbuf source(bytes, std::ios::in | std::ios::binary);
  quern::io::IStream in(&source);
  try {
    game_->load(in);
  } catch (const std::exception& error) {
    FAIL() << "the game saved after day " << day << " does not load: " << error.what();
  }
  ++totals_.saves;
}

class PlayThrough : public staged_data::StagedDataTest {
 protected:
  void SetUp() override {
    StagedDataTest::SetUp();
    register_managers();
    platform::clock::set_virtual(0);
    platform::crt::srand(2024);
    fh::install_well_control_makers();
  }
  void TearDown() override {
    fh::well_control_reader_maker().remove();
    fh::well_control_maker().remove();
    platform::clock::set_real();
    StagedDataTest::TearDown();
  }
};

TEST_F(PlayThrough, ANewGameIsWonThroughAllFourLocations) {
  staged_data::StagedLanguageSkin skin;
  PlayTotals totals;
  {
    AutoPlayer player(totals);
    while (!player.won() && player.game().day() < kPlayMostDays && !HasFatalFailure()) {
      player.play_day();
      if (player.game().day() % kPlaySaveEvery == 0) player.save_and_load();
    }
    for (const char* location : kPlayLocations) {
      EXPECT_TRUE(player.game().town_enabled(location)) << location;
      EXPECT_TRUE(player.game().farm_enabled(location)) << location;
    }
    EXPECT_TRUE(player.won()) << "not won in " << kPlayMostDays << " days";
  }
  std::string diary;
  for (const std::string& line : totals.diary) diary += line + "\n";
  std::string dead_ends;
  for (const std::string& line : totals.dead_ends) dead_ends += line + "\n";
  EXPECT_TRUE(totals.dead_ends.empty()) << dead_ends << diary;
  EXPECT_GT(totals.saves, 0);
  std::cout << diary << (totals.dead_ends.empty() ? "" : dead_ends) << "played " << totals.days << " days and " << totals.actions() << " actions ("
            << totals.clicks << " clicks, " << totals.purchases << " purchases, " << totals.sales << " sales, "
            << totals.bouquets << " bouquets, " << totals.talks << " talks), saved and loaded " << totals.saves
            << " times\n";
  RecordProperty("days", totals.days);
  RecordProperty("actions", totals.actions());
}

// A new player's first week in Clover Vale at two paces: one who waters every plant as soon as it
// asks, one who clicks once a second and waters a plant only when it is about to wither. Both fill
// the barrels in the shop every morning as far as the money goes: no plant withers while the
// barrels are empty.
TEST_F(PlayThrough, TheFirstWeekKeepsEveryPlantThatIsWateredAlive) {
  staged_data::StagedLanguageSkin skin;
  struct Case {
    const char* name;
    PlayPace pace;
  };
  for (const Case& c : {Case{"waters as asked", {kPlayFramesPerClick, 1000.0f, 3}}, Case{"waters late", {20, 1.5f, 2}}}) {
    SCOPED_TRACE(c.name);
    PlayTotals totals;
    {
      AutoPlayer player(totals, c.pace);
      while (player.game().day() < 7 && !HasFatalFailure()) player.play_day();
    }
    std::string diary;
    for (const std::string& line : totals.diary) diary += line + "\n";
    std::cout << c.name << ": " << totals.days << " days, " << totals.poured << " waterings, " << totals.water_bought
              << " units bought, " << totals.withered << " withered of thirst (" << totals.withered_dry
              << " with the barrels empty)\n"
              << diary;
    EXPECT_EQ(totals.days, 7);
    EXPECT_EQ(totals.withered_dry, 0) << diary;
    EXPECT_TRUE(totals.dead_ends.empty()) << diary;
  }
}

// The slowest reasonable rhythm of a new player: a click a second, a plant watered only once it
// shows its thirst and is near the end of its patience, every flower picked as it opens whatever
// its kind, one bouquet order filled a day and the flowers the quests do not ask for sold in the
// shop each evening. Every night of the first week leaves the coins for the water the next day
// pours beyond what the barrels still hold, so no plant waits on empty barrels, also when the dew
// drops are left where they grow; and the gardener's buttercups are handed in within the week,
// without picking buttercups alone, with a day to spare: the generator's luck moves that night by
// a day either way.
TEST_F(PlayThrough, ALateWatererCanPayForEveryDaysWaterThroughTheFirstWeek) {
  staged_data::StagedLanguageSkin skin;
  struct Case {
    const char* name;
    bool picks_dew;
  };
  for (const Case& c : {Case{"leaves the dew drops", false}, Case{"picks everything that grows", true}}) {
    SCOPED_TRACE(c.name);
    platform::crt::srand(2024);
    PlayPace pace{20, 1.5f, 2};
    pace.waters_early_when_full = false;
    pace.picks_dew = c.picks_dew;
    pace.bouquets_a_day = 1;
    PlayTotals totals;
    {
      AutoPlayer player(totals, pace);
      // The eighth day tells what the seventh night had to pay for.
      while (player.game().day() < 8 && !HasFatalFailure()) player.play_day();
    }
    std::string diary;
    for (const std::string& line : totals.diary) diary += line + "\n";
    const auto buttercups = totals.done_on_night.find("q3_buttercups");
    std::cout << "late waterer who " << c.name << ": " << totals.poured << " waterings, " << totals.water_bought
              << " units bought, " << totals.bouquets << " bouquets, " << totals.withered
              << " withered of thirst, buttercups handed in on night "
              << (buttercups == totals.done_on_night.end() ? 0 : buttercups->second) << "\n"
              << diary;
    ASSERT_EQ(totals.ledger.size(), 8u) << diary;
    EXPECT_EQ(totals.withered_dry, 0) << diary;
    EXPECT_TRUE(totals.dead_ends.empty()) << diary;
    for (size_t d = 0; d + 1 < totals.ledger.size(); ++d) {
      const PlayDay& night = totals.ledger[d];
      const PlayDay& next = totals.ledger[d + 1];
      SCOPED_TRACE("night of day " + std::to_string(night.day));
      EXPECT_FALSE(night.ran_dry) << diary;
      EXPECT_GE(night.money_night, night.water_price * std::max(0, next.water_used() - night.water_night)) << diary;
    }
    EXPECT_FALSE(totals.ledger.back().ran_dry) << diary;
    ASSERT_NE(buttercups, totals.done_on_night.end()) << "the buttercups are not handed in in the first week\n" << diary;
    EXPECT_LE(buttercups->second, 6) << diary;
  }
}

}  // namespace

namespace {

class ShippedFarmApp : public Loom::LoomAppBase {
 public:
  ShippedFarmApp() {
    mWidth = 800;
    mHeight = 600;
  }
};

// The first farm of a new game over the shipped data, frame by frame on the seeded generator.
class ShippedFarm : public PlayThrough {
 protected:
  void SetUp() override {
    PlayThrough::SetUp();
    // The application object picks its renderer when it is made, with the skin; the game's
    // field is 800x600.
    if (direct3d_) {
      app_test::UseRealDirect3D();
      skin_ = std::make_unique<staged_data::StagedLanguageSkin>(std::make_unique<ShippedFarmApp>());
    } else {
      skin_ = std::make_unique<staged_data::StagedLanguageSkin>();
    }
    game_owner_ = std::make_unique<fh::Game>("adventure");
  }
  void TearDown() override {
    game_owner_.reset();
    skin_.reset();
    PlayThrough::TearDown();
  }
  fh::Game& game() { return *game_owner_; }
  // The first farm entered and its first day started, as the town's start button does.
  fh::Farm& first_day() {
    game().set_location("location_1");
    fh::Farm& farm = *game().enter_farm();
    farm.new_day();
    game().next_day();
    return farm;
  }
  // One frame of the game screen.
  static void step(fh::Farm& farm) {
    platform::clock::advance_ms(kPlayFrameMs);
    farm.update(static_cast<float>(kPlayFrameMs) / 1000.0f);
  }

  std::unique_ptr<staged_data::StagedLanguageSkin> skin_;
  std::unique_ptr<fh::Game> game_owner_;
  bool direct3d_ = false;
};

int stored_products(fh::Farm& farm) {
  const auto group = farm.inventory_manager().groups().find("product");
  return group == farm.inventory_manager().groups().end() ? 0 : group->second.total_count();
}

TEST_F(ShippedFarm, AGrownFlowerIsClickedIntoTheBoxAndABugsItemWithNoRoomNearIsLost) {
  fh::Farm& farm = first_day();

  // Frames until a plain flower stands full size on a node.
  Point2<int> at;
  boost::shared_ptr<fh::Product> grown;
  for (int frame = 0; frame < 1200 && !grown; ++frame) {
    step(farm);
    for (const auto& ridge : farm.ridges()) {
      const fh::Vegetation* plant = ridge->vegetation().get();
      if (!plant || grown) continue;
      const fh::ProductOnVegetation& products = plant->products();
      for (size_t i = 0; i < products.slots().size() && !grown; ++i) {
        const boost::shared_ptr<fh::Product>& product = products.slots()[i];
        if (!product || !product->bonuses().empty() || products.growth(product.get()) < 1.0f) continue;
        grown = product;
        at = Point2<int>(ridge->position()->x + plant->image_offset().x + products.nodes()[i]->offset.x,
                         ridge->position()->y + plant->image_offset().y + products.nodes()[i]->offset.y);
      }
    }
  }
  ASSERT_TRUE(grown) << "no flower within a minute of the first day";

  const float fill = farm.product_storage().box_fill(0);
  const int stored = stored_products(farm);
  farm.click(at);
  EXPECT_EQ(stored_products(farm), stored + 1);
  EXPECT_TRUE(farm.inventory_manager().find(*grown)) << grown->name() << " is in the farm's box";
  EXPECT_GT(farm.product_storage().box_fill(0), fill);

  // A beetle dies where every cell around is taken: its bead falls nowhere and is lost.
  game().enable_bug_item("amber_bead", 3);
  farm.way_map().occupy_rect(0, 0, 800, 600);
  farm.drop_bug_items({"amber_bead"}, {400, 300});
  EXPECT_TRUE(farm.dropped_items().empty());
  EXPECT_EQ(game().bug_items_left("amber_bead"), 3) << "a lost bead is not counted as found";
}

}  // namespace

namespace {

// The farm's picture, then the field's drawing list in its order, as the game screen draws them.
void draw_farm_frame(Loom::Image* destination, fh::Farm& farm) {
  Loom::Graphics g(destination);
  const std::shared_ptr<Loom::Image> background = quern::loom::skin().load_image("data/game/farms/location_1");
  ASSERT_TRUE(background);
  g.DrawImage(background.get(), 0, 0);
  for (const fh::Farm::DrawItem& item : farm.drawing_list()) item.draw(&g);
}

// What the game screen shows of the first farm 20 seconds into a new game, over the shipped art.
TEST_F(ShippedFarm, TheFirstFarmTwentySecondsIntoANewGame) {
  fh::Farm& farm = first_day();
  for (int frame = 0; frame < 400; ++frame) step(farm);
  Loom::MemoryImage frame;
  frame.Create(800, 600);
  frame.Clear();
  draw_farm_frame(&frame, farm);
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_GAME_DATA_GOLDENS, "farm_location_1_after_20s",
                                          test_support::pixels_of(frame), false));
}

// The same farm through the Direct3D stand-in, the game's own path to the window: the products
// on the plants turn about their node points, a popping one scaled as well.
class ShippedFarmOnScreen : public ShippedFarm {
 protected:
  ShippedFarmOnScreen() { direct3d_ = true; }
  void TearDown() override {
    ShippedFarm::TearDown();
    if (window_) DestroyWindow(window_);
  }
  Loom::D3dScreenImage* open_screen() {
    auto* d3d = dynamic_cast<Loom::D3DInterface*>(skin_->app->GetD3DInterface());
    if (!d3d) return nullptr;
    window_ = test_support::make_plain_window(u"ShippedFarmScreen", u"farm", 0, 0, 800, 600);
    if (!window_ || !d3d->OpenDevice(window_, true)) return nullptr;
    return d3d->GetScreen();
  }
  platform::testing::d3d::Pixels screen_pixels() {
    platform::testing::d3d::Pixels pixels;
    auto* d3d = dynamic_cast<Loom::D3DInterface*>(skin_->app->GetD3DInterface());
    if (d3d && d3d->GetDevice()) platform::testing::d3d::back_buffer(d3d->GetDevice()->d3d_device(), &pixels);
    for (uint32_t& p : pixels.argb) p |= 0xFF000000u;
    return pixels;
  }

  HWND window_ = nullptr;
};

// Squares about the node points of the products on the plants, wide enough for a product turned
// or scaled about its node.
std::vector<Loom::Rect> product_squares(fh::Farm& farm) {
  std::vector<Loom::Rect> squares;
  for (const auto& ridge : farm.ridges()) {
    const fh::Vegetation* plant = ridge->vegetation().get();
    if (!plant) continue;
    const fh::ProductOnVegetation& products = plant->products();
    for (size_t i = 0; i < products.slots().size(); ++i) {
      const boost::shared_ptr<fh::Product>& product = products.slots()[i];
      if (!product) continue;
      const std::shared_ptr<Loom::Image> picture = product->image(product->name());
      const Point2<int>& off = product->node_data(product->name()).offset;
      const int reach = std::abs(off.x) + std::abs(off.y) + picture->GetWidth() + picture->GetHeight();
      const int x = ridge->position()->x + plant->image_offset().x + products.nodes()[i]->offset.x;
      const int y = ridge->position()->y + plant->image_offset().y + products.nodes()[i]->offset.y;
      squares.emplace_back(x - reach, y - reach, 2 * reach, 2 * reach);
    }
  }
  return squares;
}

// Pixels of the two frames whose channels differ by more than `tolerance`, counted outside the
// squares and inside them.
std::pair<int, int> pixels_apart(const platform::testing::d3d::Pixels& a, const platform::testing::d3d::Pixels& b,
                                 int tolerance, const std::vector<Loom::Rect>& squares) {
  std::pair<int, int> apart{0, 0};
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const uint32_t p = a.at(x, y), q = b.at(x, y);
      int most = 0;
      for (int shift = 0; shift < 24; shift += 8)
        most = std::max(most, std::abs(int(p >> shift & 0xFF) - int(q >> shift & 0xFF)));
      if (most <= tolerance) continue;
      const bool inside = std::any_of(squares.begin(), squares.end(), [&](const Loom::Rect& r) {
        return x >= r.mX && x < r.mX + r.mWidth && y >= r.mY && y < r.mY + r.mHeight;
      });
      ++(inside ? apart.second : apart.first);
    }
  }
  return apart;
}

// At 20 s three flowers stand on two plants at their nodes' angles; at 24.8 s a fourth pops up.
// Away from the products the screen shows what the memory frame shows, but for the opaque
// pictures' 16-bit textures (a step of 8) and the software blend's rounding (1).
TEST_F(ShippedFarmOnScreen, TheFirstFarmTwentySecondsIntoANewGame) {
  fh::Farm& farm = first_day();
  Loom::D3dScreenImage* screen = open_screen();
  ASSERT_NE(screen, nullptr);
  const struct {
    int frames;
    const char* golden;
  } stops[] = {{400, "farm_location_1_after_20s_on_screen"}, {496, "farm_location_1_after_24s8_on_screen"}};
  int played = 0;
  for (const auto& stop : stops) {
    SCOPED_TRACE(stop.golden);
    for (; played < stop.frames; ++played) step(farm);
    draw_farm_frame(screen, farm);
    const platform::testing::d3d::Pixels shown = screen_pixels();
    EXPECT_TRUE(d3d9_golden::matches_golden(FH_GAME_DATA_GOLDENS, stop.golden, shown, false));

    Loom::MemoryImage memory;
    memory.Create(800, 600);
    memory.Clear();
    draw_farm_frame(&memory, farm);
    platform::testing::d3d::Pixels kept = test_support::pixels_of(memory);
    for (uint32_t& p : kept.argb) p |= 0xFF000000u;
    const std::pair<int, int> apart = pixels_apart(shown, kept, 9, product_squares(farm));
    EXPECT_EQ(apart.first, 0) << "pixels apart away from the products";
    EXPECT_GT(apart.second, 100) << "the products on the screen are turned, in memory upright";
  }
}

}  // namespace
