#pragma once
// The game layer's process-wide registrations, all in one table: the configuration values it
// reads (config_values.h), the object-stream factories of its savable classes under the class
// names saved games carry, its main log channel, and the texts and colours several of its files
// share. Each is made on its first use and kept for the process.
#include "framework/media/color.h"
#include "src/quern/loom/property_managers.h"

namespace quern {
class LogChannel;
}

namespace quern::fern_hollow {

// Every registration of the table; the application calls it before the configuration files are
// read, so their defaults are added. Later calls do nothing.
void register_game_layer();
// The fourteen factories alone (the games and the tests that read streams need only these).
void register_savable_game_classes();

// "FernHollow.Main": information records, verbosity 0.
quern::LogChannel& main_log();

// Texts several files of the game layer share.
inline constexpr const char* kCommonPropertyManager = quern::loom::kCommonPropertyManagerId;
inline constexpr const char* kLangPropertyManager = quern::loom::kLangPropertyManagerId;
inline constexpr char kAdventureMode[] = "adventure";
// Bug type and picture folder of the helper.
inline constexpr char kHelperType[] = "helper";
inline constexpr char kQuestDialogSkin[] = "root/quest_dialog";
inline constexpr char kBuyShopItemSkin[] = "root/buy_shop_item_screen/";

// The hint layer's colours.
// A harvested product and a plant's new hunger countdown.
inline const Loom::Color kHintWhite(255, 255, 255, 255);
// No room in the product storage; a quest item picked up while the quest still needs more.
inline const Loom::Color kHintRed(255, 55, 59, 255);
// No water.
inline const Loom::Color kHintViolet(155, 55, 255, 255);
// The last quest item a quest needed.
inline const Loom::Color kHintGreen(55, 255, 59, 255);

}  // namespace quern::fern_hollow
