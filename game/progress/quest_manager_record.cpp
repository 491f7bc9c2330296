// The quest manager's part of a town's saved record.
#include <utility>

#include "game/farm/saved_values.h"
#include "game/progress/quest_manager.h"
#include "src/quern/loom/quests/quest_records.h"

namespace quern::fern_hollow {

namespace {

using namespace quern::loom::quests::records;

// Written first in the record. read() looks for the stored state at the end only when this number
// is above 0, so a version 0 record leaves stored_state_ as it was.
constexpr int32_t kManagerVersion = 1;
// From this version on the stored state carries buy-water and manual work.
constexpr int32_t kStateVersion = 1;

// The fields carry no names or tags, so their order and types here are the format itself and
// read_state_ must take them in exactly the same order. A new field needs a higher kStateVersion
// and a matching version test there.
void write_state_(io::OStream& out, const QuestManager::StoredState& state) {
  write_int(out, kStateVersion);
  write_bool(out, state.valid);
  for (int32_t value : {state.barrels, state.max_barrels, state.boxes, state.max_boxes}) write_int(out, value);
  write_bool(out, state.well);
  write_bool(out, state.buy_well);
  write_bool(out, state.buy_water);
  write_bool(out, state.manual_work);
  for (int32_t value : {state.money, state.installed_ridges, state.all_ridges}) write_int(out, value);
  out.write_string(state.pests_key);
  write_names(out, std::list<std::string>(state.reserved.begin(), state.reserved.end()));
  write_bool(out, state.helper);
  for (bool farm : state.farms) write_bool(out, farm);
  for (bool town : state.towns) write_bool(out, town);
}

QuestManager::StoredState read_state_(io::IStream& in) {
  QuestManager::StoredState state;
  const int32_t version = read_int(in);
  state.valid = read_bool(in);
  for (int32_t* value : {&state.barrels, &state.max_barrels, &state.boxes, &state.max_boxes}) *value = read_int(in);
  state.well = read_bool(in);
  state.buy_well = read_bool(in);
  // A version 0 state goes straight from buy_well to money. Reading two flags from it anyway would
  // shift every later field, so both keep their default of false.
  if (version > 0) {
    state.buy_water = read_bool(in);
    state.manual_work = read_bool(in);
  }
  for (int32_t* value : {&state.money, &state.installed_ridges, &state.all_ridges}) *value = read_int(in);
  for (const int32_t value : {state.barrels, state.boxes, state.installed_ridges, state.all_ridges})
    saved::in_range<int32_t>(value, 0, saved::kCountLimit, "kept farm count");
  // A storage without a limit keeps the largest int32.
  for (const int32_t value : {state.max_barrels, state.max_boxes})
    saved::in_range<int32_t>(value, 0, INT32_MAX, "kept farm limit");
  state.pests_key = read_string(in);
  const std::list<std::string> reserved = read_names(in);
  state.reserved.assign(reserved.begin(), reserved.end());
  state.helper = read_bool(in);
  for (bool& farm : state.farms) farm = read_bool(in);
  for (bool& town : state.towns) town = read_bool(in);
  return state;
}

}  // namespace

// Sections go out in a fixed order that read() repeats: holders, offered sub-quests, delay starts,
// enabled quests, the changed flag, seen answers and the stored state. Each list is preceded by
// its length.
void QuestManager::write(io::OStream& out) const {
  write_int(out, kManagerVersion);
  // Holds a place in the format: read() takes this number and drops it, so leaving it out would
  // shift all that follows. The 0 written before each seen sub-quest's name is treated the same
  // way.
  write_int(out, 0);
  write_count(out, holders_.size());
  for (const std::string& holder : holders_) out.write_string(holder);

  write_count(out, holder_sub_quests_.size());
  for (const auto& holder : holder_sub_quests_) {
    std::map<std::string, std::list<std::string>> by_quest;
    // Pointers mean nothing in a later run, so sub-quests are regrouped under their quest's name,
    // by which read() finds them again. With a and c of quest X and b of quest Y, in the order a,
    // b, c, the record holds X: a, c and then Y: b. The mixed order is not lost, because
    // SubQuestSet sorts by sequence again on reading.
    for (const SubQuest* sub_quest : holder.second) by_quest[sub_quest->quest()->name()].push_back(sub_quest->name());
    out.write_string(holder.first);
    write_count(out, by_quest.size());
    for (const auto& quest : by_quest) {
      out.write_string(quest.first);
      write_names(out, quest.second);
    }
  }

  write_count(out, day_delay_starts_.size());
  for (const auto& start : day_delay_starts_) {
    out.write_string(start.first);
    write_int(out, start.second);
  }
  write_names(out, enabled_quests_);
  write_bool(out, changed_);

  write_count(out, seen_.size());
  for (const auto& quest : seen_) {
    out.write_string(quest.first);
    write_count(out, quest.second.size());
    for (const auto& sub_quest : quest.second) {
      out.write_string(sub_quest.first);
      write_int(out, 0);
      out.write_string(sub_quest.second.name);
      write_flags(out, sub_quest.second.active_answers);
    }
  }
  write_state_(out, stored_state_);
}

// Everything is read into locals and the members are replaced only at the end, so a damaged record
// that throws halfway leaves the manager as it was.
void QuestManager::read(io::IStream& in) {
  const int32_t version = read_int(in);
  read_int(in);
  std::set<std::string> holders;
  for (int32_t i = read_count(in, false); i > 0; --i) holders.insert(read_string(in));

  std::map<std::string, SubQuestSet> holder_sub_quests;
  for (int32_t i = read_count(in, false); i > 0; --i) {
    // The entry is made as soon as the holder's name is read, so a holder whose sub-quests are all
    // gone still comes back with an empty set.
    SubQuestSet& offered = holder_sub_quests[read_string(in)];
    for (int32_t j = read_count(in, false); j > 0; --j) {
      const std::string quest_name = read_string(in);
      // The names are read before the quest is looked up, since the stream has to move past them
      // even when the quest is skipped.
      const std::list<std::string> names = read_names(in);
      // The quest file may have lost the quest or the sub-quest since the save.
      const quern::loom::quests::Quest* quest = quests_.find(quest_name);
      if (!quest) continue;
      for (const std::string& name : names)
        if (SubQuest* sub_quest = quest->find_sub_quest(name)) offered.insert(sub_quest);
    }
  }

  std::map<std::string, int32_t> day_delay_starts;
  for (int32_t i = read_count(in, false); i > 0; --i) {
    // Read in a statement of its own to fix the order. Inside the brackets of the assignment below
    // it would be evaluated after the right-hand side, and the number would be read before the id.
    std::string id = read_string(in);
    day_delay_starts[id] = saved::in_range<int32_t>(read_int(in), 0, saved::kAmountLimit, "quest delay start");
  }
  std::list<std::string> enabled_quests = read_names(in);
  const bool changed = read_bool(in);

  std::map<std::string, std::map<std::string, SeenSubQuest>> seen;
  for (int32_t i = read_count(in, false); i > 0; --i) {
    auto& by_sub_quest = seen[read_string(in)];
    for (int32_t j = read_count(in, false); j > 0; --j) {
      SeenSubQuest& record = by_sub_quest[read_string(in)];
      read_int(in);
      record.name = read_string(in);
      record.active_answers = read_flags(in);
    }
  }
  // Stays the last read: read_state_ returns only a complete state, and after it nothing but moves
  // follow, so no failed read can leave the members half replaced.
  if (version > 0) stored_state_ = read_state_(in);

  holders_ = std::move(holders);
  holder_sub_quests_ = std::move(holder_sub_quests);
  day_delay_starts_ = std::move(day_delay_starts);
  enabled_quests_ = std::move(enabled_quests);
  changed_ = changed;
  seen_ = std::move(seen);
}

}  // namespace quern::fern_hollow
