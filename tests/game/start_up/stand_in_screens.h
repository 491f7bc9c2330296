#pragma once
// What a tour puts in place of the map to open one screen straight away: a screen showing only a
// picture of the game (a farm, a town) under the popup it looks at, and the mayor's welcome quest
// done, as a new player has it before the first farm opens.
#include <string>

#include "game/progress/game.h"
#include "game/progress/quest_manager.h"
#include "game/progress/town.h"
#include "src/quern/loom/gui/basic_screen.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/skin.h"

namespace game_main_test {

// The picture, a path of the game's data; empty for a bare screen.
class PictureScreen : public quern::loom::BasicScreen {
 public:
  explicit PictureScreen(const std::string& picture = std::string())
      : BasicScreen("", new quern::loom::ScreenControl("", this)) {
    if (!picture.empty()) control()->set_background_image(quern::loom::skin().load_image(picture, true));
  }
};

// The game stays in the town it entered; its quests are the ones that come after the welcome.
inline quern::fern_hollow::QuestManager& finish_the_welcome_quest(quern::fern_hollow::Game& game) {
  quern::fern_hollow::QuestManager& quests = game.enter_town()->quest_manager();
  quests.update_quests();
  quern::fern_hollow::QuestManager::SubQuestSet welcome;
  quests.available_quests("mayor", welcome);
  for (quern::fern_hollow::QuestManager::SubQuest* sub_quest : welcome) sub_quest->do_actions(quests);
  return quests;
}

}  // namespace game_main_test
