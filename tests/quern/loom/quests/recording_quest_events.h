/*
 * Takes the place of the game behind both event interfaces and turns each call into a log line of
 * a word and a name. Tests compare the log and choose the answers to conditions through
 * true_conditions.
 */
#pragma once
// Quest and dialog events written down as lines, in the order they arrive.
#include <set>
#include <string>
#include <vector>

#include "src/quern/loom/quests/quest.h"

namespace quests_test {

using namespace quern::loom::quests;

class RecordingQuestEvents : public QuestsEvents, public QuestDialogEvents {
 public:
  void on_quest_enabled(Quest* quest) override { log.push_back("quest " + quest->name()); }
  void on_sub_quest_enabled(SubQuest* sub) override { log.push_back("enable " + sub->name()); }
  void on_sub_quest_disabled(SubQuest* sub) override { log.push_back("disable " + sub->name()); }
  void do_action(const Action& action) override { log.push_back("action " + action.name); }
  bool check_condition(const Action& condition) override {
    log.push_back("check " + condition.name);
    // The question is logged whatever the answer, and a condition is false unless its name was put
    // into the set.
    return true_conditions.count(condition.name) != 0;
  }
  void show_phrase(QuestDialogPhrase* phrase) override { log.push_back("phrase " + phrase->talker); }
  void show_question(QuestDialogQuestion* question) override { log.push_back("question " + question->talker()); }

  std::vector<std::string> log;
  std::set<std::string> true_conditions;
};

}  // namespace quests_test
