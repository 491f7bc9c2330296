// Character skills: the data read from the skills document, multipliers clamped to their limits
// (shared by the specific keys), progress shares, the level-up options and the saved record.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/progress/character_skills.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "quern/io/stream_bytes.h"

namespace {

namespace fh = quern::fern_hollow;
using Options = std::map<std::string, fh::CharacterSkills::LevelUpOption>;

// "trade" is split over two elements; "dance" names only keys without a limit; "odd" has a
// limit that is no number.
const char kCharacterSkillsXml[] = R"(<exp_levels><l l="100"/></exp_levels>
<character>
  <skills>
    <trade>
      <first><buy_goods k="0.1"/><sell_goods k="0.2"/><note text="skipped"/></first>
      <second><buy_goods k="0.1"/></second>
    </trade>
    <helper_pour><only><helper_pour_speed k="0.25"/></only></helper_pour>
    <dance><one><vegetation_life k="0.5"/></one></dance>
    <!-- a comment is no skill -->
    <trade><third><sell_goods k="0.1"/><sell_goods k="0.3"/></third></trade>
  </skills>
  <skill_limits buy_goods="0.3" sell_goods="0.5" helper_pour_speed="0.25" new_product_specific="0.15"
                attack_specific="0.2" odd="x"/>
</character>)";

struct CharacterSkillsDoc {
  CharacterSkillsDoc() { EXPECT_TRUE(document.load_string(kCharacterSkillsXml)); }
  pugi::xml_document document;
};

fh::CharacterSkills skills_from_fixture() {
  CharacterSkillsDoc doc;
  return fh::CharacterSkills(doc.document);
}

uint32_t float_bits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  return bits;
}

std::string record_of(const fh::CharacterSkills& skills) {
  std::stringbuf sink(std::ios::out | std::ios::binary);
  quern::io::OStream out(&sink);
  skills.write(out);
  EXPECT_EQ(out.state(), 0);
  return sink.str();
}

void read_record(fh::CharacterSkills& skills, const std::string& bytes) {
  std::stringbuf source(bytes, std::ios::in | std::ios::binary);
  quern::io::IStream in(&source);
  skills.read(in);
  EXPECT_EQ(in.state(), 0);
}

TEST(CharacterSkillsTest, TheDocumentGivesLevelsInOrderLimitsAndEveryDefinedSkillAtLevelZero) {
  const fh::CharacterSkills skills = skills_from_fixture();
  using Changes = fh::CharacterSkills::Changes;
  EXPECT_EQ(skills.level_defs().at("trade"),
            (std::vector<Changes>{{{"buy_goods", 0.1f}, {"sell_goods", 0.2f}}, {{"buy_goods", 0.1f}}, {{"sell_goods", 0.3f}}}));
  EXPECT_EQ(skills.level_defs().at("helper_pour"), (std::vector<Changes>{{{"helper_pour_speed", 0.25f}}}));
  EXPECT_EQ(skills.levels(), (std::map<std::string, int32_t>{{"dance", 0}, {"helper_pour", 0}, {"trade", 0}}));
  EXPECT_EQ(skills.limits().size(), 6u);
  EXPECT_EQ(skills.limits().at("odd"), 0.0f);
  EXPECT_TRUE(skills.factors().empty());
  EXPECT_TRUE(skills.improvements().empty());
  EXPECT_EQ(skills.factor("sell_goods"), 1.0f);
  EXPECT_EQ(skills.factor("never_named"), 1.0f);
  EXPECT_EQ(skills.level("helper_pour"), 0);
  EXPECT_EQ(skills.level("not_defined"), 0);
  EXPECT_TRUE(skills.can_level_up());

  // Limits by key, the specific keys through their shared prefix.
  const std::vector<std::pair<std::string, float>> limits{
      {"buy_goods", 0.3f},         {"new_product_specific_rose", 0.15f}, {"new_product_specific", 0.15f},
      {"attack_specific_ant", 0.2f}, {"new_product", 0.0f},              {"unknown", 0.0f}};
  for (const auto& c : limits) EXPECT_EQ(skills.limit(c.first), c.second) << c.first;

  // Without the two elements nothing is defined and nothing can move.
  pugi::xml_document bare;
  ASSERT_TRUE(bare.load_string("<exp_levels/><character><other/></character>"));
  fh::CharacterSkills empty(bare);
  EXPECT_TRUE(empty.level_defs().empty());
  EXPECT_TRUE(empty.limits().empty());
  EXPECT_FALSE(empty.can_level_up());
  empty.improve("sell_goods", 0.2f);
  EXPECT_EQ(empty.factor("sell_goods"), 1.0f);
}

struct ImproveCase {
  const char* key;
  std::vector<float> changes;
  // The multiplier after each change.
  std::vector<float> factors;
  float accumulated;
};

// A change or limit that would scale the game's times and prices past use is refused with its
// element named; the bound itself still reads.
TEST(CharacterSkillsTest, ChangesAndLimitsPastTheBoundOrNotFiniteAreRefused) {
  struct Case {
    const char* character;
    const char* named;
  };
  const Case cases[] = {
      {"<skills><s><l1><a k=\"nan\"/></l1></s></skills>", "/character/skills/s/l1/a/@k"},
      {"<skills><s><l1><a k=\"1e39\"/></l1></s></skills>", "/character/skills/s/l1/a/@k"},
      {"<skills><s><l1><a k=\"-100.5\"/></l1></s></skills>", "/character/skills/s/l1/a/@k"},
      {"<skill_limits a=\"0.5\" b=\"inf\"/>", "/character/skill_limits/@b"},
      {"<skill_limits a=\"1e6\"/>", "/character/skill_limits/@a"},
  };
  for (const Case& c : cases) {
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string((std::string("<character>") + c.character + "</character>").c_str()));
    try {
      fh::CharacterSkills skills(document);
      ADD_FAILURE() << c.character << ": read";
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
    }
  }
  pugi::xml_document edge;
  ASSERT_TRUE(edge.load_string("<character><skills><s><l1><a k=\"-100\"/></l1></s></skills>"
                               "<skill_limits a=\"100\"/></character>"));
  const fh::CharacterSkills skills(edge);
  EXPECT_EQ(skills.limit("a"), 100.0f);
}

TEST(CharacterSkillsTest, ImproveMovesTheMultiplierAndClampsTheAccumulatedChange) {
  const std::vector<ImproveCase> cases{
      {"buy_goods", {0.1f, 0.1f, 0.1f, 0.1f}, {0.9f, 0.8f, 0.7f, 0.7f}, 0.3f},
      {"sell_goods", {0.2f, 0.4f}, {1.2f, 1.5f}, 0.5f},
      // A negative change of a raising key lowers it, clamped on the other side.
      {"sell_goods", {-0.2f, -0.4f}, {0.8f, 0.5f}, 0.5f},
      {"new_product_specific_rose", {0.1f, 0.1f}, {0.9f, 0.85f}, 0.15f},
      {"attack_specific_ant", {0.1f, 0.3f}, {1.1f, 1.2f}, 0.2f},
      // No limit: the first change is undone at once.
      {"vegetation_life", {0.1f}, {1.0f}, 0.0f},
      {"new_product", {0.1f}, {1.0f}, 0.0f},
      // A change of 0 leaves the multiplier and the accumulated change as they were.
      {"hungry", {0.0f}, {1.0f}, 0.0f},
  };
  for (const ImproveCase& c : cases) {
    SCOPED_TRACE(c.key);
    fh::CharacterSkills skills = skills_from_fixture();
    for (size_t i = 0; i < c.changes.size(); ++i) {
      skills.improve(c.key, c.changes[i]);
      EXPECT_FLOAT_EQ(skills.factor(c.key), c.factors[i]) << "after change " << i;
    }
    EXPECT_FLOAT_EQ(skills.improvements().at(c.key), c.accumulated);
  }

  // Two specific keys share the limit but not the multiplier or the accumulated change.
  fh::CharacterSkills skills = skills_from_fixture();
  skills.improve("new_product_specific_rose", 0.1f);
  skills.improve("new_product_specific_tulip", 0.1f);
  skills.improve("new_product_specific_rose", 0.1f);
  EXPECT_FLOAT_EQ(skills.factor("new_product_specific_rose"), 0.85f);
  EXPECT_FLOAT_EQ(skills.factor("new_product_specific_tulip"), 0.9f);
  EXPECT_FLOAT_EQ(skills.improvements().at("new_product_specific_tulip"), 0.1f);
  EXPECT_FALSE(skills.limit_reached("new_product_specific_tulip"));
  EXPECT_TRUE(skills.limit_reached("new_product_specific_rose"));
}

TEST(CharacterSkillsTest, LimitReachedAndProgressFollowTheAccumulatedChange) {
  fh::CharacterSkills skills = skills_from_fixture();
  EXPECT_FALSE(skills.limit_reached("sell_goods"));
  EXPECT_EQ(skills.progress("sell_goods"), 0.0f);

  skills.improve("sell_goods", 0.4993f);
  EXPECT_FALSE(skills.limit_reached("sell_goods"));
  EXPECT_FLOAT_EQ(skills.progress("sell_goods"), 0.4993f / 0.5f);
  skills.improve("sell_goods", 0.0003f);
  EXPECT_TRUE(skills.limit_reached("sell_goods"));
  skills.improve("sell_goods", 1.0f);
  EXPECT_TRUE(skills.limit_reached("sell_goods"));
  EXPECT_EQ(skills.progress("sell_goods"), 1.0f);

  // Lowering keys count their accumulated change the same way.
  skills.improve("buy_goods", 0.1f);
  EXPECT_FLOAT_EQ(skills.progress("buy_goods"), 0.1f / 0.3f);

  // No limit, or a limit of 0: no share, and the key counts as at its limit once touched.
  skills.improve("vegetation_life", 0.1f);
  skills.improve("odd", 0.1f);
  for (const char* key : {"vegetation_life", "odd"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(skills.progress(key), 0.0f);
    EXPECT_TRUE(skills.limit_reached(key));
  }
}

TEST(CharacterSkillsTest, OptionsOfferTheNextLevelUntilEverySkillIsTaken) {
  fh::CharacterSkills skills = skills_from_fixture();
  Options options{{"stale", {}}};
  skills.level_up_options(options);
  ASSERT_EQ(options.size(), 3u);
  const fh::CharacterSkills::LevelUpOption& trade = options.at("trade");
  EXPECT_EQ(trade.skill, "trade");
  EXPECT_EQ(trade.level, 0);
  EXPECT_EQ(trade.changes, (fh::CharacterSkills::Changes{{"buy_goods", 0.1f}, {"sell_goods", 0.2f}}));
  // T = the limits of buy_goods and sell_goods; the sums take the changes as written.
  EXPECT_EQ(trade.progress, 0.0f);
  EXPECT_FLOAT_EQ(trade.next_progress, 0.3f / 0.8f);
  EXPECT_FLOAT_EQ(options.at("helper_pour").next_progress, 1.0f);
  // Keys without limits give T = 0: no share.
  EXPECT_EQ(options.at("dance").progress, 0.0f);
  EXPECT_EQ(options.at("dance").next_progress, 0.0f);

  skills.take_level(options.at("helper_pour"));
  skills.take_level(options.at("dance"));
  skills.take_level(trade);
  EXPECT_EQ(skills.level("trade"), 1);
  EXPECT_FLOAT_EQ(skills.factor("buy_goods"), 0.9f);
  EXPECT_FLOAT_EQ(skills.factor("sell_goods"), 1.2f);
  EXPECT_FLOAT_EQ(skills.factor("helper_pour_speed"), 1.25f);

  skills.level_up_options(options);
  EXPECT_EQ(options.at("trade").changes, (fh::CharacterSkills::Changes{{"buy_goods", 0.1f}}));
  EXPECT_FLOAT_EQ(options.at("trade").progress, 0.3f / 0.8f);
  EXPECT_FLOAT_EQ(options.at("trade").next_progress, 0.4f / 0.8f);
  EXPECT_TRUE(skills.can_level_up());
  skills.take_level(options.at("trade"));
  skills.level_up_options(options);
  skills.take_level(options.at("trade"));
  EXPECT_FLOAT_EQ(skills.factor("sell_goods"), 1.5f);
  EXPECT_FLOAT_EQ(skills.factor("buy_goods"), 0.8f);

  // Every level taken: empty changes, and the share does not move any more.
  EXPECT_FALSE(skills.can_level_up());
  skills.level_up_options(options);
  for (const auto& entry : options) {
    SCOPED_TRACE(entry.first);
    EXPECT_TRUE(entry.second.changes.empty());
    EXPECT_EQ(entry.second.progress, entry.second.next_progress);
  }
  EXPECT_EQ(options.at("trade").level, 3);
  EXPECT_FLOAT_EQ(options.at("trade").progress, 0.7f / 0.8f);
}

TEST(CharacterSkillsTest, TheRecordHoldsMultipliersChangesAndLevelsAndReadsBackWhole) {
  fh::CharacterSkills skills = skills_from_fixture();
  skills.improve("sell_goods", 0.25f);
  skills.improve("buy_goods", 0.25f);
  Options options;
  skills.level_up_options(options);
  skills.take_level(options.at("helper_pour"));

  using stream_bytes::Bytes;
  const Bytes expected = Bytes()
                             .u32(0)
                             .u32(3)
                             .str("buy_goods").u32(float_bits(0.75f))
                             .str("helper_pour_speed").u32(float_bits(1.25f))
                             .str("sell_goods").u32(float_bits(1.25f))
                             .u32(3)
                             .str("buy_goods").u32(float_bits(0.25f))
                             .str("helper_pour_speed").u32(float_bits(0.25f))
                             .str("sell_goods").u32(float_bits(0.25f))
                             .u32(3)
                             .str("dance").u32(0)
                             .str("helper_pour").u32(1)
                             .str("trade").u32(0);
  const std::string bytes = record_of(skills);
  EXPECT_EQ(bytes, expected.str());

  // Reading replaces the three maps; the definitions and limits stay the data's.
  fh::CharacterSkills loaded = skills_from_fixture();
  loaded.improve("attack_specific_ant", 0.1f);
  read_record(loaded, bytes);
  EXPECT_EQ(record_of(loaded), bytes);
  EXPECT_EQ(loaded.factor("attack_specific_ant"), 1.0f);
  EXPECT_EQ(loaded.limits(), skills.limits());
  EXPECT_EQ(loaded.level("helper_pour"), 1);
}

TEST(CharacterSkillsTest, SavedLevelsAgainstChangedDataOfferOnlyWhatIsDefined) {
  // "trade" saved past its three levels; "gone" no longer in the data; the rest not saved.
  using stream_bytes::Bytes;
  const Bytes saved = Bytes().u32(0).u32(0).u32(0).u32(2).str("gone").u32(2).str("trade").u32(5);
  fh::CharacterSkills skills = skills_from_fixture();
  read_record(skills, saved.str());
  Options options;
  skills.level_up_options(options);
  ASSERT_EQ(options.size(), 1u);
  const fh::CharacterSkills::LevelUpOption& trade = options.at("trade");
  EXPECT_EQ(trade.level, 5);
  EXPECT_TRUE(trade.changes.empty());
  EXPECT_FLOAT_EQ(trade.progress, 0.7f / 0.8f);
  EXPECT_EQ(trade.next_progress, trade.progress);
  EXPECT_FALSE(skills.can_level_up());
  EXPECT_EQ(skills.level("helper_pour"), 0);
}

}  // namespace
