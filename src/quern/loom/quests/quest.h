#pragma once
// Quests of one town: a quest's enable conditions and sub-quests, the sub-quests' dialogs and
// actions, and the engine's own conditions and actions.
#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "src/quern/loom/quests/action.h"
#include "src/quern/loom/quests/quest_dialog.h"
#include "src/quern/loom/quests/quest_events.h"

namespace quern::loom::quests {

class Quest;
class QuestMap;

class SubQuest {
 public:
  SubQuest(Quest* quest, const std::string& name);

  // The engine's own actions; false for any other name. A missing attribute does nothing but
  // still counts as handled.
  bool apply_builtin_action(QuestsEvents& events, const Action& action);
  void do_actions(QuestsEvents& events);
  // False when the first dialog entry has an empty phrase, question or first answer, or a
  // question without answers; a sub-quest without dialog entries has nothing missing.
  bool texts_present() const;

  Quest* quest() const { return quest_; }
  const std::string& name() const { return name_; }
  const std::wstring& header() const { return header_; }
  void set_header(const std::wstring& header) { header_ = header; }
  const std::string& holder() const { return holder_; }
  void set_holder(const std::string& holder) { holder_ = holder; }
  bool started() const { return started_; }
  void set_started(bool started) { started_ = started; }
  const boost::shared_ptr<QuestDialog>& dialog() const { return dialog_; }
  void set_dialog(const boost::shared_ptr<QuestDialog>& dialog) { dialog_ = dialog; }
  void add_action(const Action& action) { actions_.push_back(action); }
  const std::list<Action>& actions() const { return actions_; }
  // Grows with every sub-quest made in the process: a stable order where addresses are not.
  uint64_t sequence() const { return sequence_; }

 private:
  Quest* quest_;
  uint64_t sequence_;
  std::string name_;
  std::wstring header_;
  std::string holder_;
  bool started_ = false;
  boost::shared_ptr<QuestDialog> dialog_;
  std::list<Action> actions_;
};

class Quest {
 public:
  using SubQuestMap = std::map<std::string, boost::shared_ptr<SubQuest>>;

  Quest(QuestMap* owner, const std::string& name) : owner_(owner), name_(name) {}

  // Enables the quest once its first dialog texts are present and its conditions hold.
  void update(QuestsEvents& events);
  SubQuest* find_sub_quest(const std::string& name) const;
  // Handles "quest_status" only; `result` keeps the caller's value unless the quest is found.
  bool check_quest_status(const Action& condition, bool& result) const;
  void add_enabled_sub_quest(const std::string& name);
  void remove_enabled_sub_quest(const std::string& name);
  // Progress of the quest this one replaces: status, enabled, and the pending list when both
  // name lists match.
  void take_state(const Quest& old);
  void add_sub_quest(const boost::shared_ptr<SubQuest>& sub_quest) { sub_quests_[sub_quest->name()] = sub_quest; }
  void add_enable_condition(const Action& condition) { enable_conditions_.push_back(condition); }

  QuestMap* owner() const { return owner_; }
  const std::string& name() const { return name_; }
  int status() const { return status_; }
  void set_status(int status) { status_ = status; }
  const std::wstring& detail() const { return detail_; }
  void set_detail(const std::wstring& detail) { detail_ = detail; }
  const std::wstring& header() const { return header_; }
  void set_header(const std::wstring& header) { header_ = header; }
  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled) { enabled_ = enabled; }
  const std::list<Action>& enable_conditions() const { return enable_conditions_; }
  const SubQuestMap& sub_quests() const { return sub_quests_; }
  const std::list<std::string>& enabled_sub_quests() const { return enabled_sub_quests_; }
  const std::list<std::string>& pending_sub_quests() const { return pending_sub_quests_; }
  void set_pending_sub_quests(const std::list<std::string>& names) { pending_sub_quests_ = names; }

 private:
  bool texts_present_() const;

  QuestMap* owner_;
  std::string name_;
  std::wstring header_;
  std::wstring detail_;
  bool enabled_ = false;
  int status_ = 0;
  std::list<Action> enable_conditions_;
  SubQuestMap sub_quests_;
  std::list<std::string> enabled_sub_quests_;
  std::list<std::string> pending_sub_quests_;
};

class QuestMap : public std::map<std::string, boost::shared_ptr<Quest>> {
 public:
  // A missing file or one without "quests" leaves the map as it was.
  void load_xml(const std::string& file_name);
  // Replaces texts found in the language file under `base`; false when it cannot be loaded.
  bool load_texts(const std::string& file_name, const std::string& base);
  Quest* find(const std::string& name) const;
  void update(QuestsEvents& events);
  // True unless some quest other than "open_all_locations" is open and lists sub-quests.
  bool all_done() const;
};

}  // namespace quern::loom::quests
