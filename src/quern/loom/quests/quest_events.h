#pragma once
// What the quest engine hands to the game: its own conditions and actions, enabling and
// disabling of sub-quests, and showing dialog entries.
namespace quern::loom::quests {

struct Action;
class Quest;
class SubQuest;
struct QuestDialogPhrase;
class QuestDialogQuestion;

class QuestsEvents {
 public:
  virtual ~QuestsEvents() = default;
  virtual void on_quest_enabled(Quest* /*quest*/) {}
  virtual void on_sub_quest_enabled(SubQuest* /*sub_quest*/) {}
  virtual void on_sub_quest_disabled(SubQuest* /*sub_quest*/) {}
  virtual void do_action(const Action& /*action*/) {}
  virtual bool check_condition(const Action& /*condition*/) { return false; }
};

class QuestDialogEvents {
 public:
  virtual ~QuestDialogEvents() = default;
  virtual void show_phrase(QuestDialogPhrase* /*phrase*/) {}
  virtual void show_question(QuestDialogQuestion* /*question*/) {}
};

}  // namespace quern::loom::quests
