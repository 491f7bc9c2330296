/*
 * Drives the progress of quests. QuestMap::update offers each quest the chance to enable itself,
 * which it does once, announcing itself and then its pending sub-quests through QuestsEvents.
 * Actions of a sub-quest change the quest's status and detail or announce other sub-quests, and
 * names the engine does not know go to the events. Those actions only announce enabling and
 * disabling; the quest's lists of enabled and pending names change through its own add and remove
 * methods. Status 0 means open and 1 means done.
 */
#include "src/quern/loom/quests/quest.h"

#include <atomic>

#include "q/log.h"
#include "q/text.h"

namespace quern::loom::quests {

namespace quest_rules {
const char kOpenAllLocations[] = "open_all_locations";
}  // namespace quest_rules

SubQuest::SubQuest(Quest* quest, const std::string& name) : quest_(quest), name_(name) {
  // Shared by the whole process and atomic, so sub-quests made on different threads still get
  // distinct numbers, starting at 1.
  static std::atomic<uint64_t> made{0};
  sequence_ = ++made;
}

bool SubQuest::apply_builtin_action(QuestsEvents& events, const Action& action) {
  const std::string& kind = action.name;
  // Unknown names are turned away before anything else, because false tells the caller to pass the
  // action to the events.
  if (kind != "enable_sub_quest" && kind != "disable_sub_quest" && kind != "next_sub_quest" &&
      kind != "open_next_sub_quest" && kind != "set_detail" && kind != "set_quest_status") {
    return false;
  }
  if (!quest_) return true;
  // A sub-quest its quest does not hold (the readers never make one) is never announced.
  SubQuest* own = quest_->find_sub_quest(name_);
  std::string value;
  if (kind == "enable_sub_quest") {
    if (action.string_attribute("name", value)) {
      if (SubQuest* target = quest_->find_sub_quest(value)) events.on_sub_quest_enabled(target);
    }
  } else if (kind == "disable_sub_quest") {
    if (action.string_attribute("name", value)) {
      // An empty name means this sub-quest itself. Only this action reads it so.
      if (value.empty()) value = name_;
      if (SubQuest* target = quest_->find_sub_quest(value)) events.on_sub_quest_disabled(target);
    }
  } else if (kind == "next_sub_quest" || kind == "open_next_sub_quest") {
    if (action.string_attribute("name", value)) {
      if (SubQuest* target = quest_->find_sub_quest(value)) {
        events.on_sub_quest_enabled(target);
        // Set after the announcement, so the handler still sees the previous started().
        if (kind == "open_next_sub_quest") target->started_ = true;
      }
      // Runs even when no sub-quest has the given name: the current one ends either way. Only a
      // missing "name" attribute prevents it.
      if (own) events.on_sub_quest_disabled(own);
    }
  } else if (kind == "set_detail") {
    if (action.string_attribute("text", value)) quest_->set_detail(to_wstring(value));
  } else {
    if (action.string_attribute("status", value)) {
      // "done" also closes the sub-quest that ran the action, while "none" only reopens the quest.
      // Other texts change nothing.
      if (value == "done") {
        quest_->set_status(1);
        if (own) events.on_sub_quest_disabled(own);
      } else if (value == "none") {
        quest_->set_status(0);
      }
    }
  }
  return true;
}

void SubQuest::do_actions(QuestsEvents& events) {
  for (const Action& action : actions_) {
    if (!apply_builtin_action(events, action)) events.do_action(action);
  }
}

bool SubQuest::texts_present() const {
  const QuestDialog* dialog = dialog_.get();
  // Only entry 0 is examined. This test also keeps phrase(0) and question(0) from throwing on an
  // empty dialog.
  if (!dialog || dialog->size() == 0) return true;
  if (const QuestDialogPhrase* phrase = dialog->phrase(0)) {
    if (phrase->text.empty()) return false;
  }
  if (const QuestDialogQuestion* question = dialog->question(0)) {
    if (question->text().empty()) return false;
    // A question nobody can answer would leave the dialog without a way out.
    if (question->answer_count() == 0) {
      log_warning << ((quest_ ? quest_->name() : std::string()) + "/" + name_ + ": the first question has no answers");
      return false;
    }
    if (question->answer(0)->text().empty()) return false;
  }
  return true;
}

SubQuest* Quest::find_sub_quest(const std::string& name) const {
  const auto it = sub_quests_.find(name);
  return it == sub_quests_.end() ? nullptr : it->second.get();
}

// The return value says whether the condition was the engine's own, and `result` whether it holds.
// Callers start `result` at false, so an unknown quest or a missing attribute counts as not
// holding.
bool Quest::check_quest_status(const Action& condition, bool& result) const {
  if (condition.name != "quest_status") return false;
  std::string quest_name;
  std::string status;
  if (!condition.string_attribute("name", quest_name) || !condition.string_attribute("status", status)) return true;
  const Quest* quest = owner_ ? owner_->find(quest_name) : nullptr;
  if (!quest) return true;
  if (status == "done") {
    result = quest->status_ == 1;
  } else if (status == "none") {
    result = quest->status_ == 0;
  } else {
    result = false;
  }
  return true;
}

void Quest::add_enabled_sub_quest(const std::string& name) {
  // Removing first keeps a name from being listed twice and moves it to the end: adding "a" to "a,
  // b" gives "b, a".
  remove_enabled_sub_quest(name);
  enabled_sub_quests_.push_back(name);
  pending_sub_quests_.push_back(name);
}

void Quest::remove_enabled_sub_quest(const std::string& name) {
  enabled_sub_quests_.remove(name);
  pending_sub_quests_.remove(name);
}

void Quest::take_state(const Quest& old) {
  // The comparison includes order, so "a, b" and "b, a" differ, and this quest then keeps its own
  // pending names.
  if (&old != this && enabled_sub_quests_ == old.enabled_sub_quests_) pending_sub_quests_ = old.pending_sub_quests_;
  status_ = old.status_;
  enabled_ = old.enabled_;
}

bool Quest::texts_present_() const {
  for (const auto& named : sub_quests_)
    if (!named.second->texts_present()) return false;
  return true;
}

void Quest::update(QuestsEvents& events) {
  // Makes enabling happen once; take_state carries the flag over to a replacement quest.
  if (enabled_) return;
  if (!texts_present_()) return;
  for (const Action& condition : enable_conditions_) {
    bool result = false;
    // The events are asked only about conditions that check_quest_status does not handle.
    if (!check_quest_status(condition, result)) result = events.check_condition(condition);
    if (!result) return;
  }
  events.on_quest_enabled(this);
  for (const std::string& name : pending_sub_quests_) {
    // A pending name without a sub-quest is skipped and dropped by the clear below.
    if (SubQuest* sub_quest = find_sub_quest(name)) events.on_sub_quest_enabled(sub_quest);
  }
  pending_sub_quests_.clear();
  // Set last, so handlers called above still see enabled() as false.
  enabled_ = true;
}

Quest* QuestMap::find(const std::string& name) const {
  // The base class must be named here, since a plain find would call this method again.
  const auto it = std::map<std::string, boost::shared_ptr<Quest>>::find(name);
  return it == end() ? nullptr : it->second.get();
}

void QuestMap::update(QuestsEvents& events) {
  for (auto& named : *this) {
    if (named.second) named.second->update(events);
  }
}

bool QuestMap::all_done() const {
  for (const auto& named : *this) {
    const Quest* quest = named.second.get();
    if (!quest || quest->name() == quest_rules::kOpenAllLocations) continue;
    // A quest holds the answer back only while its status is 0 and it lists enabled sub-quests. An
    // empty map counts as done.
    if (quest->status() == 0 && !quest->enabled_sub_quests().empty()) return false;
  }
  return true;
}

}  // namespace quern::loom::quests
