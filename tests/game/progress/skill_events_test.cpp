// Skill events: the counters read from the skills document, the counting of harvests and kills
// from their templates up to the key's limit, the pending queue and the saved record.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

#include "game/progress/character_skills.h"
#include "game/progress/skill_events.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "quern/io/stream_bytes.h"

namespace {

namespace fh = quern::fern_hollow;
using Pending = std::map<std::string, float>;

// "kill_bugs_specific" pays on every kill; "attack_specific_wasp" has stages of its own.
const char kSkillEventsXml[] = R"(<exp_levels/>
<character>
  <skill_limits new_product_specific="0.15" attack_specific="0.2"/>
  <events>
    <gather_product>
      <stage value="3"><new_product_specific k="0.05"/></stage>
      <stage value="5"><a k="0.04"/><plain/><a k="0.06"/></stage>
    </gather_product>
    <kill_bugs_specific><once value="1"><attack_specific k="0.1"/></once></kill_bugs_specific>
    <attack_specific_wasp><first value="2"/><!-- pays nothing --></attack_specific_wasp>
    <attack_specific_wasp><second><attack_specific k="0.12"/></second></attack_specific_wasp>
  </events>
</character>)";

// A skill set and an event table loaded from the same document: the skills take their limits from
// it, the events their counters. Each test makes its own pair, so counts, payouts and improvements
// do not carry over.
struct SkillEventsFixture {
  SkillEventsFixture() : skills(document_of()) { events.load_table(document_of()); }
  // Parsed once, on the first call, and shared as const by the fixtures that follow. Loading a
  // table from it must leave it unchanged, as a later fixture reads it again.
  static const pugi::xml_document& document_of() {
    static pugi::xml_document document;
    static const bool loaded = document.load_string(kSkillEventsXml);
    EXPECT_TRUE(loaded);
    return document;
  }
  // The skills go in as a pointer because count_harvest accepts null for them; count_kill takes a
  // reference.
  void harvest(const std::string& kind, int times) {
    for (int i = 0; i < times; ++i) events.count_harvest(kind, &skills);
  }
  // Empties the queue as well as returning it, so a second call straight after gives an empty map.
  Pending taken() {
    Pending out;
    events.take_pending(out);
    return out;
  }

  fh::CharacterSkills skills;
  fh::SkillEvents events;
};

// Copies the bit pattern, so that a float can be compared with the 32-bit word the stream holds. A
// cast of the value would round it to a whole number instead.
uint32_t stage_float_bits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  return bits;
}

std::string events_record(const fh::SkillEvents& events) {
  std::stringbuf sink(std::ios::out | std::ios::binary);
  quern::io::OStream out(&sink);
  events.write(out);
  EXPECT_EQ(out.state(), 0);
  return sink.str();
}

void read_events_record(fh::SkillEvents& events, const std::string& bytes) {
  std::stringbuf source(bytes, std::ios::in | std::ios::binary);
  quern::io::IStream in(&source);
  events.read(in);
  EXPECT_EQ(in.state(), 0);
}

TEST(SkillEventsTest, TheTableHoldsEveryCounterWithItsStagesInOrder) {
  SkillEventsFixture f;
  // The document has four elements under "events", but two share the name attack_specific_wasp and
  // become one counter.
  ASSERT_EQ(f.events.counters().size(), 3u);
  const fh::SkillEvents::Stages& gather = f.events.counters().at("gather_product");
  ASSERT_EQ(gather.size(), 2u);
  EXPECT_EQ(gather.front().remaining, 3.0f);
  EXPECT_EQ(gather.front().changes, (Pending{{"new_product_specific", 0.05f}}));
  EXPECT_EQ(gather.back().remaining, 5.0f);
  // The two "a" entries of the stage add up, 0.04 + 0.06 = 0.1, while "plain" has no k and leaves
  // no entry. The sum is rounded, hence the tolerant comparison.
  EXPECT_FLOAT_EQ(gather.back().changes.at("a"), 0.1f);
  EXPECT_EQ(gather.back().changes.size(), 1u);
  // A counter named twice appends; a stage without "value" needs no event.
  const fh::SkillEvents::Stages& wasp = f.events.counters().at("attack_specific_wasp");
  ASSERT_EQ(wasp.size(), 2u);
  EXPECT_EQ(wasp.front().remaining, 2.0f);
  EXPECT_TRUE(wasp.front().changes.empty());
  EXPECT_EQ(wasp.back().remaining, 0.0f);

  // Loading again starts over; a document without events leaves no counter.
  f.events.load_table(SkillEventsFixture::document_of());
  // Two stages again and not four, so a reload replaces the counters and does not append to them.
  EXPECT_EQ(f.events.counters().at("gather_product").size(), 2u);
  pugi::xml_document bare;
  ASSERT_TRUE(bare.load_string("<character><skills/></character>"));
  f.events.load_table(bare);
  EXPECT_TRUE(f.events.counters().empty());
  // With the table empty there is no template to copy, so neither harvests nor kills start a
  // counter or pay.
  f.harvest("rose", 5);
  f.events.count_kill("ant", f.skills);
  EXPECT_TRUE(f.events.pending().empty());
}

// A number the saved counters could not hold back is refused with its element named; so is a sum
// of changes that runs past the float range.
TEST(SkillEventsTest, ATableValueThatIsNoFiniteFloatIsRefused) {
  // 1e39 lies above the largest float, about 3.4e38. Each 3e38 still fits, but their sum of 6e38
  // does not, so the check has to cover the total and not just the single values.
  for (const char* events : {R"(<g><s value="nan"/></g>)", R"(<g><s value="1e39"/></g>)",
                             R"(<g><s value="1"><a k="-inf"/></s></g>)",
                             R"(<g><s value="1"><a k="3e38"/><a k="3e38"/></s></g>)"}) {
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string((std::string("<character><events>") + events + "</events></character>").c_str()));
    fh::SkillEvents table;
    try {
      table.load_table(document);
      ADD_FAILURE() << events << ": read";
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find("/character/events/g/s"), std::string::npos) << error.what();
    }
  }
}

TEST(SkillEventsTest, HarvestsOfOneKindPayAtTheEndOfEachStageAndTheTemplateStartsOver) {
  SkillEventsFixture f;
  const std::string rose = "new_product_specific_rose";
  // The template gather_product has stages of 3 and 5 harvests. Two of the first three are counted
  // here, so nothing is paid yet.
  f.harvest("rose", 2);
  EXPECT_TRUE(f.events.pending().empty());
  f.harvest("tulip", 1);
  f.harvest("rose", 1);
  // The third rose ends the first stage. The tulip in between had no part in it, as each kind
  // counts under its own key.
  EXPECT_EQ(f.taken(), (Pending{{rose, 0.05f}}));
  f.harvest("rose", 4);
  EXPECT_TRUE(f.events.pending().empty());
  f.harvest("rose", 1);
  ASSERT_EQ(f.events.pending().size(), 1u);
  // The template's second stage names "a", yet the payout of 0.04 + 0.06 stands under the rose
  // key: a stage pays to the key being counted, not to the name in its element.
  EXPECT_FLOAT_EQ(f.events.pending().at(rose), 0.1f);
  // After the last stage the counter is removed, which is what lets the next harvest copy the
  // template afresh.
  EXPECT_EQ(f.events.counters().count(rose), 0u);
  f.taken();

  // The ninth harvest copies the template again and counts itself.
  f.harvest("rose", 1);
  EXPECT_EQ(f.events.counters().at(rose).size(), 2u);
  EXPECT_EQ(f.events.counters().at(rose).front().remaining, 2.0f);
  // The other kind kept its own count.
  EXPECT_EQ(f.events.counters().at("new_product_specific_tulip").front().remaining, 2.0f);
  // The counting runs on copies; the template must keep its 3 or later kinds would start with a
  // shortened stage.
  EXPECT_EQ(f.events.counters().at("gather_product").front().remaining, 3.0f);

  // A vegetation on no farm counts nothing.
  f.events.count_harvest("tulip", nullptr);
  EXPECT_EQ(f.events.counters().at("new_product_specific_tulip").front().remaining, 2.0f);
}

TEST(SkillEventsTest, KillsCountFromTheFirstAndPayoutsAddUpUntilTaken) {
  SkillEventsFixture f;
  f.events.count_kill("ant", f.skills);
  f.events.count_kill("ant", f.skills);
  // The template kill_bugs_specific has a single stage of one kill, so each ant starts, finishes
  // and removes its counter and pays 0.1, which makes 0.2 after two.
  EXPECT_EQ(f.events.counters().count("attack_specific_ant"), 0u);
  ASSERT_EQ(f.events.pending().size(), 1u);
  EXPECT_FLOAT_EQ(f.events.pending().at("attack_specific_ant"), 0.2f);

  // A listed event key runs its own stages first: two kills for nothing, one for 0.12, then
  // the template's.
  for (int i = 0; i < 3; ++i) f.events.count_kill("wasp", f.skills);
  // The stage without a value still takes a kill of its own: the second kill ends the first stage,
  // and the third pays 0.12. The fourth finds the counter gone and adds the template's 0.1, giving
  // 0.22.
  EXPECT_FLOAT_EQ(f.events.pending().at("attack_specific_wasp"), 0.12f);
  f.events.count_kill("wasp", f.skills);
  EXPECT_FLOAT_EQ(f.events.pending().at("attack_specific_wasp"), 0.22f);

  // A take with something pending replaces the whole map, so "kept" is lost. With nothing pending
  // it returns false and leaves the map as it was.
  Pending out{{"kept", 1.0f}};
  EXPECT_TRUE(f.events.take_pending(out));
  EXPECT_EQ(out.size(), 2u);
  EXPECT_EQ(out.count("kept"), 0u);
  EXPECT_TRUE(f.events.pending().empty());
  EXPECT_FALSE(f.events.take_pending(out));
  EXPECT_EQ(out.size(), 2u);
}

TEST(SkillEventsTest, AReachedLimitStopsNewCountersButNotTheOneUnderWay) {
  SkillEventsFixture f;
  const std::string rose = "new_product_specific_rose";
  f.harvest("rose", 1);
  // Exactly the limit set for new_product_specific, which also holds for the longer rose key;
  // reaching it is enough, it need not be passed. The harvest above came first so that a counter
  // is already under way.
  f.skills.improve(rose, 0.15f);
  ASSERT_TRUE(f.skills.limit_reached(rose));
  f.harvest("rose", 7);
  // One harvest before the limit and seven after make the eight of both stages, so the copy runs
  // to its end and pays 0.05 + 0.1.
  EXPECT_FLOAT_EQ(f.taken().at(rose), 0.15f);
  EXPECT_EQ(f.events.counters().count(rose), 0u);
  f.harvest("rose", 10);
  EXPECT_EQ(f.events.counters().count(rose), 0u);
  EXPECT_TRUE(f.events.pending().empty());

  // 0.3 is past the limit of 0.2. A kill would otherwise pay at once, so the empty queue shows
  // that no counter was started.
  f.skills.improve("attack_specific_ant", 0.3f);
  f.events.count_kill("ant", f.skills);
  EXPECT_TRUE(f.events.pending().empty());
  EXPECT_EQ(f.events.counters().count("attack_specific_ant"), 0u);
}

TEST(SkillEventsTest, TheRecordReadsBackWholeAndAStageContinuesWhereItWasSaved) {
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(
      "<character><events><gather_product><s value=\"3\"><x k=\"0.25\"/></s></gather_product></events></character>"));
  fh::CharacterSkills skills(document);
  fh::SkillEvents events;
  events.load_table(document);
  events.count_harvest("rose", &skills);
  // The key to count and the template to copy are given separately. Three events use up the stage
  // of 3, so "sell" leaves 0.25 pending and no counter, while the rose counter stands at 2.
  events.count_event("sell", "gather_product", skills);
  events.count_event("sell", "gather_product", skills);
  events.count_event("sell", "gather_product", skills);

  using stream_bytes::Bytes;
  // Layout of one stage: a zero word, the remaining count as float bits, the number of changes,
  // then name and amount for each.
  auto stage = [](float remaining) {
    return Bytes().u32(0).u32(stage_float_bits(remaining)).u32(1).str("x").u32(stage_float_bits(0.25f));
  };
  const Bytes expected = Bytes()
                             .u32(0)
                             .u32(1).str("sell").u32(stage_float_bits(0.25f))
                             .u32(2)
                             .str("gather_product").u32(1).append(stage(3.0f))
                             .str("new_product_specific_rose").u32(1).append(stage(2.0f));
  // The pending payouts come before the counters, both in name order, and the untouched template
  // is saved along with the running copy.
  const std::string bytes = events_record(events);
  EXPECT_EQ(bytes, expected.str());

  fh::SkillEvents loaded;
  loaded.load_table(document);
  // Leaves a counter that is not in the record. The read has to drop it, or the record written
  // next would differ from the one read.
  loaded.count_event("stale", "gather_product", skills);
  read_events_record(loaded, bytes);
  EXPECT_EQ(events_record(loaded), bytes);
  // Two harvests complete the stage saved with 2 remaining; a count restarted at 3 would pay
  // nothing yet. 0.25 is exact in binary, so the comparison can be exact too.
  loaded.count_harvest("rose", &skills);
  loaded.count_harvest("rose", &skills);
  EXPECT_EQ(loaded.pending().at("new_product_specific_rose"), 0.25f);

  // A stage list may carry its count behind the extra-count marker.
  const Bytes escaped =
      Bytes().u32(0).u32(0).u32(1).str("new_product_specific_rose").u32(0xFFFFFFFEu).u32(1).append(stage(2.0f));
  // No table is loaded here, so the counter found below comes from the record alone.
  fh::SkillEvents from_escaped;
  read_events_record(from_escaped, escaped.str());
  EXPECT_EQ(from_escaped.counters().at("new_product_specific_rose").front().remaining, 2.0f);
}

}  // namespace
