#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "io_test_support.h"
#include "q/io/boost_registry.h"
#include "q/io/factory.h"
#include "q/io/failure.h"
#include "q/io/ptr.h"
#include "q/io/ptr_io.h"
#include "q/io/vitality.h"

using io_test::Bytes;
using quern::Ptr;
using quern::io::IStream;
using quern::io::OStream;
using quern::io::Stream;

namespace {

const char kItemName[] = "class io_test::Item";

// Counts the live instances, so a test sees every object freed exactly once (ASan sees the
// rest).
struct Item : quern::io::Object {
  static int alive;
  int32_t value = 0;

  Item() { ++alive; }
  explicit Item(int32_t v) : value(v) { ++alive; }
  ~Item() override { --alive; }
  void write(quern::io::OStream& s) const override { s << value; }
  void read(quern::io::IStream& s) override { s >> value; }
};
int Item::alive = 0;

quern::Factory<Item, 2> item_factory(kItemName);

// An item record introducing the class (or naming it by id 1), with its body length and value.
Bytes item_record(uint32_t key, int32_t value, bool new_name = true) {
  return Bytes().int_record(key, kItemName, new_name ? 0 : 1, static_cast<uint32_t>(value));
}

// A count block introducing the type name "long" (or naming it by id 2, after the item's class).
Bytes count_block(uint32_t key, uint32_t content = 0, bool new_name = true) {
  return Bytes().count_block(key, new_name ? 0 : 2, content);
}

class SharedPtrTest : public ::testing::Test {
 protected:
  void SetUp() override { Item::alive = 0; }
  void TearDown() override { EXPECT_EQ(Item::alive, 0); }
};

TEST_F(SharedPtrTest, PointersCountOwnersAndHolders) {
  Ptr<Item> a(new Item(1));
  EXPECT_EQ(a.use_count(), 1);
  EXPECT_EQ(a.refs()->holders, 1);
  Ptr<Item> b;
  b.reset(a.get(), a.refs());  // shares the block
  EXPECT_EQ(a.use_count(), 2);
  EXPECT_EQ(a.refs()->holders, 2);
  b.reset(a.get(), nullptr);  // the object held already: nothing happens
  EXPECT_EQ(b.refs(), a.refs());
  // A party that keeps only the block outlives the owners without keeping the object.
  a.refs()->holders++;
  quern::PtrRefs* refs = a.refs();
  EXPECT_EQ(a.release(), 1);
  EXPECT_EQ(b.release(), 0);
  EXPECT_EQ(Item::alive, 0);
  EXPECT_EQ(refs->holders, 1);
  refs->release_holder();
}

TEST_F(SharedPtrTest, ThreePointersToOneObjectComeBackAsOneObjectOwnedThreeTimes) {
  Ptr<Item> a(new Item(42));
  Ptr<Item> b = a, c = a;
  std::stringbuf sink(std::ios::out | std::ios::binary);
  OStream out(&sink);
  quern::io::write_ptr(out, a);
  quern::io::write_ptr(out, b);
  quern::io::write_ptr(out, c);
  EXPECT_EQ(a.use_count(), 3);  // the stored 0 never shows in the live count
  // The object record, then the count block whose identity is the control block and whose
  // content is 0; then two pairs of back references.
  const Bytes golden = Bytes()
                           .append(item_record(2, 42))
                           .append(count_block(3))
                           .record(2)
                           .record(3)
                           .record(2)
                           .record(3);
  EXPECT_EQ(sink.str(), golden.str());

  std::stringbuf source = io_test::input(golden.str());
  IStream in(&source);
  Ptr<Item> x, y, z;
  quern::io::read_ptr(in, x);
  quern::io::read_ptr(in, y);
  quern::io::read_ptr(in, z);
  EXPECT_EQ(in.state(), 0);
  ASSERT_TRUE(x);
  EXPECT_EQ(x->value, 42);
  EXPECT_EQ(y.get(), x.get());
  EXPECT_EQ(z.get(), x.get());
  EXPECT_EQ(x.refs(), z.refs());
  EXPECT_EQ(x.refs()->use, 3);
  EXPECT_EQ(x.refs()->holders, 3);
  EXPECT_EQ(Item::alive, 2);
  x.reset();
  y.reset();
  EXPECT_EQ(z.release(), 0);
  EXPECT_EQ(Item::alive, 1);  // only the writer's
}

TEST_F(SharedPtrTest, ADroppedPointerFreesWhatItMadeAndLeavesWhatOthersOwn) {
  const Bytes b = Bytes()
                      .append(item_record(2, 42))
                      .append(count_block(3))
                      .record(2)
                      .record(3)
                      .append(item_record(4, 7, false))
                      .append(count_block(5, 0, false))
                      .record(4)
                      .record(5);
  std::stringbuf source = io_test::input(b.str());
  IStream in(&source);
  Ptr<Item> kept, later;
  quern::io::read_ptr(in, kept);
  quern::io::read_and_drop_ptr<Item>(in);
  quern::io::read_and_drop_ptr<Item>(in);
  EXPECT_EQ(Item::alive, 1);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept.use_count(), 1);
  // References to the dropped object and block read as null.
  quern::io::read_ptr(in, later);
  EXPECT_FALSE(later);
  EXPECT_EQ(in.state(), 0);
  EXPECT_EQ(source.in_avail(), 0);
}

TEST_F(SharedPtrTest, NullPointerIsTwoNullRecords) {
  std::stringbuf sink(std::ios::out | std::ios::binary);
  OStream out(&sink);
  quern::io::write_ptr(out, Ptr<Item>());
  EXPECT_EQ(sink.str(), Bytes().record(0).record(0).str());
  EXPECT_EQ(sink.str().size(), 24u);

  std::stringbuf source = io_test::input(sink.str());
  IStream in(&source);
  Ptr<Item> p(new Item(1));
  quern::io::read_ptr(in, p);  // what it held is given up
  EXPECT_FALSE(p);
  EXPECT_EQ(Item::alive, 0);
  EXPECT_EQ(in.state(), 0);
}

TEST_F(SharedPtrTest, OneObjectHeldByBothKindsOfPointerIsWrittenOnceAndStaysShared) {
  boost::shared_ptr<Item> shared(new Item(7));
  std::stringbuf sink(std::ios::out | std::ios::binary);
  {
    OStream out(&sink);
    quern::io::write_shared_ptr(out, shared);
    // The engine pointer the stream keeps for the boost-held object.
    Ptr<Item> engine = out.boost_registry()->find_refs<Item>(shared.get());
    ASSERT_TRUE(engine);
    quern::io::write_ptr(out, engine);
    quern::io::write_shared_ptr(out, shared);
    out.close();
    EXPECT_EQ(Item::alive, 1);  // closing deleted nothing
  }
  EXPECT_EQ(shared.use_count(), 1);
  const Bytes golden =
      Bytes().append(item_record(2, 7)).append(count_block(3)).record(2).record(3).record(2).record(3);
  EXPECT_EQ(sink.str(), golden.str());

  std::stringbuf source = io_test::input(golden.str());
  IStream in(&source);
  boost::shared_ptr<Item> first, third;
  Ptr<Item> second;
  quern::io::read_shared_ptr(in, first);
  quern::io::read_ptr(in, second);
  quern::io::read_shared_ptr(in, third);
  EXPECT_EQ(in.state(), 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->value, 7);
  EXPECT_EQ(second.get(), first.get());
  EXPECT_FALSE(first.owner_before(third) || third.owner_before(first));  // one boost control block
  in.close();
  EXPECT_EQ(first.use_count(), 2);
  EXPECT_EQ(Item::alive, 2);
  // The engine pointer never frees what boost owns, whichever goes first.
  first.reset();
  second.reset();
  EXPECT_EQ(Item::alive, 2);
  third.reset();
  EXPECT_EQ(Item::alive, 1);
}

// A game keeps one object as its base class in one list and as itself in another: both
// records come back as the one object under one count.
TEST_F(SharedPtrTest, OneObjectReadThroughTwoOfItsClassesIsOneObject) {
  boost::shared_ptr<Item> item(new Item(9));
  std::stringbuf sink(std::ios::out | std::ios::binary);
  {
    OStream out(&sink);
    quern::io::write_shared_ptr(out, boost::shared_ptr<quern::io::Object>(item));
    quern::io::write_shared_ptr(out, item);
    out.close();
  }
  EXPECT_EQ(sink.str(), Bytes().append(item_record(2, 9)).append(count_block(3)).record(2).record(3).str());

  std::stringbuf source = io_test::input(sink.str());
  IStream in(&source);
  boost::shared_ptr<quern::io::Object> as_base;
  boost::shared_ptr<Item> as_item;
  quern::io::read_shared_ptr(in, as_base);
  quern::io::read_shared_ptr(in, as_item);
  EXPECT_EQ(in.state(), 0);
  ASSERT_TRUE(as_item);
  EXPECT_EQ(as_item->value, 9);
  EXPECT_EQ(static_cast<quern::io::Object*>(as_item.get()), as_base.get());
  in.close();
  EXPECT_EQ(Item::alive, 2);
  as_base.reset();
  EXPECT_EQ(Item::alive, 2);
  as_item.reset();
  EXPECT_EQ(Item::alive, 1);
}

TEST_F(SharedPtrTest, BoostPointersKeepTheirUseCountsAcrossARoundTrip) {
  boost::shared_ptr<Item> a(new Item(1)), b(new Item(2));
  std::stringbuf sink(std::ios::out | std::ios::binary);
  OStream out(&sink);
  for (const auto* p : {&a, &b, &a, &a, &b}) quern::io::write_shared_ptr(out, *p);
  out.close();

  std::stringbuf source = io_test::input(sink.str());
  boost::shared_ptr<Item> r[5];
  {
    IStream in(&source);
    for (auto& p : r) quern::io::read_shared_ptr(in, p);
    EXPECT_EQ(in.state(), 0);
  }  // the stream dies with its table
  EXPECT_EQ(r[0]->value, 1);
  EXPECT_EQ(r[1]->value, 2);
  EXPECT_EQ(r[0].use_count(), 3);
  EXPECT_EQ(r[1].use_count(), 2);
  EXPECT_EQ(r[3], r[0]);
  EXPECT_EQ(r[4], r[1]);
}

TEST_F(SharedPtrTest, StoredCountsDoNotSetTheLiveCount) {
  // Count blocks always hold 0; one holding 7 must not keep the object alive forever.
  const Bytes b = Bytes().append(item_record(2, 5)).append(count_block(3, 7));
  std::stringbuf source = io_test::input(b.str());
  IStream in(&source);
  Ptr<Item> p;
  quern::io::read_ptr(in, p);
  ASSERT_TRUE(p);
  EXPECT_EQ(p.use_count(), 1);
  EXPECT_EQ(p.refs()->holders, 1);
}

TEST_F(SharedPtrTest, DamagedCountBlocksLoseNothingAndFreeNothingTwice) {
  struct Case {
    const char* what;
    Bytes bytes;
    int state;
    bool first_kept;    // the first pointer holds the item
    bool second_kept;   // the second one shares it
  } cases[] = {
      {"a count block of 8 bytes", Bytes().append(item_record(2, 5)).record(3).new_name("long").u32(8).u32(0).u32(0),
       Stream::fail, true, false},
      {"the data ends in the first count block", Bytes().append(item_record(2, 5)).record(3).new_name("long").u32(4),
       Stream::eof | Stream::fail, true, false},
      {"the data ends in the second pointer's count block",
       Bytes().append(item_record(2, 5)).append(count_block(3)).record(2).u32(0xFFFFFF01u), Stream::eof | Stream::fail,
       true, false},
      {"a shared object followed by a null count block",
       Bytes().append(item_record(2, 5)).append(count_block(3)).record(2).record(0), Stream::fail, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::stringbuf source = io_test::input(c.bytes.str());
    IStream in(&source);
    Ptr<Item> first, second;
    quern::io::read_ptr(in, first);
    quern::io::read_ptr(in, second);
    EXPECT_EQ(in.state(), c.state);
    EXPECT_EQ(static_cast<bool>(first), c.first_kept);
    if (first) { EXPECT_EQ(first->value, 5); }
    EXPECT_EQ(static_cast<bool>(second), c.second_kept);
    EXPECT_EQ(first.use_count(), first ? 1 : 0);
  }
}

TEST_F(SharedPtrTest, FailureUnderTheGameMaskThrowsAndLeaksNothing) {
  const Bytes b = Bytes().append(item_record(2, 5)).record(3).new_name("long").u32(4).u8(0);
  std::stringbuf source = io_test::input(b.str());
  IStream in(&source);
  in.set_exceptions(Stream::bad | Stream::fail | Stream::skipped);
  Ptr<Item> p;
  EXPECT_THROW(quern::io::read_ptr(in, p), quern::io::Failure);
  EXPECT_TRUE(p);  // the object read is not lost
}

TEST_F(SharedPtrTest, PointersToSkippedOrForeignClassesReadEmpty) {
  {
    // An unknown class is skipped; its count block belongs to nobody, and a later pointer
    // to the same object and block reads empty too.
    const Bytes b = Bytes()
                        .record(2)
                        .new_name(io_test::kGhostName)
                        .u32(5)
                        .u32(0x60057)
                        .u8(1)
                        .append(count_block(3))
                        .record(2)
                        .record(3);
    std::stringbuf source = io_test::input(b.str());
    IStream in(&source);
    Ptr<Item> p, q;
    quern::io::read_ptr(in, p);
    quern::io::read_ptr(in, q);
    EXPECT_FALSE(p);
    EXPECT_FALSE(q);
    EXPECT_EQ(in.state(), Stream::skipped);
  }
  {
    // An object of another class is refused and freed; the stream fails.
    const Bytes b = Bytes().record(2).new_name(io_test::kSeedName).u32(1).u8(3).append(count_block(3));
    std::stringbuf source = io_test::input(b.str());
    IStream in(&source);
    Ptr<Item> p;
    const std::string log = io_test::main_log_of([&] { quern::io::read_ptr(in, p); });
    EXPECT_FALSE(p);
    EXPECT_EQ(in.state(), Stream::fail);
    EXPECT_NE(log.find("Object of struct io_test::Seed found where class io_test::Item was expected."),
              std::string::npos)
        << log;
  }
}

TEST(VitalityTest, WatchersSeeTheInformerGoAndTheLastPartyFreesTheBlock) {
  quern::VitalityWatcher nobody(nullptr);
  EXPECT_FALSE(nobody.alive());

  auto informer = std::make_unique<quern::VitalityInformer>();
  quern::VitalityWatcher first(informer.get());
  quern::VitalityWatcher second(informer.get());
  EXPECT_TRUE(first.alive());
  EXPECT_TRUE(second.alive());
  EXPECT_EQ(first.informer(), informer.get());
  informer.reset();
  EXPECT_FALSE(first.alive());
  quern::VitalityWatcher late(second);  // made after the informer died
  EXPECT_FALSE(late.alive());
  // ASan reports the block if the last of the three does not free it.
}

}  // namespace
