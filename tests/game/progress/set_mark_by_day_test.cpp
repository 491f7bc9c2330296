// Marks set and cleared by day from the language property file, as each new day of a game applies
// them, and the lists following edits of their "marks" and "day" values.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/progress/set_mark_by_day.h"
#include "game/support/game_harness.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/property_managers.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;
using NamesByDay = std::map<int32_t, std::vector<std::string>>;

NamesByDay names_by_day(const fh::SetMarkByDay::MarksByDay& marks) {
  NamesByDay names;
  for (const auto& [day, entries] : marks)
    for (const auto& entry : entries) {
      EXPECT_EQ(entry->day, day) << entry->mark;
      names[day].push_back(entry->mark);
    }
  return names;
}

class SetMarkByDayTest : public ::testing::Test {
 protected:
  void SetUp() override { fh::CommonParam::reset_instance(); }
  void TearDown() override { fh::CommonParam::reset_instance(); }

  // What the property editor does: writes the value into the language file's set.
  static void edit(const std::string& group, const std::string& name, const std::string& value) {
    ql::LoomPropertyHolder editor(group, ql::kLangPropertyManagerId);
    editor.find_or_add_property(name, "", nullptr)->set_value(value);
  }
  static void edit_day(const std::string& list, const std::string& mark, int day) {
    edit("root/set_mark_by_day/" + list + "/" + mark, "day", std::to_string(day));
  }

  game_test::GameHarness harness_;
};

TEST_F(SetMarkByDayTest, EachNewDayAppliesTheListsWithTheDaysOwnEntriesWinning) {
  edit("root/set_mark_by_day/set", "marks", "from3; set2_reset5;set5_reset2;same_day;");
  edit_day("set", "from3", 3);
  edit_day("set", "set2_reset5", 2);
  edit_day("set", "set5_reset2", 5);
  edit_day("set", "same_day", 4);
  edit("root/set_mark_by_day/reset", "marks", "set2_reset5;set5_reset2;same_day");
  edit_day("reset", "set2_reset5", 5);
  edit_day("reset", "set5_reset2", 2);
  edit_day("reset", "same_day", 4);

  fh::Game game("adventure");
  // Until a list reaches them, marks the game has stay as they are.
  game.set_mark("set5_reset2");
  game.set_mark("same_day");
  const struct {
    const char* mark;
    const char* days_1_to_7;
  } table[] = {
      {"from3", "--+++++"},
      {"set2_reset5", "-+++---"},
      {"set5_reset2", "+---+--"},
      {"same_day", "+++----"},
  };
  for (int day = 1; day <= 7; ++day) {
    game.next_day();
    ASSERT_EQ(game.day(), day);
    for (const auto& row : table)
      EXPECT_EQ(game.has_mark(row.mark), row.days_1_to_7[day - 1] == '+') << row.mark << " on day " << day;
  }
}

TEST_F(SetMarkByDayTest, EditsMoveEntriesAndRebuildLists) {
  fh::SetMarkByDay marks;
  EXPECT_TRUE(marks.set_marks().empty());
  EXPECT_TRUE(marks.reset_marks().empty());

  edit_day("set", "twice", 3);
  edit("root/set_mark_by_day/set", "marks", "a;twice;twice");
  EXPECT_EQ(names_by_day(marks.set_marks()), (NamesByDay{{0, {"a"}}, {3, {"twice", "twice"}}}));
  EXPECT_TRUE(marks.reset_marks().empty());

  // Both entries of a mark listed twice follow their group's "day"; an emptied day goes.
  edit_day("set", "twice", 1);
  EXPECT_EQ(names_by_day(marks.set_marks()), (NamesByDay{{0, {"a"}}, {1, {"twice", "twice"}}}));
  edit_day("set", "a", 1);
  EXPECT_EQ(names_by_day(marks.set_marks()), (NamesByDay{{1, {"twice", "twice", "a"}}}));

  fh::Game game;
  marks.apply(game, 1);
  EXPECT_EQ(game.marks(), (std::set<std::string>{"a", "twice"}));

  // A rebuilt list drops the old entries, whose "day" no longer moves anything.
  edit("root/set_mark_by_day/set", "marks", "b");
  edit_day("set", "twice", 6);
  EXPECT_EQ(names_by_day(marks.set_marks()), (NamesByDay{{0, {"b"}}}));
  // The reset list's entries have groups of their own.
  edit_day("reset", "twice", 6);
  edit("root/set_mark_by_day/reset", "marks", "twice");
  EXPECT_EQ(names_by_day(marks.reset_marks()), (NamesByDay{{6, {"twice"}}}));
  marks.apply(game, 6);
  EXPECT_EQ(game.marks(), (std::set<std::string>{"a", "b"}));
}

}  // namespace
