/*
 * Connects the quests to the game: it tests their conditions, performs their actions and tracks
 * which holders have something to offer. Sub-quests are filed by holder as they are enabled, and
 * available_quests() drops those whose texts are absent. remember_seen() takes a snapshot of the
 * answers on offer, against which has_changes() later looks for news. do_action() passes an action
 * from handler to handler until one claims it by returning true, and farm handlers run only while
 * a location is set. store_state() and restore_state() work as a pair on one saved state.
 */
#include "game/progress/quest_manager.h"

#include <cstdint>

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include "game/farm/farm.h"
#include "game/farm/ridge.h"
#include "game/farm/vegetation.h"
#include "game/farm/water.h"
#include "game/progress/config_values.h"
#include "game/progress/game.h"
#include "q/log.h"
#include "q/placeholder_map.h"
#include "src/quern/loom/quests/quest_reader.h"
#include "win32/input.h"
#include "win32/msgbox.h"

namespace quern::fern_hollow {

namespace {

using quern::loom::quests::QuestDialog;
using quern::loom::quests::QuestDialogQuestion;

// store_state() and restore_state() use the position in this array as the index into the saved
// farms and towns, and the same four names serve for both. Their loops count to 4, so a change in
// length has to reach them too.
const char* const kLocations[4] = {"location_1", "location_2", "location_3", "location_4"};

// The actions that change the current farm: without a location they have nothing to act on.
const std::set<std::string> kFarmActions = {
    "remove_all_vegetations", "remove_vegetation", "add_vegetation",  "enable_buy_vegetation",
    "disable_buy_vegetation", "set_pests_key",     "clear_bouquets",  "remove_well",
    "add_well",               "enable_buy_well",   "enable_buy_water", "enable_manual_work",
    "set_max_barrels",        "set_barrels",       "set_max_boxes",   "set_boxes",
    "set_ridges"};

// The dialog's only entry when it is a question; null otherwise.
QuestDialogQuestion* single_question(const QuestManager::SubQuest& sub_quest) {
  const QuestDialog* dialog = sub_quest.dialog().get();
  // An absent dialog and one with several entries both give null, so callers need only one test.
  if (!dialog || dialog->size() != 1) return nullptr;
  return dialog->question(0);
}

void close_quest(QuestManager::SubQuest& sub_quest) {
  // This closes the whole quest the sub-quest belongs to, not just the sub-quest; one without a
  // quest is left alone.
  if (sub_quest.quest()) sub_quest.quest()->set_status(1);
}

void show_not_found(const std::string& name, const char* caption) {
  MessageBoxA(nullptr, name.c_str(), caption, MB_OK);
}

}  // namespace

QuestManager::QuestManager(Town* town, Game& game, QuestMap& quests) : town_(town), game_(game), quests_(quests) {}

// Appended without a check for duplicates, so a quest enabled twice is listed twice.
void QuestManager::on_quest_enabled(quern::loom::quests::Quest* quest) { enabled_quests_.push_back(quest->name()); }

void QuestManager::on_sub_quest_enabled(SubQuest* sub_quest) {
  // A sub-quest without its texts has nothing to show: its quest is closed, it is not filed under
  // a holder, and it does not count as a change.
  if (!sub_quest->texts_present()) {
    close_quest(*sub_quest);
    return;
  }
  holder_sub_quests_[sub_quest->holder()].insert(sub_quest);
  holders_.insert(sub_quest->holder());
  changed_ = true;
}

void QuestManager::on_sub_quest_disabled(SubQuest* sub_quest) {
  const std::string& holder = sub_quest->holder();
  // For a holder not on file, the lookup makes an empty set; the erase by holder below removes it
  // again, so no empty entry stays behind.
  SubQuestSet& set = holder_sub_quests_[holder];
  set.erase(sub_quest);
  // The holder stays listed as long as another of its sub-quests is filed.
  if (!set.empty()) return;
  holder_sub_quests_.erase(holder);
  holders_.erase(holder);
}

void QuestManager::update_quests() { quests_.update(*this); }

const std::set<std::string>& QuestManager::holders_with_quests() {
  for (auto it = holders_.begin(); it != holders_.end();) {
    // Only the yes or no matters here; the copied set is thrown away. The call can also remove the
    // holder's entry from holder_sub_quests_, and the erase below then keeps holders_ in step with
    // it.
    SubQuestSet scratch;
    if (available_quests(*it, scratch))
      ++it;
    else
      it = holders_.erase(it);
  }
  return holders_;
}

// Fills the output only when it returns true; on false the caller's set keeps its old contents.
// This is more than a query: sub-quests whose texts are absent are closed and unfiled on the way.
bool QuestManager::available_quests(const std::string& holder, SubQuestSet& out) {
  const auto entry = holder_sub_quests_.find(holder);
  if (entry == holder_sub_quests_.end()) return false;
  SubQuestSet& set = entry->second;
  for (auto it = set.begin(); it != set.end();) {
    if ((*it)->texts_present()) {
      ++it;
      continue;
    }
    close_quest(**it);
    // Going on from the iterator that erase returns keeps the loop valid, since the erased one may
    // no longer be used.
    it = set.erase(it);
  }
  if (set.empty()) {
    holder_sub_quests_.erase(entry);
    return false;
  }
  out = set;
  return true;
}

// Changes nothing, unlike available_quests(): a started sub-quest counts here even if its texts
// are absent.
bool QuestManager::holder_has_active_quest(const std::string& holder) const {
  const auto entry = holder_sub_quests_.find(holder);
  if (entry == holder_sub_quests_.end()) return false;
  for (const SubQuest* sub_quest : entry->second)
    if (sub_quest->started()) return true;
  return false;
}

// A sub-quest enabled since the last remember_seen() is reported by the flag alone, as the
// snapshot has no record of it. The loops below cover those that were on file then, and whatever
// can no longer be found or compared counts as a change.
bool QuestManager::has_changes() {
  if (changed_) return true;
  for (const auto& quest_record : seen_) {
    const quern::loom::quests::Quest* quest = quests_.find(quest_record.first);
    if (!quest) return true;
    for (const auto& sub_record : quest_record.second) {
      const SubQuest* sub_quest = quest->find_sub_quest(sub_record.first);
      if (!sub_quest) return true;
      const SeenSubQuest& seen = sub_record.second;
      if (seen.name != sub_quest->name()) return true;
      // A remembered sub-quest whose dialog is not a single question has no answers to compare, so
      // it is reported as changed.
      const QuestDialogQuestion* question = single_question(*sub_quest);
      if (!question) return true;
      // Equal sizes are also what makes indexing the remembered answers below valid. With {true,
      // false} remembered, a second answer that is now active is news, while a first answer that
      // is no longer active is not.
      if (static_cast<size_t>(question->answer_count()) != seen.active_answers.size()) return true;
      // An answer taken away since does not count: only new offers are news.
      for (int i = 0; i < question->answer_count(); ++i)
        if (!seen.active_answers[static_cast<size_t>(i)] && question->answer(i)->is_active(*this)) return true;
    }
  }
  return false;
}

void QuestManager::remember_seen() {
  // The old snapshot goes completely, so sub-quests no longer filed under a holder leave no record
  // that would be reported later.
  seen_.clear();
  changed_ = false;
  for (const auto& holder : holder_sub_quests_) {
    for (SubQuest* sub_quest : holder.second) {
      SeenSubQuest& record = seen_[sub_quest->quest()->name()][sub_quest->name()];
      record.name = sub_quest->name();
      // The list stays empty for a dialog that is not a single question; otherwise it gets one
      // entry per answer, in the order has_changes() reads them.
      record.active_answers.clear();
      if (const QuestDialogQuestion* question = single_question(*sub_quest))
        for (int i = 0; i < question->answer_count(); ++i)
          record.active_answers.push_back(question->answer(i)->is_active(*this));
    }
  }
}

// Conditions are told apart by name, and one with a missing attribute is not met. An unknown name
// brings up a message box and also counts as not met.
bool QuestManager::check_condition(const Action& condition) {
  if (condition.name == "have_items") return have_items_(condition);
  if (condition.name == "lack_items") return lack_items_(condition);
  if (condition.name == "day_delay") return day_delay_(condition);
  if (condition.name == "have_mark") {
    if (debug_pass_()) return true;
    std::string mark;
    return condition.string_attribute("mark", mark) && game_.has_mark(mark);
  }
  if (condition.name == "have_empty_ridge") {
    // Without a location there is no current farm to ask, so this test has to come before
    // current_farm() is used.
    if (game_.location().empty()) return false;
    return game_.current_farm()->has_empty_ridge();
  }
  show_not_found(condition.name, "Can't find quest condition");
  return false;
}

bool QuestManager::debug_pass_() const {
  if (!game_config_values().debug_quests_conditions.value()) return false;
  // The high bit of the result is set while the key is down. The config switch is tested first, so
  // the D key has no effect unless that switch is on.
  return (GetAsyncKeyState('D') & 0x8000) != 0;
}

bool QuestManager::have_items_(const Action& condition) {
  if (debug_pass_()) return true;
  std::string name;
  int count = 0;
  if (!condition.string_attribute("name", name) || !condition.int_attribute("count", count)) return false;
  int held = 0;
  // Holding exactly the count is enough: with a count of 3, 3 held pass and 2 do not. An item that
  // cannot be counted fails even for a count of 0.
  return count_held_(name, held) && held >= count;
}

// What a "Not yet" answer asks: fewer held than the count, an item the game cannot make yet
// being held by none. The debug pass hands in, so it lacks nothing.
bool QuestManager::lack_items_(const Action& condition) {
  if (debug_pass_()) return false;
  std::string name;
  int count = 0;
  if (!condition.string_attribute("name", name) || !condition.int_attribute("count", count)) return false;
  return held_count(name) < count;
}

int QuestManager::held_count(const std::string& name) {
  // count_held_() leaves its output alone when it fails, so this start value is what makes an
  // uncountable item read as 0.
  int held = 0;
  count_held_(name, held);
  return held;
}

std::wstring QuestManager::with_held_counts(const std::wstring& text) {
  static const std::wstring kHave = L"%have_";
  PlaceholderMap counts;
  // In "Need %have_milk% now" the marker starts at 5 and its closing percent sign is at 15, which
  // gives the name "milk" and the key "%have_milk%". Counts are only collected here and are put in
  // after the loop, so positions in the text stay valid during the search.
  for (size_t at = text.find(kHave); at != std::wstring::npos; at = text.find(kHave, at + 1)) {
    const size_t end = text.find(L'%', at + kHave.size());
    // A marker that is never closed ends the search, and the rest of the text stays as written.
    if (end == std::wstring::npos) break;
    std::string name;
    // Item names are plain char strings, so a character outside ASCII becomes a question mark
    // instead of being cut down to some other letter.
    for (size_t i = at + kHave.size(); i < end; ++i) name += text[i] < 128 ? static_cast<char>(text[i]) : '?';
    counts.set_int(text.substr(at, end + 1 - at).c_str(), held_count(name));
  }
  std::wstring out = text;
  counts.apply(out);
  return out;
}

bool QuestManager::count_held_(const std::string& name, int& held) {
  if (name == "money") {
    held = game_.money();
    return true;
  }
  // Asking first keeps names the creator does not know away from create().
  if (!game_.item_creator().knows(name)) return false;
  // The inventories are searched by item, not by name, so an item is made just to choose the right
  // inventory and to be compared with what lies there.
  const InventoryItemPtr sample = game_.item_creator().create(name);
  if (!sample) return false;
  // A farm item is counted on the current farm: on the map there is none, so none is held.
  if (sample->is_farm_item() && !game_.current_farm_inventory()) return false;
  // Units sold in a shop stay listed, marked, until the game drops them: they are not held.
  game_.remove_marked_items();
  held = game_.inventory_manager(*sample).count(*sample);
  return true;
}

bool QuestManager::day_delay_(const Action& condition) {
  int delay = 0;
  std::string id;
  if (!condition.int_attribute("delay", delay) || !condition.string_attribute("id", id)) return false;
  // emplace leaves an existing entry alone, so the first check of an id starts its clock and later
  // checks only read it. First asked on day 5 with a delay of 3, the condition gives 0 and fails;
  // on day 8 it gives 3 and holds. Conditions with the same id share one start day.
  const auto start = day_delay_starts_.emplace(id, game_.day()).first;
  return game_.day() - start->second >= delay;
}

// Calls the function once for each name in the attribute's list. The result is true even when the
// attribute is missing: it tells do_action() that the action was recognized, not that something
// was done.
template <class Each>
bool QuestManager::for_each_name_(const Action& action, const char* key, Each each) {
  std::string list;
  if (action.string_attribute(key, list))
    for (const std::string& name : quern::loom::quests::split_sub_quest_names(list)) each(name);
  return true;
}

void QuestManager::do_action(const Action& action) {
  // These two handlers need no farm, so they come before the location test and also work on the
  // map.
  if (do_item_action_(action) || do_location_action_(action)) return;
  if (action.name == "store_state") return store_state();
  if (action.name == "restore_state") return restore_state();
  if (action.name == "enable_helper") return game_.give_new_helper();
  if (action.name == "disable_helper") return game_.drop_helper();
  if (!game_.location().empty()) {
    // The pointer is not checked: a location that is set is taken to mean that there is a current
    // farm.
    Farm& farm = *game_.current_farm();
    if (do_vegetation_action_(action, farm) || do_farm_action_(action, farm)) return;
  } else if (kFarmActions.count(action.name) != 0) {
    // Reached only for names in kFarmActions. A new name in either farm handler belongs in that
    // set too, or without a farm it ends in the message box below as an unknown action.
    quern::log_warning << "Quest action " << action.name << " needs a farm: none is current" << std::endl;
    return;
  }
  show_not_found(action.name, "Can't find quest action");
}

bool QuestManager::do_item_action_(const Action& action) {
  const std::string& name = action.name;
  std::string text;
  // This start value serves add_items and remove_items, which do not check whether a count was
  // given. enable_bug_item does check, and does nothing without one.
  int count = 1;
  if (name == "enable_bug_item") {
    if (action.string_attribute("item", text) && action.int_attribute("count", count))
      game_.enable_bug_item(text, count);
  } else if (name == "reset_bug_item") {
    if (action.string_attribute("item", text)) game_.reset_bug_item(text);
  } else if (name == "add_items") {
    action.int_attribute("count", count);
    if (action.string_attribute("name", text)) add_items_(text, count);
  } else if (name == "remove_items") {
    action.int_attribute("count", count);
    for_each_name_(action, "name", [&](const std::string& item) { remove_items_(item, count); });
  } else if (name == "set_money") {
    // Starting from the present money means that an action without a count changes nothing.
    count = game_.money();
    action.int_attribute("count", count);
    game_.set_money(count);
  } else if (name == "set_mark") {
    if (action.string_attribute("mark", text)) game_.set_mark(text);
  } else if (name == "reset_mark") {
    if (action.string_attribute("mark", text)) game_.reset_mark(text);
  } else {
    return false;
  }
  // A recognized name counts as handled even if an attribute was missing, so it does not go on to
  // the other handlers and the message box.
  return true;
}

bool QuestManager::do_location_action_(const Action& action) {
  const std::string& name = action.name;
  if (name == "enable_farm") return for_each_name_(action, "name", [&](const std::string& n) { game_.enable_farm(n); });
  if (name == "enable_town") return for_each_name_(action, "name", [&](const std::string& n) { game_.enable_town(n); });
  if (name == "disable_farm")
    return for_each_name_(action, "name", [&](const std::string& n) { game_.disable_farm(n); });
  if (name == "disable_town")
    return for_each_name_(action, "name", [&](const std::string& n) { game_.disable_town(n); });
  return false;
}

bool QuestManager::do_vegetation_action_(const Action& action, Farm& farm) {
  const std::string& name = action.name;
  if (name == "remove_all_vegetations") {
    for (const auto& ridge : farm.ridges())
      if (ridge->vegetation()) ridge->remove_vegetation();
    return true;
  }
  if (name == "remove_vegetation") {
    return for_each_name_(action, "name", [&](const std::string& kind) {
      for (const auto& ridge : farm.ridges()) {
        if (!ridge->vegetation() || ridge->vegetation()->name() != kind) continue;
        ridge->remove_vegetation();
        // Leaves only the function for this name, so each listed name clears at most one ridge,
        // the first that matches, and the search starts over for the next name.
        return;
      }
    });
  }
  if (name == "add_vegetation")
    return for_each_name_(action, "name", [&](const std::string& kind) { add_vegetation_(kind, farm); });
  if (name == "enable_buy_vegetation")
    return for_each_name_(action, "name", [&](const std::string& kind) { farm.enable_buy_vegetation(kind); });
  if (name == "disable_buy_vegetation")
    return for_each_name_(action, "name", [&](const std::string& kind) { farm.disable_buy_vegetation(kind); });
  return false;
}

bool QuestManager::do_farm_action_(const Action& action, Farm& farm) {
  const std::string& name = action.name;
  std::string text;
  bool enable = false;
  int count = 0;
  int other = 0;
  if (name == "set_pests_key") {
    if (action.string_attribute("key", text)) farm.bug_arriver().set_pests_key(text);
  } else if (name == "clear_bouquets") {
    farm.reset_bouquets();
  } else if (name == "remove_well") {
    farm.remove_well();
  } else if (name == "add_well") {
    farm.add_well();
  } else if (name == "enable_buy_well") {
    // Without the attribute the farm's setting stays as it is; the start value of false is not
    // applied.
    if (action.bool_attribute("enable", enable)) farm.enable_buy_well(enable);
  } else if (name == "enable_buy_water") {
    if (action.bool_attribute("enable", enable)) farm.set_buy_water_enabled(enable);
  } else if (name == "enable_manual_work") {
    if (action.bool_attribute("enable", enable)) farm.set_manual_work_enabled(enable);
  } else if (name == "set_max_barrels") {
    if (action.int_attribute("count", count)) farm.water_storage().set_max_barrel_count(count);
  } else if (name == "set_barrels") {
    if (action.int_attribute("count", count)) set_barrels_(count, farm);
  } else if (name == "set_max_boxes") {
    if (action.int_attribute("count", count)) farm.product_storage().set_max_box_count(count);
  } else if (name == "set_boxes") {
    if (action.int_attribute("count", count)) farm.product_storage().set_box_count(count);
  } else if (name == "set_ridges") {
    // Both numbers are required, since one call sets the installed and the not installed ridges
    // together.
    if (action.int_attribute("installed", count) && action.int_attribute("not_installed", other))
      farm.set_ridges(count, other);
  } else {
    return false;
  }
  return true;
}

void QuestManager::add_items_(const std::string& name, int count) {
  if (name == "money") {
    // Money is a plain number and not an object per unit, so the limit on items made at once does
    // not apply to it.
    game_.add_money(count);
    return;
  }
  if (!game_.item_creator().knows(name)) {
    quern::log_warning << "Quest action add_items: no item \"" << name << "\"" << std::endl;
    return;
  }
  // Each item is an object of its own.
  if (count > kMostItemsAtOnce) {
    quern::log_warning << "Quest action add_items: " << count << " of \"" << name << "\" cut to " << kMostItemsAtOnce
                       << std::endl;
    count = kMostItemsAtOnce;
  }
  // A count of zero or less adds nothing, as the loop never starts.
  for (int i = 0; i < count; ++i) game_.add_item(game_.item_creator().create(name));
}

void QuestManager::remove_items_(const std::string& name, int count) {
  if (name == "money") {
    // Taking away the least int32 gives the most money, not an overflow.
    game_.add_money(count == INT32_MIN ? INT32_MAX : -count);
    return;
  }
  const InventoryItemPtr item = game_.item_creator().create(name);
  if (!item) return;
  // Otherwise units already sold, still listed first, would be handed in for held ones.
  game_.remove_marked_items();
  game_.remove_items(*item, count);
}

void QuestManager::add_vegetation_(const std::string& name, Farm& farm) {
  if (!game_.item_creator().knows(name)) return;
  const InventoryItemPtr item = game_.item_creator().create(name);
  // The plant goes into the inventory before it is planted. If it is not a Vegetation, or no ridge
  // takes it, the last line removes one unit again, so a failed planting leaves no extra item
  // behind.
  game_.add_item(item);
  const auto vegetation = boost::dynamic_pointer_cast<Vegetation>(item);
  if (!vegetation || !farm.plant_on_free_ridge(vegetation)) game_.remove_items(*item, 1);
}

void QuestManager::set_barrels_(int count, Farm& farm) {
  // The barrel count is set before pouring because the loop works with the capacity that results
  // from it.
  farm.water_storage().set_barrel_count(count);
  // Never more units than the new capacity, even for water whose limit never trips.
  for (int poured = 0; poured < farm.water_capacity(); ++poured) {
    const auto water = boost::make_shared<Water>();
    // Each unit is asked before it is added, so the one that would go past the limit is dropped.
    // If the limit trips after 4 units, 4 are added even when the capacity is 10.
    if (water->limit_reached(game_)) return;
    game_.add_item(water);
  }
}

// There is a single saved state, so storing again before a restore replaces the earlier values.
void QuestManager::store_state() {
  StoredState& state = stored_state_;
  state.valid = true;
  if (!game_.location().empty()) {
    Farm& farm = *game_.current_farm();
    state.barrels = farm.water_storage().barrel_count();
    state.max_barrels = farm.water_storage().max_barrel_count();
    state.boxes = farm.product_storage().box_count();
    state.max_boxes = farm.product_storage().max_box_count();
    // Only whether there is a well is kept, not the well itself; restore_state() adds or removes
    // one to match.
    state.well = farm.well_control() != nullptr;
    state.buy_well = farm.buy_well_enabled();
    state.buy_water = farm.buy_water_enabled();
    state.manual_work = farm.manual_work_enabled();
    state.installed_ridges = farm.installed_ridge_count();
    state.all_ridges = farm.ridge_count();
    state.pests_key = farm.bug_arriver().pests_key();
  }
  state.money = game_.money();
  state.helper = game_.has_helper();
  for (size_t i = 0; i < 4; ++i) {
    state.farms[i] = game_.farm_enabled(kLocations[i]);
    state.towns[i] = game_.town_enabled(kLocations[i]);
  }
}

void QuestManager::restore_state() {
  // A null farm stands for being on the map; the farm steps below are then skipped, and money,
  // helper and locations are still handled.
  Farm* farm = game_.location().empty() ? nullptr : game_.current_farm().get();
  StoredState& state = stored_state_;
  // With nothing stored, fixed values are used instead: at most 3 boxes and 3 barrels, all four
  // farms and towns enabled, a helper, and wells for sale.
  if (!state.valid) {
    if (farm) {
      farm->product_storage().set_max_box_count(3);
      farm->water_storage().set_max_barrel_count(3);
    }
    for (const char* location : kLocations) game_.enable_farm(location);
    for (const char* location : kLocations) game_.enable_town(location);
    game_.give_new_helper();
    if (farm) {
      farm->enable_buy_well(true);
      farm->bug_arriver().set_pests_key("");
    }
    return;
  }
  // A stored state serves once: a second restore without a new store takes the fixed values above.
  state.valid = false;
  if (farm) {
    farm->water_storage().set_barrel_count(state.barrels);
    farm->water_storage().set_max_barrel_count(state.max_barrels);
    farm->product_storage().set_box_count(state.boxes);
    farm->product_storage().set_max_box_count(state.max_boxes);
    if (state.well)
      farm->add_well();
    else
      farm->remove_well();
    farm->enable_buy_well(state.buy_well);
    farm->set_buy_water_enabled(state.buy_water);
    farm->set_manual_work_enabled(state.manual_work);
  }
  game_.set_money(state.money);
  if (farm) {
    // set_ridges() wants installed and not installed ridges, while the state holds installed and
    // total. With 4 installed out of 6, the call is set_ridges(4, 2).
    farm->set_ridges(state.installed_ridges, state.all_ridges - state.installed_ridges);
    farm->bug_arriver().set_pests_key(state.pests_key);
  }
  if (state.helper)
    game_.give_new_helper();
  else
    game_.drop_helper();
  // These loops only enable: a location that was not enabled when the state was stored is left as
  // it is now.
  for (size_t i = 0; i < 4; ++i)
    if (state.farms[i]) game_.enable_farm(kLocations[i]);
  for (size_t i = 0; i < 4; ++i)
    if (state.towns[i]) game_.enable_town(kLocations[i]);
}

}  // namespace quern::fern_hollow
