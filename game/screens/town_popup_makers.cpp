/*
 * Holds one maker of each kind, created on the first call and shared by all callers, so what one
 * installs is what another finds.
 */
#include "game/screens/town_popup_makers.h"

namespace quern::fern_hollow {

FarmShopScreenMaker& farm_shop_screen_maker() {
  static FarmShopScreenMaker maker;
  return maker;
}

QuestDialogScreenMaker& quest_dialog_screen_maker() {
  static QuestDialogScreenMaker maker;
  return maker;
}

SelectQuestScreenMaker& select_quest_screen_maker() {
  static SelectQuestScreenMaker maker;
  return maker;
}

QuestInfoScreenMaker& quest_info_screen_maker() {
  static QuestInfoScreenMaker maker;
  return maker;
}

}  // namespace quern::fern_hollow
