/*
 * Creates the game layer's process-wide objects on first use and hands them out through plain
 * functions. Each lives in a function-local static, so it is built once, however often and from
 * wherever it is asked for, and does not depend on the order in which source files are
 * initialized. register_game_layer only calls these accessors early, so that the registrations
 * exist before anything looks them up.
 */
#include "game/progress/registrations.h"

#include "game/progress/config_values.h"
#include "game/farm/drop_bug_item_controller.h"
#include "game/farm/drop_product_controller.h"
#include "game/farm/gather_product_effect_controller.h"
#include "game/farm/product.h"
#include "game/farm/product_storage_item.h"
#include "game/farm/quest_item.h"
#include "game/farm/upgrade_farm_item.h"
#include "game/farm/vegetation.h"
#include "game/farm/water.h"
#include "game/farm/water_storage_item.h"
#include "game/farm/weapon.h"
#include "game/farm/well_item.h"
#include "game/progress/game_holder.h"
#include "game/progress/product_bouquet_item.h"
#include "q/io/factory.h"
#include "q/log.h"

namespace quern::fern_hollow {

namespace registrations_detail {

// One row per savable class, in the order the game has always registered them; the names bind
// saved games.
struct SavableGameClasses {
  // Members are constructed in the order they are declared, so moving a row changes the order of
  // registration. The text is independent of the C++ type beside it: a renamed class must keep its
  // old text, or saved games that carry it no longer match.
  Factory<Vegetation, 2> vegetation{"class quern::fern_hollow::Vegetation"};
  Factory<Product, 2> product{"class quern::fern_hollow::Product"};
  Factory<Weapon, 2> weapon{"class quern::fern_hollow::Weapon"};
  Factory<Water, 2> water{"class quern::fern_hollow::Water"};
  Factory<WellItem, 2> well_item{"class quern::fern_hollow::WellItem"};
  Factory<UpgradeFarmItem, 2> upgrade_farm_item{"class quern::fern_hollow::UpgradeFarmItem"};
  Factory<WaterStorageItem, 2> water_storage_item{"class quern::fern_hollow::WaterStorageItem"};
  Factory<ProductStorageItem, 2> product_storage_item{"class quern::fern_hollow::ProductStorageItem"};
  Factory<QuestItem, 2> quest_item{"class quern::fern_hollow::QuestItem"};
  Factory<DropProductController, 2> drop_product_controller{"class quern::fern_hollow::DropProductController"};
  Factory<DropBugItemController, 2> drop_bug_item_controller{"class quern::fern_hollow::DropBugItemController"};
  Factory<ProductBouquetItem, 2> product_bouquet_item{"class quern::fern_hollow::ProductBouquetItem"};
  Factory<GameHolder, 2> game_holder{"class quern::fern_hollow::GameHolder"};
  Factory<GatherProductEffectController, 2> gather_product_effect_controller{
      "class quern::fern_hollow::GatherProductEffectController"};
};

}  // namespace registrations_detail

void register_savable_game_classes() { static const registrations_detail::SavableGameClasses classes; }

const GameConfigValues& game_config_values() {
  // Never destroyed: the registries keep pointers to the values until the program ends.
  static const GameConfigValues* values = new GameConfigValues;
  return *values;
}

// Read from the configuration value on each call rather than kept, so a later change of the value
// counts at once.
bool cheats_enabled() { return game_config_values().cheats_enabled.value(); }

quern::LogChannel& main_log() {
  // Allocated and never deleted, so destructors that run at program exit can still log through it.
  static quern::LogChannel* channel = new quern::LogChannel("FernHollow.Main", 4, 0);
  return *channel;
}

void register_game_layer() {
  // The results are dropped on purpose: the first call to each accessor does the work, and later
  // calls find the objects already made.
  game_config_values();
  register_savable_game_classes();
  main_log();
}

}  // namespace quern::fern_hollow
