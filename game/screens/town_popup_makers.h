#pragma once
// The screens a town opens over itself, made by the code that builds each of them: the farm
// shop, the quest dialog, the choice among several quests of one holder and the quest info.
// Until a maker is installed the town opens nothing in its place.
#include <functional>

#include <boost/shared_ptr.hpp>

#include "game/progress/quest_manager.h"
#include "game/screens/maker.h"
#include "src/quern/loom/gui/screen.h"

namespace quern::fern_hollow {

class App;
class GameSession;

// The farm shop over the town, and whether the player left it through its own way back.
struct FarmShopScreen {
  boost::shared_ptr<quern::screens::Screen> screen;
  std::function<bool()> returned_to_town;
};

// The choice among a holder's sub-quests, and the one the player chose (null for none).
struct SelectQuestScreen {
  boost::shared_ptr<quern::screens::Screen> screen;
  std::function<QuestManager::SubQuest*()> selected_sub_quest;
};

// The shop of the current location; on_day_requested is its start-of-day action.
using FarmShopScreenMaker = Maker<FarmShopScreen(GameSession&, std::function<void()> on_day_requested)>;
using QuestDialogScreenMaker =
    Maker<boost::shared_ptr<quern::screens::Screen>(App*, QuestManager::SubQuest*, QuestManager&)>;
using SelectQuestScreenMaker = Maker<SelectQuestScreen(App*, const QuestManager::SubQuestSet&)>;
using QuestInfoScreenMaker = Maker<boost::shared_ptr<quern::screens::Screen>(App*, QuestManager&)>;

FarmShopScreenMaker& farm_shop_screen_maker();
QuestDialogScreenMaker& quest_dialog_screen_maker();
SelectQuestScreenMaker& select_quest_screen_maker();
QuestInfoScreenMaker& quest_info_screen_maker();

}  // namespace quern::fern_hollow
