/*
 * Keeps two tables of marks by day, one to set and one to reset, filled from property lists and
 * applied to a game for a given day. The constructor binds each "marks" text to read_list_, which
 * rebuilds a whole table and gives each mark its own holder for its "day". A changed day goes
 * through move_to_day_, which refiles the entry, so the tables stay sorted and apply can walk them
 * in order.
 */
#include "game/progress/set_mark_by_day.h"

#include <algorithm>

#include "game/progress/game.h"
#include "q/split_list.h"
#include "src/quern/loom/properties/value_updater.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace set_mark_by_day_detail {

const char kSetGroup[] = "root/set_mark_by_day/set";
const char kResetGroup[] = "root/set_mark_by_day/reset";

}  // namespace set_mark_by_day_detail

SetMarkByDay::SetMarkByDay()
    : set_holder_(set_mark_by_day_detail::kSetGroup, quern::loom::kLangPropertyManagerId),
      reset_holder_(set_mark_by_day_detail::kResetGroup, quern::loom::kLangPropertyManagerId) {
  // The updaters capture this, which is why the class cannot be copied. The holders are declared
  // after the tables, so the tables exist before an updater can run and outlive the holders on
  // destruction.
  set_holder_.property_text("marks", "",
                            properties::make_property_value_updater<const std::string&>(
                                [this](const std::string& text) {
                                  read_list_(set_marks_, set_mark_by_day_detail::kSetGroup, text);
                                }));
  reset_holder_.property_text("marks", "",
                              properties::make_property_value_updater<const std::string&>(
                                  [this](const std::string& text) {
                                    read_list_(reset_marks_, set_mark_by_day_detail::kResetGroup, text);
                                  }));
}

SetMarkByDay::~SetMarkByDay() = default;

void SetMarkByDay::read_list_(MarksByDay& marks, const std::string& group, const std::string& text) {
  std::vector<std::string> names;
  split_list(names, text);
  // The old entries' holders go with them, and with the holders their "day" updaters.
  marks.clear();
  for (const std::string& name : names) {
    auto entry = std::make_shared<MarkData>();
    entry->mark = name;
    entry->holder = std::make_shared<quern::loom::LoomPropertyHolder>(group + "/" + name,
                                                                      quern::loom::kLangPropertyManagerId);
    // The updater gets a plain pointer because the entry owns the holder that keeps it: a shared
    // pointer here would form a cycle and the entry would never be freed.
    MarkData* raw = entry.get();
    // Called at once, while the entry is in no list yet: then only its day changes.
    entry->holder->property("day", static_cast<int>(entry->day),
                            properties::make_property_value_updater<int>(
                                [&marks, raw](int day) { move_to_day_(marks, *raw, day); }));
    marks[entry->day].push_back(entry);
  }
}

// The entry is searched for under its old day, so entry.day may change only at the end. Going from
// day 3 to 5, it leaves list 3, which is dropped if now empty, and joins the end of list 5.
void SetMarkByDay::move_to_day_(MarksByDay& marks, MarkData& entry, int32_t day) {
  auto list = marks.find(entry.day);
  if (list != marks.end()) {
    MarkList& entries = list->second;
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&entry](const std::shared_ptr<MarkData>& listed) { return listed.get() == &entry; });
    if (it != entries.end()) {
      // This copy keeps the entry alive across the erase. Without it the last owner could go, and
      // with it the holder whose updater is running.
      std::shared_ptr<MarkData> moved = *it;
      entries.erase(it);
      if (entries.empty()) marks.erase(list);
      marks[day].push_back(std::move(moved));
    }
  }
  entry.day = day;
}

void SetMarkByDay::apply(Game& game, int32_t day) const {
  for (auto it = set_marks_.begin(); it != set_marks_.end() && it->first <= day; ++it)
    for (const auto& entry : it->second) game.set_mark(entry->mark);
  for (auto it = reset_marks_.begin(); it != reset_marks_.end() && it->first <= day; ++it)
    for (const auto& entry : it->second) game.reset_mark(entry->mark);
  // With x reset on day 3 and set on day 5, apply for day 5 first sets x and then resets it in the
  // passes above; this step sets it again. A mark in both tables for the same day ends up reset.
  auto exact_set = set_marks_.find(day);
  if (exact_set != set_marks_.end())
    for (const auto& entry : exact_set->second) game.set_mark(entry->mark);
  auto exact_reset = reset_marks_.find(day);
  if (exact_reset != reset_marks_.end())
    for (const auto& entry : exact_reset->second) game.reset_mark(entry->mark);
}

}  // namespace quern::fern_hollow
