#pragma once
// Marks the game data set or clear from a given day on. The lists live in the language property
// file ("root/set_mark_by_day/set" and ".../reset", each with a "marks" list and a "day" per
// mark), so edits in the property editor count from the next application. Nothing here is saved.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "src/quern/loom/loom_property_holder.h"

namespace quern::fern_hollow {

class Game;

class SetMarkByDay {
 public:
  struct MarkData {
    std::string mark;
    int32_t day = 0;
    // Owns the registration of the "day" updater, which goes with the entry.
    std::shared_ptr<quern::loom::LoomPropertyHolder> holder;
  };
  using MarkList = std::vector<std::shared_ptr<MarkData>>;
  // Days ascending.
  using MarksByDay = std::map<int32_t, MarkList>;

  SetMarkByDay();
  ~SetMarkByDay();
  SetMarkByDay(const SetMarkByDay&) = delete;
  SetMarkByDay& operator=(const SetMarkByDay&) = delete;

  const MarksByDay& set_marks() const { return set_marks_; }
  const MarksByDay& reset_marks() const { return reset_marks_; }

  // Every earlier or equal day's sets, then resets; then the exact day's sets and resets again,
  // so that the day's own entries win over earlier ones.
  void apply(Game& game, int32_t day) const;

 private:
  void read_list_(MarksByDay& marks, const std::string& group, const std::string& text);
  static void move_to_day_(MarksByDay& marks, MarkData& entry, int32_t day);

  MarksByDay set_marks_;
  MarksByDay reset_marks_;
  quern::loom::LoomPropertyHolder set_holder_;
  quern::loom::LoomPropertyHolder reset_holder_;
};

}  // namespace quern::fern_hollow
