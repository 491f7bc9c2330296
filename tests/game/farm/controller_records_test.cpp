// The saved controller list: each controller an object record under its class name with its
// count block, and every controller read back has already arrived.
#include <gtest/gtest.h>

#include <sstream>

#include <boost/make_shared.hpp>

#include "game/farm/controller_list.h"
#include "game/farm/drop_bug_item_controller.h"
#include "game/farm/drop_product_controller.h"
#include "game/farm/gather_product_effect_controller.h"
#include "game/farm/quest_item.h"
#include "game/progress/registrations.h"
#include "game/support/game_harness.h"
#include "q/io/factory.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "quern/io/stream_bytes.h"

namespace {

namespace fh = quern::fern_hollow;
using quern::math::Point2;
using stream_bytes::Bytes;

// The strings carry the leading "class " because a record names its class exactly this way. The
// factories below are registered under the same constants, so changing a spelling in one place
// only would leave the reader unable to match the record to its maker.
const char kDropName[] = "class quern::fern_hollow::DropProductController";
const char kGatherName[] = "class quern::fern_hollow::GatherProductEffectController";

// The program registers these at start-up; the test does it for itself.
quern::Factory<fh::DropProductController, 2> drop_factory(kDropName);
quern::Factory<fh::GatherProductEffectController, 2> gather_factory(kGatherName);

// A fall under way to (100, 400) and a flight, both unfinished.
Bytes list_body(uint32_t count_word, bool escaped) {
  // The second word is the count itself in the plain form. In the escaped form the caller passes
  // 0xFFFFFFFE there and the real count, 2, follows in a word of its own.
  Bytes b = Bytes().u32(0).u32(count_word);
  if (escaped) b.u32(2);
  // Each length counts the payload after it, without the class name or the closing count block.
  // The fall has 4 + 4 + 1 + 4 + 4 = 17 bytes and the flight, which stores no points, 4 + 4 + 1 =
  // 9. Record and count block numbers rise together through the stream: 2, 3, 4, 5.
  return b.record(2)
      .new_name(kDropName)
      .u32(17)
      .u32(0)
      .u32(0)
      .u8(0)
      .u32(100)
      .u32(400)
      .count_block(3, 0)
      .record(4)
      .new_name(kGatherName)
      .u32(9)
      .u32(0)
      .u32(0)
      .u8(0)
      .count_block(5, 2);
}

// The comparison is byte for byte, so it also fixes what is left out: neither the start of the
// fall nor its present height is in the expected bytes, only the target.
TEST(ControllerRecordsTest, TheListIsWrittenAsObjectRecordsOfItsControllers) {
  game_test::GameHarness harness;
  fh::ControllerList list;
  auto drop = boost::make_shared<fh::DropProductController>(Point2<int>(100, 100), Point2<int>(100, 400));
  // After 0.1 s the fall has covered 0.1 × 510 = 51 of its 300 pixels, so it is written while
  // unfinished.
  drop->update(0.1f);
  list.add(drop);
  list.add(boost::make_shared<fh::GatherProductEffectController>(Point2<int>(10, 10), Point2<int>(50, 50), nullptr));
  std::stringbuf sink(std::ios::out | std::ios::binary);
  quern::io::OStream out(&sink);
  list.write(out);
  EXPECT_EQ(out.state(), 0);
  EXPECT_EQ(sink.str(), list_body(2, false).str());
}

TEST(ControllerRecordsTest, ReadControllersHaveArrivedAndAFallIsAtItsTarget) {
  for (bool escaped : {false, true}) {
    SCOPED_TRACE(escaped ? "count behind the escape" : "plain count");
    std::stringbuf source(list_body(escaped ? 0xFFFFFFFEu : 2, escaped).str(), std::ios::in | std::ios::binary);
    quern::io::IStream in(&source);
    fh::ControllerList list;
    list.read(in);
    EXPECT_EQ(in.state(), 0);
    ASSERT_EQ(list.controllers().size(), 2u);
    // The casts prove that the factory made the class named in the record. The assertion after
    // this one keeps a failed cast from being dereferenced below.
    auto* drop = dynamic_cast<fh::DropProductController*>(list.controllers().front().get());
    ASSERT_TRUE(drop);
    EXPECT_TRUE(drop->is_finished());
    EXPECT_EQ(drop->position().x, 100);
    EXPECT_EQ(drop->position().y, 400);
    EXPECT_TRUE(dynamic_cast<fh::GatherProductEffectController*>(list.controllers().back().get()));
    EXPECT_TRUE(list.controllers().back()->is_finished()) << "a flight in the air is not shown again";
    // Both controllers are finished on arrival, so a single update is enough to drop them from the
    // list.
    list.update(0.1f);
    EXPECT_TRUE(list.controllers().empty());
  }
}

// An acorn falling from (10, 20) to (10, 30), 3 pixels down: the item's record sits inside the
// controller's and carries the point it was handed.
Bytes falling_item_list() {
  // The item is built first because its whole size goes into the controller's length. Its own 26
  // bytes are 9 of leading fields, 9 for "acorn" (a four-byte length and five letters) and 8 for
  // the point.
  const Bytes item = Bytes()
                         .record(3)
                         .new_name("class quern::fern_hollow::QuestItem")
                         .u32(26)
                         .u32(0)
                         .u32(0)
                         .u8(0)
                         .str("acorn")
                         .u32(10)
                         .u32(23)
                         .count_block(4, 0);
  // The 25 bytes besides the item are 9 of leading fields and two points of 8 bytes each: the
  // present one, (10, 23), and then the landing point, (10, 30).
  return Bytes()
      .u32(0)
      .u32(1)
      .record(2)
      .new_name("class quern::fern_hollow::DropBugItemController")
      .u32(static_cast<uint32_t>(25 + item.size()))
      .u32(0)
      .u32(0)
      .u8(0)
      .u32(10)
      .u32(23)
      .u32(10)
      .u32(30)
      .append(item)
      .count_block(5, 3);
}

TEST(ControllerRecordsTest, AFallingQuestItemIsStoredWithItsControllerAndLandsWhenRead) {
  game_test::GameHarness harness;
  // The program's own registration table makes both classes.
  fh::register_savable_game_classes();
  // The item is given no position here, because the controller places it.
  auto acorn = boost::make_shared<fh::QuestItem>();
  acorn->set_name("acorn");
  fh::ControllerList list;
  auto drop = boost::make_shared<fh::DropBugItemController>(Point2<int>(10, 20), Point2<int>(10, 30), acorn);
  drop->update(0.005f);
  list.add(drop);
  std::stringbuf sink(std::ios::out | std::ios::binary);
  quern::io::OStream out(&sink);
  list.write(out);
  EXPECT_EQ(out.state(), 0);
  EXPECT_EQ(sink.str(), falling_item_list().str());

  // Reading starts from the handmade bytes and not from the sink, so a mistake shared by the
  // writer and the reader cannot cancel itself out.
  std::stringbuf source(falling_item_list().str(), std::ios::in | std::ios::binary);
  quern::io::IStream in(&source);
  fh::ControllerList read;
  read.read(in);
  EXPECT_EQ(in.state(), 0);
  ASSERT_EQ(read.controllers().size(), 1u);
  auto* fall = dynamic_cast<fh::DropBugItemController*>(read.controllers().front().get());
  ASSERT_TRUE(fall);
  EXPECT_TRUE(fall->is_finished());
  EXPECT_EQ(fall->position(), Point2<int>(10, 30));
  ASSERT_TRUE(fall->item());
  EXPECT_EQ(fall->item()->name(), "acorn");
  // The record stored the item at (10, 23), so this holds only if reading moves the item along
  // with the finished fall.
  EXPECT_EQ(fall->item()->position(), Point2<int>(10, 30)) << "the item lies at the landing point";
}

}  // namespace
