// Damaged or crafted streams end in a failed stream with every object the failed read made
// destroyed exactly once (the live counts here; AddressSanitizer sees double frees and leaks).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "io_test_support.h"
#include "q/allocator.h"
#include "q/io/containers.h"
#include "q/io/factory.h"
#include "q/io/failure.h"
#include "q/io/ptr_io.h"

using io_test::Bytes;
using quern::Ptr;
using quern::io::IStream;
using quern::io::Stream;

namespace hostile_test {

struct Counted : quern::io::Object {
  static int alive;
  Counted() { ++alive; }
  ~Counted() override { --alive; }
  void write(quern::io::OStream&) const override {}
  void read(quern::io::IStream&) override {}
};
int Counted::alive = 0;

struct Item : Counted {
  int32_t value = 0;
  void read(quern::io::IStream& s) override { s >> value; }
};
struct Quest : Counted {
  int32_t stage = 0;
  void read(quern::io::IStream& s) override { s >> stage; }
};
// Owns the object nested in its body, which is another Nest or nothing.
struct Nest : Counted {
  std::unique_ptr<quern::io::Object> inner;
  void read(quern::io::IStream& s) override { inner.reset(s.read_object()); }
};

const char kItemName[] = "struct hostile_test::Item";
const char kQuestName[] = "struct hostile_test::Quest";
const char kNestName[] = "struct hostile_test::Nest";
quern::Factory<Item, 2> item_factory(kItemName);
quern::Factory<Quest, 2> quest_factory(kQuestName);
quern::Factory<Nest, 2> nest_factory(kNestName);

// An eight-byte block made by a factory, as fixed-size records are.
class PairFactory : public quern::AbstractFactory {
 public:
  explicit PairFactory(const char* name = nullptr) : quern::AbstractFactory(name) {}
  void* allocate() override { return new char[8]; }
  void destroy(void* block) override { delete[] static_cast<char*>(block); }
  void* create() override { return new char[8](); }
  void uninitialized_copy(void*, const void*) override {}
  size_t block_size() const override { return 8; }
};

const char kPairName[] = "struct hostile_test::Pair";
PairFactory named_pair_factory(kPairName);

const int kGameMask = Stream::bad | Stream::fail | Stream::skipped;

Bytes item_record(uint32_t key, int32_t value, bool new_name) {
  return Bytes().int_record(key, kItemName, new_name ? 0 : 1, static_cast<uint32_t>(value));
}

// A count block; `name_id` 0 introduces "long".
Bytes count_block(uint32_t key, uint32_t name_id) { return Bytes().count_block(key, name_id); }

// `levels` Nest records each holding the next; the innermost holds a null record.
std::string nested(int levels) {
  // The body of level i is level i+1 whole: its header (20 bytes once the class has an id)
  // and its own body.
  std::vector<uint32_t> body(levels);
  body[levels - 1] = 12;
  for (int i = levels - 2; i >= 0; --i) body[i] = 20 + body[i + 1];
  Bytes b;
  for (int i = 0; i < levels; ++i) b.record(static_cast<uint32_t>(i + 2)).factory(kNestName, i == 0 ? 0 : 1).u32(body[i]);
  return b.record(0).str();
}

class HostileInputTest : public ::testing::Test {
 protected:
  void SetUp() override { Counted::alive = 0; }
  void TearDown() override { EXPECT_EQ(Counted::alive, 0); }
};

TEST_F(HostileInputTest, AnObjectFailingItsLengthCheckUnderTheMaskIsDestroyed) {
  // The item says 8 bytes and reads 4.
  Bytes b;
  b.record(2).new_name(kItemName).u32(8).u32(5).u32(6).record(2);
  std::stringbuf source = io_test::input(b.str());
  IStream in(&source);
  in.set_exceptions(kGameMask);
  EXPECT_THROW(in.read_object(), quern::io::Failure);
  EXPECT_EQ(Counted::alive, 0);
}

TEST_F(HostileInputTest, AnObjectOwnedThroughACountBlockTakesNoSecondOne) {
  struct Case {
    const char* what;
    Bytes second;
  } cases[] = {
      {"a new count block", Bytes().record(2).append(count_block(4, 2))},
      {"a unique count block", Bytes().record(2).append(count_block(1, 2))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool boost_first : {true, false}) {
      const Bytes b = Bytes().append(item_record(2, 5, true)).append(count_block(3, 0)).append(c.second);
      for (int mask : {0, kGameMask}) {
        std::stringbuf source = io_test::input(b.str());
        IStream in(&source);
        in.set_exceptions(mask);
        boost::shared_ptr<Item> shared;
        Ptr<Item> first, second;
        if (boost_first)
          quern::io::read_shared_ptr(in, shared);
        else
          quern::io::read_ptr(in, first);
        if (mask)
          EXPECT_THROW(quern::io::read_ptr(in, second), quern::io::Failure);
        else
          quern::io::read_ptr(in, second);
        EXPECT_NE(in.state() & Stream::fail, 0);
        EXPECT_FALSE(second);
        EXPECT_EQ(Counted::alive, 1);
        if (!boost_first) { EXPECT_EQ(first.use_count(), 1); }
      }
    }
  }
}

TEST_F(HostileInputTest, AnObjectOwnedByEnginePointersTakesNoBoostOwner) {
  // The item and its block, read by an engine pointer, then referred back to for a boost one.
  const Bytes b = Bytes().append(item_record(2, 5, true)).append(count_block(3, 0)).record(2).record(3);
  std::stringbuf source = io_test::input(b.str());
  IStream in(&source);
  Ptr<Item> engine;
  boost::shared_ptr<Item> shared;
  quern::io::read_ptr(in, engine);
  quern::io::read_shared_ptr(in, shared);
  EXPECT_EQ(in.state(), Stream::fail);
  EXPECT_FALSE(shared);
  EXPECT_EQ(engine.use_count(), 1);
  EXPECT_EQ(engine->value, 5);
}

TEST_F(HostileInputTest, BackReferencesOfAnotherKindAreRefused) {
  {
    // A 5-byte raw block referred back where an 8-byte factory block is expected.
    Bytes b;
    b.record(2).new_name("bytes").u32(5).raw("abcde").record(2);
    std::stringbuf source = io_test::input(b.str());
    IStream in(&source);
    void* raw = in.read_block(nullptr);
    ASSERT_NE(raw, nullptr);
    PairFactory pairs;
    EXPECT_EQ(in.read_block(&pairs), nullptr);
    EXPECT_EQ(in.state(), Stream::fail);
    quern::Allocator::deallocate(raw);
  }
  {
    // A raw block referred back as a pointer's count block.
    Bytes b;
    b.record(2).new_name("long").u32(4).u32(0).append(item_record(3, 5, true)).record(2);
    std::stringbuf source = io_test::input(b.str());
    IStream in(&source);
    void* raw = in.read_block(nullptr);
    Ptr<Item> p;
    quern::io::read_ptr(in, p);
    EXPECT_EQ(in.state(), Stream::fail);
    EXPECT_TRUE(p) << "the new item is kept, with a block of its own";
    EXPECT_EQ(p.use_count(), 1);
    quern::Allocator::deallocate(raw);
  }
  struct Case {
    const char* what;
    Bytes second;
    bool boost_quest;
  } cases[] = {
      {"another item joining the first item's count block", Bytes().append(item_record(4, 6, false)).record(3), false},
      {"a quest joining the item's count block",
       Bytes().record(4).new_name(kQuestName).u32(4).u32(1).record(3), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes b = Bytes().append(item_record(2, 5, true)).append(count_block(3, 0)).append(c.second);
    for (int mask : {0, kGameMask}) {
      std::stringbuf source = io_test::input(b.str());
      IStream in(&source);
      in.set_exceptions(mask);
      Ptr<Item> first, second;
      boost::shared_ptr<Quest> quest;
      quern::io::read_ptr(in, first);
      try {
        if (c.boost_quest)
          quern::io::read_shared_ptr(in, quest);
        else
          quern::io::read_ptr(in, second);
        EXPECT_EQ(mask, 0) << "no exception";
      } catch (const quern::io::Failure&) {
        EXPECT_NE(mask, 0);
      }
      EXPECT_NE(in.state() & Stream::fail, 0);
      EXPECT_EQ(first.use_count(), 1);
      EXPECT_EQ(first->value, 5);
      // The second object is refused the block and keeps one of its own (or none under the
      // mask); the teardown sees both go exactly once.
      EXPECT_LE(second.use_count(), 1);
      EXPECT_LE(Counted::alive, 2);
    }
  }
}

TEST_F(HostileInputTest, ARecordNamingABlockClassMakesNoObject) {
  Bytes b;
  b.record(2).new_name(kPairName).u32(8).u32(1).u32(2);
  for (int mask : {0, kGameMask}) {
    std::stringbuf source = io_test::input(b.str());
    IStream in(&source);
    in.set_exceptions(mask);
    if (mask)
      EXPECT_THROW(in.read_object(), quern::io::Failure);
    else
      EXPECT_EQ(in.read_object(), nullptr);
    EXPECT_NE(in.state() & Stream::fail, 0);
  }
}

TEST_F(HostileInputTest, ObjectsNestDeepAsSavesDoButNotWithoutEnd) {
  {
    std::stringbuf source = io_test::input(nested(1000));
    IStream in(&source);
    std::unique_ptr<quern::io::Object> outer(in.read_object());
    EXPECT_TRUE(outer);
    EXPECT_EQ(in.state(), 0);
    EXPECT_EQ(Counted::alive, 1000);
  }
  for (int levels : {1001, 50000}) {
    for (int mask : {0, kGameMask}) {
      SCOPED_TRACE(levels);
      std::stringbuf source = io_test::input(nested(levels));
      IStream in(&source);
      in.set_exceptions(mask);
      std::unique_ptr<quern::io::Object> outer;
      if (mask)
        EXPECT_THROW(outer.reset(in.read_object()), quern::io::Failure);
      else
        outer.reset(in.read_object());
      EXPECT_NE(in.state() & Stream::fail, 0);
      outer.reset();
      EXPECT_EQ(Counted::alive, 0);
    }
  }
}

TEST_F(HostileInputTest, AMapKeyStoredTwiceKeepsTheReplacedObjectForLaterReferences) {
  // Key 1 holds item 5, then item 6; a later pointer refers back to item 5 and its block.
  Bytes b;
  b.u32(2).u32(1).append(item_record(2, 5, true)).append(count_block(3, 0));
  b.u32(1).append(item_record(4, 6, false)).append(count_block(5, 2));
  b.record(2).record(3);
  std::map<int32_t, Ptr<Item>> items;
  Ptr<Item> later;
  {
    std::stringbuf source = io_test::input(b.str());
    IStream in(&source);
    quern::io::read_element(in, items);
    quern::io::read_ptr(in, later);
    EXPECT_EQ(in.state(), 0);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->value, 5);
    EXPECT_EQ(items.at(1)->value, 6);
  }
  EXPECT_EQ(later.use_count(), 1) << "the stream let go of the replaced entry when it closed";
  EXPECT_EQ(Counted::alive, 2);
}

}  // namespace hostile_test
