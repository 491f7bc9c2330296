#pragma once
// How the automatic players talk in a town, without the screens: every holder with something to
// say is talked to until a round changes nothing, and a question takes the first answer on offer
// (in the shipped quests the one that completes the task), then that answer's own dialog.
#include <set>
#include <string>

#include "game/progress/quest_manager.h"
#include "src/quern/loom/quests/quest_dialog.h"

namespace test_support {

// The first question's first answer on offer, its actions, then its own dialog, as deep as the
// file nests them (a damaged file may nest without end): true when an answer had actions.
inline bool answer_quest_dialog(const quern::loom::quests::QuestDialog* dialog,
                                quern::fern_hollow::QuestManager& quests, int depth = 0) {
  namespace qq = quern::loom::quests;
  if (!dialog || depth > 32) return false;
  for (int i = 0; i < dialog->size(); ++i) {
    const qq::QuestDialogQuestion* question = dialog->question(i);
    if (!question) continue;
    for (int a = 0; a < question->answer_count(); ++a) {
      const qq::QuestDialogAnswer& answer = *question->answer(a);
      if (!answer.is_active(quests)) continue;
      answer.do_actions(quests);
      const bool acted = !answer.actions().empty();
      return answer_quest_dialog(answer.dialog().get(), quests, depth + 1) || acted;
    }
    return false;
  }
  return false;
}

// Up to `rounds` rounds over the holders, each sub-quest on offer told through and its own
// actions run; returns the number of sub-quests told.
inline int talk_until_quiet(quern::fern_hollow::QuestManager& quests, int rounds) {
  int talks = 0;
  for (int round = 0; round < rounds; ++round) {
    quests.update_quests();
    bool acted = false;
    // A copy: the actions change the manager's own set.
    const std::set<std::string> holders = quests.holders_with_quests();
    for (const std::string& holder : holders) {
      quern::fern_hollow::QuestManager::SubQuestSet offered;
      if (!quests.available_quests(holder, offered)) continue;
      for (quern::loom::quests::SubQuest* sub_quest : offered) {
        ++talks;
        acted |= answer_quest_dialog(sub_quest->dialog().get(), quests);
        acted |= !sub_quest->actions().empty();
        sub_quest->do_actions(quests);
      }
    }
    if (!acted) break;
  }
  return talks;
}

}  // namespace test_support
