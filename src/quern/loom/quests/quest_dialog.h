#pragma once
// The dialog of a sub-quest: phrases and questions in order, answers with their conditions,
// actions and nested dialogs.
#include <boost/shared_ptr.hpp>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "src/quern/loom/quests/action.h"
#include "src/quern/loom/quests/quest_events.h"

namespace quern::loom::quests {

class SubQuest;
class QuestDialog;
class QuestDialogQuestion;

struct QuestDialogPhrase {
  std::string talker;
  std::wstring text;
};

class QuestDialogAnswer {
 public:
  explicit QuestDialogAnswer(QuestDialogQuestion* question, const std::wstring& text = std::wstring())
      : question_(question), text_(text) {}

  // True when every "active_if" condition holds; the engine's own condition comes first.
  bool is_active(QuestsEvents& events) const;
  // Each action once, in order: the engine's own ones by the question's sub-quest, the rest
  // to the events.
  void do_actions(QuestsEvents& events) const;

  QuestDialogQuestion* question() const { return question_; }
  const std::wstring& text() const { return text_; }
  void set_text(const std::wstring& text) { text_ = text; }
  const boost::shared_ptr<QuestDialog>& dialog() const { return dialog_; }
  void set_dialog(const boost::shared_ptr<QuestDialog>& dialog) { dialog_ = dialog; }
  void add_action(const Action& action) { actions_.push_back(action); }
  void add_active_if(const Action& condition) { active_if_.push_back(condition); }
  const std::list<Action>& actions() const { return actions_; }
  const std::list<Action>& active_if() const { return active_if_; }

 private:
  QuestDialogQuestion* question_;
  std::wstring text_;
  boost::shared_ptr<QuestDialog> dialog_;
  std::list<Action> actions_;
  std::list<Action> active_if_;
};

class QuestDialogQuestion {
 public:
  QuestDialogQuestion(SubQuest* sub_quest, const std::string& talker, const std::wstring& text)
      : sub_quest_(sub_quest), talker_(talker), text_(text) {}

  SubQuest* sub_quest() const { return sub_quest_; }
  const std::string& talker() const { return talker_; }
  const std::wstring& text() const { return text_; }
  void set_text(const std::wstring& text) { text_ = text; }
  int answer_count() const { return static_cast<int>(answers_.size()); }
  // Throws std::out_of_range outside the answers.
  const boost::shared_ptr<QuestDialogAnswer>& answer(int index) const;
  void add_answer(const boost::shared_ptr<QuestDialogAnswer>& answer) { answers_.push_back(answer); }

 private:
  SubQuest* sub_quest_;
  std::string talker_;
  std::wstring text_;
  std::vector<boost::shared_ptr<QuestDialogAnswer>> answers_;
};

class QuestDialog {
 public:
  using Entry = std::pair<boost::shared_ptr<QuestDialogPhrase>, boost::shared_ptr<QuestDialogQuestion>>;

  int size() const { return static_cast<int>(entries_.size()); }
  // Null when that half of the entry is empty; std::out_of_range outside the entries.
  QuestDialogPhrase* phrase(int index) const;
  QuestDialogQuestion* question(int index) const;
  void add_phrase(const QuestDialogPhrase& phrase);
  void add_question(const boost::shared_ptr<QuestDialogQuestion>& question);
  void add_entry(const Entry& entry) { entries_.push_back(entry); }
  // The phrase of the entry, else its question; nothing past the end.
  void show_entry(QuestDialogEvents& events, int index) const;

 private:
  const Entry& entry_at_(int index) const;

  std::vector<Entry> entries_;
};

}  // namespace quern::loom::quests
