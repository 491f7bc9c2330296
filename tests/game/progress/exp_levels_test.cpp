// The experience table: running sums of the "l" increments, levels and thresholds inside it and
// past its end, where every further level costs the last increment again.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/progress/exp_levels.h"
#include "game/screens/xml_data.h"
#include "support/scratch_folder.h"

namespace {

namespace fh = quern::fern_hollow;

// The document is destroyed on return, so the table has to hold its own sums rather than nodes of
// the parsed XML. A failed parse is reported but does not stop the test.
fh::ExpLevels table_of(const char* xml) {
  pugi::xml_document document;
  EXPECT_TRUE(document.load_string(xml));
  return fh::ExpLevels(document);
}

struct LevelCase {
  int32_t experience;
  int32_t level;
};
struct ThresholdCase {
  int32_t level;
  int32_t threshold;
};

// Checks both directions of one table: experience to the level reached, and level to the
// experience at which it starts. The streamed input tells which pair failed.
void expect_table(const fh::ExpLevels& table, std::initializer_list<LevelCase> levels,
                  std::initializer_list<ThresholdCase> thresholds) {
  for (const LevelCase& c : levels) EXPECT_EQ(table.level(c.experience), c.level) << "experience " << c.experience;
  for (const ThresholdCase& c : thresholds)
    EXPECT_EQ(table.threshold(c.level), c.threshold) << "level " << c.level;
}

TEST(ExpLevelsTest, ThreeIncrementsGiveRunningSumsAndTheLastStepRepeats) {
  const fh::ExpLevels table = table_of(
      "<exp_levels><level l=\"100\"/><note/><x l=\"150\"/><!-- c --><level l=\"250\"/></exp_levels>"
      "<character/>");
  // The sums are 100, 100 + 150 and 250 + 250. Element names do not matter, and the note without
  // an "l" adds no entry.
  EXPECT_EQ(table.thresholds(), (std::vector<int32_t>{100, 250, 500}));
  // Reaching a threshold exactly gives its level. Past 500 each level costs 250 more, so 749 is
  // still level 3, 750 is level 4, and level 5 starts at 500 + 2 * 250 = 1000. Levels of 0 and
  // below start at 0.
  expect_table(table, {{0, 0}, {99, 0}, {100, 1}, {249, 1}, {250, 2}, {499, 2}, {500, 3}, {749, 3}, {750, 4}},
               {{-1, 0}, {0, 0}, {1, 100}, {3, 500}, {4, 750}, {5, 1000}});
}

TEST(ExpLevelsTest, OneIncrementRepeatsItself) {
  expect_table(table_of("<exp_levels><a l=\"100\"/></exp_levels>"), {{99, 0}, {100, 1}, {250, 2}, {300, 3}},
               {{1, 100}, {2, 200}, {3, 300}});
}

TEST(ExpLevelsTest, AnEmptyOrMissingTableGivesZero) {
  // The first table has elements but no "l"; the second document has no table. Neither leaves an
  // increment to repeat, so even 5000 experience stays at level 0.
  for (const char* xml : {"<exp_levels><a/><b x=\"1\"/></exp_levels>", "<character/>"}) {
    SCOPED_TRACE(xml);
    const fh::ExpLevels table = table_of(xml);
    EXPECT_TRUE(table.thresholds().empty());
    expect_table(table, {{0, 0}, {5000, 0}}, {{0, 0}, {1, 0}, {7, 0}});
  }
}

TEST(ExpLevelsTest, AnUnreadableIncrementCountsAsZero) {
  const fh::ExpLevels table = table_of("<exp_levels><a l=\"100\"/><b l=\"lots\"/><c l=\"50\"/></exp_levels>");
  // Unlike a missing "l", an unreadable one keeps its entry: it adds 0, so 100 stands twice.
  EXPECT_EQ(table.thresholds(), (std::vector<int32_t>{100, 100, 150}));
}

// No level can be reached past a table whose last increment is not positive: the level stays
// at the table's end and later thresholds stay at its last one.
TEST(ExpLevelsTest, ALastIncrementOfZeroOrLessStopsTheLevelsAtTheTablesEnd) {
  for (const char* xml : {"<exp_levels><a l=\"100\"/><b l=\"0\"/></exp_levels>",
                          "<exp_levels><a l=\"100\"/><b l=\"-20\"/></exp_levels>",
                          "<exp_levels><a l=\"0\"/></exp_levels>"}) {
    SCOPED_TRACE(xml);
    const fh::ExpLevels table = table_of(xml);
    // The three tables end at 100, 80 and 0, with 2, 2 and 1 entries.
    const int32_t n = static_cast<int32_t>(table.thresholds().size());
    const int32_t last = table.thresholds().back();
    EXPECT_EQ(table.level(last + 1000), n);
    EXPECT_EQ(table.threshold(n + 1), last);
    EXPECT_EQ(table.threshold(n + 5), last);
  }
}

// Increments that add up past the largest int32 stop there instead of wrapping, and so do
// levels and thresholds past the table.
TEST(ExpLevelsTest, HugeIncrementsSaturateInsteadOfWrapping) {
  const fh::ExpLevels table =
      table_of("<exp_levels><a l=\"2000000000\"/><b l=\"2000000000\"/><c l=\"99999999999999999999\"/></exp_levels>");
  EXPECT_EQ(table.thresholds(), (std::vector<int32_t>{2000000000, INT32_MAX, INT32_MAX}));
  const fh::ExpLevels steep = table_of("<exp_levels><a l=\"1\"/><b l=\"1000000000\"/></exp_levels>");
  // 1000000001 plus 98 further steps of 1000000000 is far past int32.
  EXPECT_EQ(steep.threshold(100), INT32_MAX);
  // Level 3 starts at 2000000001 and level 4 would need 3000000001, more than INT32_MAX.
  EXPECT_EQ(steep.level(INT32_MAX), 3);
  const fh::ExpLevels falling = table_of("<exp_levels><a l=\"-2000000000\"/><b l=\"-2000000000\"/></exp_levels>");
  EXPECT_EQ(falling.thresholds(), (std::vector<int32_t>{-2000000000, INT32_MIN}));
  const fh::ExpLevels one = table_of("<exp_levels><a l=\"1\"/></exp_levels>");
  EXPECT_EQ(one.level(INT32_MAX), INT32_MAX);
  EXPECT_EQ(one.level(INT32_MIN), 0);
}

TEST(ExpLevelsTest, TheDefaultTableIsReadFromTheSkillsFile) {
  test_support::ScratchFolder folder;
  // Declared after the folder, so it is destroyed before it.
  test_support::CurrentFolder cwd(folder.path());
  const std::filesystem::path root(folder.path());
  std::filesystem::create_directories(root / "xml/locations");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // table reads it.
  std::ofstream(root / "xml/locations/skills.xml")
      << "<exp_levels><l l=\"10\"/><l l=\"20\"/></exp_levels><character><skills/></character>";
  // Reset before the read so data from an earlier test is not used, and again after it so this
  // file's data does not reach later tests.
  fh::reset_xml_data();
  const fh::ExpLevels table;
  fh::reset_xml_data();
  EXPECT_EQ(table.thresholds(), (std::vector<int32_t>{10, 30}));
}

}  // namespace
