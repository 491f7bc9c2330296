#pragma once
// The game's side of one town's quests: the conditions and actions the quest engine leaves to
// the game, carried out on the game and the current location's farm, and what the town screen
// shows of them (the quests enabled so far, the offered sub-quests by holder, and the answers
// that were open when the player last looked).
#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "src/quern/loom/quests/quest.h"

namespace quern::fern_hollow {

class Farm;
class Game;
class Town;

class QuestManager : public quern::loom::quests::QuestsEvents {
 public:
  // The most items one "add_items" action makes: far more than any quest gives, and few enough
  // that a damaged count does not stall the game.
  static constexpr int kMostItemsAtOnce = 10000;

  using SubQuest = quern::loom::quests::SubQuest;
  using QuestMap = quern::loom::quests::QuestMap;
  using Action = quern::loom::quests::Action;

  // Sub-quests in the order they were made, so screens and saved lists do not depend on
  // where they happen to live in memory.
  struct SubQuestOrder {
    bool operator()(const SubQuest* a, const SubQuest* b) const { return a->sequence() < b->sequence(); }
  };
  using SubQuestSet = std::set<SubQuest*, SubQuestOrder>;

  struct SeenSubQuest {
    std::string name;
    // One per answer of the sub-quest's only question: offered when last seen.
    std::vector<bool> active_answers;
  };

  // The farm and game as "store_state" found them.
  struct StoredState {
    bool valid = false;
    int32_t barrels = 0;
    int32_t max_barrels = 0;
    int32_t boxes = 0;
    int32_t max_boxes = 0;
    bool well = false;
    bool buy_well = false;
    bool buy_water = false;
    bool manual_work = false;
    int32_t money = 0;
    int32_t installed_ridges = 0;
    int32_t all_ridges = 0;
    std::string pests_key;
    // Only carried through saved games.
    std::vector<std::string> reserved;
    bool helper = false;
    // Of "location_1" to "location_4".
    std::array<bool, 4> farms{};
    std::array<bool, 4> towns{};
  };

  // The town owns the manager; its game and quests are the ones given here.
  QuestManager(Town* town, Game& game, QuestMap& quests);

  void on_quest_enabled(quern::loom::quests::Quest* quest) override;
  // A sub-quest whose texts are missing closes its quest instead of being offered.
  void on_sub_quest_enabled(SubQuest* sub_quest) override;
  void on_sub_quest_disabled(SubQuest* sub_quest) override;
  // An unknown name shows a box and does nothing else.
  void do_action(const Action& action) override;
  // An unknown name shows a box and is false.
  bool check_condition(const Action& condition) override;

  // How many of the named items the player holds as "have_items" counts them: the money for
  // "money", 0 for a name the game cannot make or a farm item while no farm is current.
  int held_count(const std::string& name);
  // A quest text with every "%have_<item>%" replaced by held_count of the item, so the dialog can
  // say how far a task has come ("%have_buttercup% of 10 buttercups").
  std::wstring with_held_counts(const std::wstring& text);

  void update_quests();
  Town* town() const { return town_; }
  QuestMap& quest_map() { return quests_; }
  const std::list<std::string>& enabled_quests() const { return enabled_quests_; }
  // Prunes the holders with nothing left to offer first.
  const std::set<std::string>& holders_with_quests();
  // As they stand, without pruning.
  const std::set<std::string>& holders() const { return holders_; }
  // Closes the holder's sub-quests whose texts are missing; false when nothing is left.
  bool available_quests(const std::string& holder, SubQuestSet& out);
  bool holder_has_active_quest(const std::string& holder) const;
  // Something was enabled, or a recorded answer became offered, since remember_seen.
  bool has_changes();
  void remember_seen();
  void store_state();
  // Puts back the stored snapshot once; without one the whole game is opened.
  void restore_state();

  // Sub-quests are kept by quest and sub-quest name; reading looks them up in the town's quests,
  // which must already be the reloaded ones, and skips names they no longer hold. A damaged
  // record throws.
  void write(quern::io::OStream& out) const;
  void read(quern::io::IStream& in);

  // What the town's saved record carries.
  StoredState& stored_state() { return stored_state_; }
  std::map<std::string, std::map<std::string, SeenSubQuest>>& seen() { return seen_; }
  bool changed() const { return changed_; }
  void set_changed(bool changed) { changed_ = changed; }
  std::map<std::string, SubQuestSet>& holder_sub_quests() { return holder_sub_quests_; }
  std::map<std::string, int32_t>& day_delay_starts() { return day_delay_starts_; }

 private:
  bool debug_pass_() const;
  bool have_items_(const Action& condition);
  bool lack_items_(const Action& condition);
  // False when the name cannot be counted, as "have_items" sees it.
  bool count_held_(const std::string& name, int& held);
  bool day_delay_(const Action& condition);
  // Carries out one action per name of the list attribute; false when it is missing.
  template <class Each>
  bool for_each_name_(const Action& action, const char* key, Each each);
  bool do_item_action_(const Action& action);
  bool do_location_action_(const Action& action);
  bool do_vegetation_action_(const Action& action, Farm& farm);
  bool do_farm_action_(const Action& action, Farm& farm);
  void add_items_(const std::string& name, int count);
  void remove_items_(const std::string& name, int count);
  void add_vegetation_(const std::string& name, Farm& farm);
  void set_barrels_(int count, Farm& farm);

  Town* town_;
  Game& game_;
  QuestMap& quests_;
  std::list<std::string> enabled_quests_;
  std::set<std::string> holders_;
  StoredState stored_state_;
  std::map<std::string, std::map<std::string, SeenSubQuest>> seen_;
  bool changed_ = false;
  std::map<std::string, SubQuestSet> holder_sub_quests_;
  std::map<std::string, int32_t> day_delay_starts_;
};

}  // namespace quern::fern_hollow
