// High-score tables: ordering, the stored table, the default table and failed writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/progress/high_scores.h"
#include "game/screens/paths.h"
#include "profile_bytes.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "support/disk_trace.h"
#include "support/scratch_folder.h"
#include "tests/game/screens/game_app_scope.h"

namespace {

namespace fs = std::filesystem;
namespace fh = quern::fern_hollow;
using Entry = fh::HighScores::Entry;
using profile_bytes::header;
using profile_bytes::le32;
using profile_bytes::str;

// Flattens a table, in rank order, to one text per entry, such as "ann:12:345" and "bo:9:20*",
// where the star marks the current entry. A test can then compare order, content and marks in a
// single check.
std::vector<std::string> summary(const fh::HighScores& table) {
  std::vector<std::string> out;
  for (const Entry& e : table.entries())
    out.push_back(e.name + ":" + std::to_string(e.days) + ":" + std::to_string(e.money) + (e.current ? "*" : ""));
  return out;
}

// The expected bytes of one entry in the table file: four zero bytes, the name, days and money as
// 32-bit little-endian numbers, and one last byte that is 1 for the current entry and 0 otherwise.
// Tests build whole files from it, so it must follow the field order that the table writes.
std::string entry_bytes(const std::string& name, int32_t days, int32_t money, bool current = false) {
  return le32(0) + str(name) + le32(days) + le32(money) + std::string(1, current ? '\x01' : '\x00');
}

// The result of insert is the zero-based place the entry took, or -1 when it did not get in.
TEST(HighScoresOrderTest, InsertKeepsTheBestTenFirstAndTiesAfter) {
  fh::HighScores empty;
  EXPECT_EQ(empty.insert(Entry("a", 30, 100)), 0);

  fh::HighScores table;
  // Nine entries with 10 to 18 days leave one place free, so an entry with 20 days lands at index
  // 9 and fills the table.
  for (int i = 0; i < 9; ++i) table.insert(Entry("p" + std::to_string(i), 10 + i, 1000));
  EXPECT_EQ(table.insert(Entry("last", 20, 600)), 9);
  const std::vector<std::string> full = summary(table);
  ASSERT_EQ(full.size(), 10u);
  // The days equal those of the tenth entry and 500 is less than 600, so this one would come
  // eleventh and the table stays as it was.
  EXPECT_EQ(table.insert(Entry("worse", 20, 500)), -1);
  EXPECT_EQ(summary(table), full);

  // Equal days: more money ranks higher; an equal entry goes after the one already there.
  fh::HighScores ties;
  ties.insert(Entry("first", 20, 600));
  EXPECT_EQ(ties.insert(Entry("second", 20, 600)), 1);
  EXPECT_EQ(ties.insert(Entry("richer", 20, 700)), 0);
  // Days are compared before money: 19 days with 1 coin beats 20 days with 700.
  EXPECT_EQ(ties.insert(Entry("faster", 19, 1)), 0);
  EXPECT_EQ(summary(ties), (std::vector<std::string>{"faster:19:1", "richer:20:700", "first:20:600", "second:20:600"}));
}

// Only an entry marked current gives way to a newcomer of its name. The marked ann leaves although
// her 5 days are better than 30, while the unmarked ann with 30 days stays beside the later one
// with 50.
TEST(HighScoresOrderTest, ACurrentEntryOfTheSameNameIsReplaced) {
  fh::HighScores table;
  Entry marked("ann", 5, 10);
  marked.current = true;
  table.insert(marked);
  table.insert(Entry("ann", 30, 1));
  table.insert(Entry("bo", 40, 1));
  EXPECT_EQ(table.insert(Entry("ann", 50, 1)), 2);
  EXPECT_EQ(summary(table), (std::vector<std::string>{"ann:30:1", "bo:40:1", "ann:50:1"}));
}

class HighScoresFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_test::GameAppScope::start_fresh_profiles();
    fh::HighScores::reset_tables();
    quern::loom::set_language_id("en");
  }
  // The tables go first because destroying them can write their files, and those paths are reset
  // only afterwards.
  void TearDown() override {
    fh::HighScores::reset_tables();
    fh::reset_game_paths();
    fh::set_publisher_folder("");
    quern::loom::set_language_id("");
  }
  static std::string read(const std::string& path) { return test_support::ReadWholeFile(profile_bytes::slashes(path)); }
  // Writes a default list whose later entries are better: d0 has 40 days, d1 has 39, and so on.
  // Two odd entries follow. The one without money is left out on loading, and the one whose days
  // are no number loads with 0 days, which puts it first. A count of 3 therefore gives four
  // entries.
  void write_defaults(int count) {
    std::string xml = "<root><scores><adventure>";
    for (int i = 0; i < count; ++i)
      xml += "<e name=\"d" + std::to_string(i) + "\" days=\"" + std::to_string(40 - i) + "\" money=\"7\"/>";
    xml += "<e name=\"no-money\" days=\"1\"/><e name=\"odd\" days=\"x\" money=\"5\"/></adventure></scores></root>";
    profile_bytes::write_file(data_.path() + "/xml/en/default_scores_en.xml", xml);
  }

  game_test::GameAppScope app_;
  test_support::ScratchFolder data_{"fh-scores"};
  // Built from the path of data_, so it must be declared after it. Members are destroyed in
  // reverse, so this one ends before the folder does.
  test_support::CurrentFolder current_{data_.path()};
};

TEST_F(HighScoresFileTest, TheTableFileHoldsTheCountAndTheEntryRecords) {
  fh::HighScores& table = fh::HighScores::table("adventure");
  EXPECT_EQ(&fh::HighScores::table("adventure"), &table);
  EXPECT_TRUE(table.entries().empty());
  Entry marked("bo", 9, 20);
  marked.current = true;
  table.insert(Entry("ann", 12, 345));
  // Goes in second but has fewer days, so its record comes first in the file. Both inserts reach
  // the disk without a call to save.
  table.insert(marked);
  const std::string bytes = header() + le32(2) + entry_bytes("bo", 9, 20, true) + entry_bytes("ann", 12, 345);
  EXPECT_EQ(read(fh::high_scores_path("adventure")), bytes);

  // The escaped count reads like the plain one.
  fh::HighScores::reset_tables();
  // The file is replaced only once the cached table is gone. Otherwise table() would return the
  // object in memory and the new bytes would not be read.
  profile_bytes::write_file(fh::high_scores_path("adventure"),
                            header() + le32(-2) + le32(2) + entry_bytes("bo", 9, 20, true) + entry_bytes("ann", 12, 345));
  EXPECT_EQ(summary(fh::HighScores::table("adventure")), (std::vector<std::string>{"bo:9:20*", "ann:12:345"}));
  // Destroying the tables saves them.
  fh::HighScores::reset_tables();
  EXPECT_EQ(read(fh::high_scores_path("adventure")), bytes);
}

TEST_F(HighScoresFileTest, DefaultsReplaceAMissingOrDamagedFileCutToTheBestTen) {
  write_defaults(12);
  const std::string damaged = header() + le32(-5);
  int copies = 0;
  // Three starting points: no file, a count of -5, which is neither a plain count nor the -2
  // escape, and a huge count with no entries behind it.
  for (const std::string& stored : {std::string(), damaged, header() + le32(0x7FFFFFFF)}) {
    SCOPED_TRACE(stored.size());
    const std::string path = profile_bytes::slashes(fh::high_scores_path("adventure"));
    // Takes away what the round before left, so that each round starts from its own stored bytes
    // alone.
    fs::remove(path);
    if (!stored.empty()) profile_bytes::write_file(path, stored);
    fh::HighScores table;
    table.load("adventure");
    const std::vector<std::string> best = summary(table);
    ASSERT_EQ(best.size(), 10u);
    EXPECT_EQ(best.front(), "odd:0:5");
    // Twelve defaults and odd make thirteen candidates. The best ten are odd and then d11 with 29
    // days down to d3 with 37, so d0, d1 and d2 are cut.
    EXPECT_EQ(best.back(), "d3:37:7");
    fh::HighScores again;
    again.load("adventure");
    EXPECT_EQ(summary(again), best);
    // Each copy beside the ones before.
    if (!stored.empty()) {
      // The number rises only in rounds that had a file, so the two damaged files are expected
      // under copy names 1 and 2.
      EXPECT_EQ(read(fh::damaged_name(path, ++copies)), stored);
    }
  }
  EXPECT_EQ(read(profile_bytes::slashes(fh::high_scores_path("adventure")) + ".damaged"), damaged);
}

// Each write costs a trip to the disk: the defaults are written once, with all of them in; a save
// with nothing changed writes nothing, the table's end included, unless the file no longer holds
// the table (taken away, emptied, damaged); a table read from its file is written once, in the
// table's own form.
TEST_F(HighScoresFileTest, EachChangeIsWrittenOnceAndASaveWithoutOneWritesNothing) {
  write_defaults(12);
  const std::string path = profile_bytes::slashes(fh::high_scores_path("adventure"));
  test_support::DiskTrace trace;
  // A finished save shows up as a rename onto the table's file. The trace keeps its calls, so the
  // numbers expected below are running totals.
  auto written = [&] { return test_support::renames_onto(trace.calls(), "/adventure.hs"); };
  fh::HighScores& table = fh::HighScores::table("adventure");
  EXPECT_EQ(written(), 1);
  EXPECT_EQ(summary(table).size(), 10u);
  const std::string defaults = read(path);
  // The count follows the header. It is 10, so the list was cut before it was written.
  EXPECT_EQ(defaults.substr(header().size(), 4), le32(10));
  table.save();
  EXPECT_EQ(written(), 1);
  // Ties with odd at 0 days and wins with 100 coins against 5.
  EXPECT_EQ(table.insert(Entry("ann", 0, 100)), 0);
  EXPECT_EQ(written(), 2);
  table.save();
  EXPECT_EQ(written(), 2);
  fs::remove(path);
  table.save();
  EXPECT_EQ(written(), 3);
  const std::string with_ann = read(path);
  EXPECT_NE(with_ann, defaults);
  // Emptied or damaged outside the game: the next save writes the table again.
  for (const std::string& outside : {std::string(), with_ann.substr(0, with_ann.size() - 1) + "\7"}) {
    // The second text is as long as the real file and differs only in its last byte, so comparing
    // sizes would not reveal the change.
    profile_bytes::write_file(path, outside);
    table.save();
    EXPECT_EQ(read(path), with_ann);
  }
  EXPECT_EQ(written(), 5);
  fh::HighScores::reset_tables();
  EXPECT_EQ(written(), 5);

  // An escaped count on the disk: the table's end writes the plain one.
  const std::string escaped = header() + le32(-2) + with_ann.substr(header().size());
  profile_bytes::write_file(path, escaped);
  fh::HighScores& loaded = fh::HighScores::table("adventure");
  // The tables were reset before the file was replaced, so this table comes from the escaped form
  // on the disk.
  EXPECT_EQ(summary(loaded).front(), "ann:0:100");
  loaded.save();
  EXPECT_EQ(read(path), with_ann);
  // Taken after the save has put the file in plain form, so any further write at the table's end
  // would show.
  const int before_end = written();
  fh::HighScores::reset_tables();
  EXPECT_EQ(written(), before_end);
}

// With every name for a copy taken, the damaged table stays as it is: the defaults are shown but
// never written over it.
TEST_F(HighScoresFileTest, ADamagedTableThatCannotBeKeptIsNotWrittenOver) {
  write_defaults(3);
  const std::string path = profile_bytes::slashes(fh::high_scores_path("adventure"));
  const std::string damaged = header() + le32(-5);
  profile_bytes::write_file(path, damaged);
  for (int n = 1; n <= fh::kDamagedNames; ++n) profile_bytes::write_file(fh::damaged_name(path, n), "older");
  {
    fh::HighScores table;
    table.load("adventure");
    EXPECT_EQ(table.entries().size(), 4u) << "the three defaults and odd";
    // Neither this insert nor the table's end, at the closing brace, may touch the damaged file.
    table.insert(Entry("ann", 1, 5));
  }
  EXPECT_EQ(read(path), damaged);
  for (int n = 1; n <= fh::kDamagedNames; ++n) EXPECT_EQ(read(fh::damaged_name(path, n)), "older");
}

TEST_F(HighScoresFileTest, NoDefaultFileLeavesTheTableEmpty) {
  fh::HighScores table;
  table.load("adventure");
  EXPECT_TRUE(table.entries().empty());
  EXPECT_EQ(table.path(), fh::high_scores_path("adventure"));
}

TEST_F(HighScoresFileTest, AFailedSaveKeepsThePreviousFileByteForByte) {
  fh::HighScores& table = fh::HighScores::table("adventure");
  table.insert(Entry("ann", 12, 345));
  const std::string path = profile_bytes::slashes(fh::high_scores_path("adventure"));
  const std::string before = read(path);
  // A folder with the temporary file's name keeps the save from creating that file, so the save
  // fails before the real one is replaced.
  fs::create_directories(path + ".tmp");
  // The place is still reported: the entry ranks in memory even when the write fails.
  EXPECT_EQ(table.insert(Entry("bo", 3, 1)), 0);
  EXPECT_EQ(read(path), before);
}

}  // namespace
