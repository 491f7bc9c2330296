#include "game/progress/registrations.h"

#include "game/farm/drop_bug_item_controller.h"
#include "game/farm/drop_product_controller.h"
#include "game/farm/gather_product_effect_controller.h"
#include "game/farm/product.h"
#include "game/farm/product_storage_item.h"
#include "game/farm/quest_item.h"
#include "game/farm/upgrade_farm_item.h"
#include "game/farm/water.h"
#include "game/farm/water_storage_item.h"
#include "game/farm/weapon.h"
#include "game/farm/well_item.h"
#include "game/progress/game_holder.h"
#include "q/io/factory.h"
#include "src/quern/loom/config_value.h"

namespace quern::fern_hollow {

namespace registrations_detail {

// One row per savable class, in the order the game has always registered them; the names bind
// saved games.
struct SavableGameClasses {
  Factory<Product, 2> product{"class quern::fern_hollow::Product"};
  Factory<Weapon, 2> weapon{"class quern::fern_hollow::Weapon"};
  Factory<Water, 2> water{"class quern::fern_hollow::Water"};
  Factory<WellItem, 2> well_item{"class quern::fern_hollow::WellItem"};
  Factory<UpgradeFarmItem, 2> upgrade_farm_item{"class quern::fern_hollow::UpgradeFarmItem"};
  Factory<WaterStorageItem, 2> water_storage_item{"class quern::fern_hollow::WaterStorageItem"};
  Factory<ProductStorageItem, 2> product_storage_item{"class quern::fern_hollow::ProductStorageItem"};
  Factory<QuestItem, 2> quest_item{"class quern::fern_hollow::QuestItem"};
  Factory<GameHolder, 2> game_holder{"class quern::fern_hollow::GameHolder"};
  Factory<DropProductController, 2> drop_product_controller{"class quern::fern_hollow::DropProductController"};
  Factory<DropBugItemController, 2> drop_bug_item_controller{"class quern::fern_hollow::DropBugItemController"};
  Factory<GatherProductEffectController, 2> gather_product_effect_controller{
      "class quern::fern_hollow::GatherProductEffectController"};
};

quern::loom::ConfigValueReadOnly<bool> config_cheats_enabled("debug/@cheats_enabled", false);

}  // namespace registrations_detail

void register_savable_game_classes() { static const registrations_detail::SavableGameClasses classes; }

bool cheats_enabled() { return registrations_detail::config_cheats_enabled.value(); }

}  // namespace quern::fern_hollow
