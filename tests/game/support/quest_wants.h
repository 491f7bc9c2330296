#pragma once
// What the open questions of a town's quest holders ask the player to hold, for the automatic
// players: each item with the largest count any answer wants, and apart from them the money an
// answer wants held.
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "game/progress/quest_manager.h"
#include "src/quern/loom/quests/quest_dialog.h"

namespace test_support {

struct QuestWants {
  std::map<std::string, int> items;
  int money = 0;
};

inline QuestWants quest_wants(quern::fern_hollow::QuestManager& quests) {
  namespace qq = quern::loom::quests;
  QuestWants wants;
  std::function<void(const qq::QuestDialog*)> scan = [&](const qq::QuestDialog* dialog) {
    for (int i = 0; dialog && i < dialog->size(); ++i)
      if (const qq::QuestDialogQuestion* question = dialog->question(i))
        for (int a = 0; a < question->answer_count(); ++a) {
          for (const qq::Action& condition : question->answer(a)->active_if()) {
            std::string name;
            int count = 0;
            if (condition.name != "have_items" || !condition.string_attribute("name", name) ||
                !condition.int_attribute("count", count))
              continue;
            if (name == "money")
              wants.money = std::max(wants.money, count);
            else
              wants.items[name] = std::max(wants.items[name], count);
          }
          scan(question->answer(a)->dialog().get());
        }
  };
  for (const std::string& holder : quests.holders_with_quests()) {
    quern::fern_hollow::QuestManager::SubQuestSet offered;
    if (!quests.available_quests(holder, offered)) continue;
    for (qq::SubQuest* sub_quest : offered) scan(sub_quest->dialog().get());
  }
  return wants;
}

}  // namespace test_support
