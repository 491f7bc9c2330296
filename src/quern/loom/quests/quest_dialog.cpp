/*
 * Runs the dialogs of sub-quests. Answers test their conditions and do their actions through the
 * sub-quest of their question, with the events as fallback for what the engine does not handle. A
 * dialog is a list of entries, each added as a phrase or a question, and show_entry hands one of
 * them to the dialog events.
 */
#include "src/quern/loom/quests/quest_dialog.h"

#include <stdexcept>

#include "src/quern/loom/quests/quest.h"

namespace quern::loom::quests {

bool QuestDialogAnswer::is_active(QuestsEvents& events) const {
  // Either link may be null; without a quest, all conditions go to the events, "quest_status"
  // included.
  SubQuest* sub_quest = question_ ? question_->sub_quest() : nullptr;
  Quest* quest = sub_quest ? sub_quest->quest() : nullptr;
  for (const Action& condition : active_if_) {
    bool result = false;
    if (!(quest && quest->check_quest_status(condition, result))) result = events.check_condition(condition);
    // The first failing condition ends the check, so later ones are not asked. An answer without
    // conditions is active.
    if (!result) return false;
  }
  return true;
}

void QuestDialogAnswer::do_actions(QuestsEvents& events) const {
  SubQuest* sub_quest = question_ ? question_->sub_quest() : nullptr;
  for (const Action& action : actions_) {
    if (sub_quest && sub_quest->apply_builtin_action(events, action)) continue;
    events.do_action(action);
  }
}

const boost::shared_ptr<QuestDialogAnswer>& QuestDialogQuestion::answer(int index) const {
  // The returned reference points into the vector, so add_answer may invalidate it.
  if (index < 0 || static_cast<size_t>(index) >= answers_.size()) throw std::out_of_range("invalid vector<T> subscript");
  return answers_[static_cast<size_t>(index)];
}

const QuestDialog::Entry& QuestDialog::entry_at_(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) throw std::out_of_range("invalid vector<T> subscript");
  return entries_[static_cast<size_t>(index)];
}

QuestDialogPhrase* QuestDialog::phrase(int index) const { return entry_at_(index).first.get(); }

QuestDialogQuestion* QuestDialog::question(int index) const { return entry_at_(index).second.get(); }

void QuestDialog::add_phrase(const QuestDialogPhrase& phrase) {
  // The entry owns a copy, so the caller's phrase need not outlive the call.
  entries_.emplace_back(boost::shared_ptr<QuestDialogPhrase>(new QuestDialogPhrase(phrase)),
                        boost::shared_ptr<QuestDialogQuestion>());
}

void QuestDialog::add_question(const boost::shared_ptr<QuestDialogQuestion>& question) {
  entries_.emplace_back(boost::shared_ptr<QuestDialogPhrase>(), question);
}

void QuestDialog::show_entry(QuestDialogEvents& events, int index) const {
  // Unlike phrase() and question(), an index outside the entries is ignored here instead of
  // throwing.
  if (index < 0 || index >= size()) return;
  const Entry& entry = entries_[static_cast<size_t>(index)];
  if (entry.first) {
    events.show_phrase(entry.first.get());
  } else if (entry.second) {
    events.show_question(entry.second.get());
  }
}

}  // namespace quern::loom::quests
