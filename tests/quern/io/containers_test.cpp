/*
 * Checks the binary layout that containers of values, records and object pointers take in a
 * stream, and what a reader leaves behind when the data ends early. One test writes a Shapes and
 * compares it with bytes built by hand in shapes_bytes(), then reads those bytes into a second
 * Shapes, so both directions are held to the layout and not just to one another. The other
 * container reads run tables of ReadCase through check_reads(). The last two tests cover writing
 * to a failing stream and the version number of an io-block.
 */
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "io_test_support.h"
#include "q/io/containers.h"
#include "q/io/factory.h"
#include "q/io/io_block.h"

using io_test::Bytes;
using quern::io::IStream;
using quern::io::OStream;
using quern::io::Stream;

namespace {

// The factory is registered under this text and shapes_bytes() expects it in the record, so the
// stored class name is the registered one and not the C++ name, which lies in an unnamed
// namespace.
const char kQuestName[] = "class io_test::Quest";

struct Quest : quern::io::Object {
  int32_t stage = 0;
  void write(quern::io::OStream& s) const override { s << stage; }
  void read(quern::io::IStream& s) override { s >> stage; }
};
quern::Factory<Quest, 2> quest_factory(kQuestName);

// A plain 8-byte value: stored as its memory image.
struct Point {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};

// A record with its own writer and reader (string, 4 bytes, 4 bytes, 1 byte).
struct Score {
  std::string name;
  int32_t points = 0;
  int32_t level = 0;
  bool won = false;

  // Must keep the same order as read(), since nothing in the bytes marks a field. {"ann", 10, 20,
  // true} takes 4 + 3 + 4 + 4 + 1 = 16 bytes: length, letters, two numbers, one flag.
  void write(OStream& s) const { s << name << points << level << won; }
  void read(IStream& s) { s >> name >> points >> level >> won; }
  bool operator==(const Score& o) const {
    return name == o.name && points == o.points && level == o.level && won == o.won;
  }
};

// One member for each layout under test. write(), read() and shapes_bytes() must go through the
// members in the same order, because no tag separates them.
struct Shapes {
  std::map<std::string, std::list<std::string>> towns;
  std::vector<bool> flags;
  std::vector<std::vector<int32_t>> grid;
  std::set<std::string> names;
  std::map<std::string, Point> spots;
  std::vector<Score> scores;
  std::pair<int32_t, std::string> pair;
  std::map<int32_t, boost::shared_ptr<Quest>> quests;
  std::vector<Quest*> plain;  // not owned

  void write(OStream& s) const {
    quern::io::write_element(s, towns);
    quern::io::write_element(s, flags);
    quern::io::write_element(s, grid);
    // The range writers take the size as well as the iterators because the count goes in front of
    // the elements. The layout is the one read_set and read_map expect.
    quern::io::write_range(s, names.begin(), names.end(), names.size());
    quern::io::write_map_range(s, spots.begin(), spots.end(), spots.size());
    quern::io::write_element(s, scores);
    quern::io::write_element(s, pair);
    quern::io::write_element(s, quests);
    quern::io::write_element(s, plain);
  }
  void read(IStream& s) {
    quern::io::read_map(s, towns);
    quern::io::read_vector(s, flags);
    quern::io::read_vector(s, grid);
    quern::io::read_set(s, names);
    quern::io::read_map(s, spots);
    quern::io::read_vector(s, scores);
    quern::io::read_element(s, pair);
    quern::io::read_map(s, quests);
    quern::io::read_vector(s, plain);
  }
};

Bytes shapes_bytes() {
  Bytes b;
  b.u32(2).str("east").u32(2).str("a").str("bc").str("west").u32(0);  // map of lists
  b.u32(3).u8(1).u8(0).u8(1);                                          // vector<bool>
  b.u32(2).u32(2).u32(1).u32(2).u32(0);                                // vector of vectors
  b.u32(2).str("a").str("b");                                          // set, in order
  b.u32(1).str("well").u32(3).u32(0xFFFFFFFC);                         // map to 8-byte values
  b.u32(1).str("ann").u32(10).u32(20).u8(1);                           // records
  b.u32(5).str("x");                                                   // pair
  b.u32(2);                                                            // map to shared quests
  // A shared pointer takes two records, the object and a "long". Here 4 is the byte length of the
  // quest's data and 9 its stage. The second entry repeats numbers 2 and 3 with nothing after
  // them, so a quest held twice is stored once.
  b.u32(1).record(2).new_name(kQuestName).u32(4).u32(9).record(3).new_name("long").u32(4).u32(0);
  b.u32(2).record(2).record(3);
  // Record 4 is a new Quest with u32(1) where the first one spelled its class name, then length 4
  // and stage 6. The second pointer just repeats the 4, and record 0 is null.
  b.u32(3).record(4).u32(1).u32(4).u32(6).record(4).record(0);       // objects by pointer
  return b;
}

template <class C>
struct ReadCase {
  const char* what;
  Bytes bytes;
  C expected;
  // Expected state bits of the stream after the read: 0 when it went through, eof and fail
  // together when the data ran out.
  int state;
};

// Reads each case with the reader given and compares the container and the state.
template <class C, class Reader>
void check_reads(const std::vector<ReadCase<C>>& cases, Reader reader) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::stringbuf source = io_test::input(c.bytes.str());
    IStream in(&source);
    C value;
    reader(in, value);
    // Compared after failed reads too, since the partial contents are part of what a case fixes.
    EXPECT_EQ(value, c.expected);
    EXPECT_EQ(in.state(), c.state);
  }
}

}  // namespace

TEST(ContainersTest, NestedShapesHaveTheirExactBytesAndReadBack) {
  Shapes shapes;
  shapes.towns = {{"east", {"a", "bc"}}, {"west", {}}};
  shapes.flags = {true, false, true};
  shapes.grid = {{1, 2}, {}};
  // Given out of order on purpose: the set sorts them, so the bytes hold "a" before "b".
  shapes.names = {"b", "a"};
  shapes.spots = {{"well", Point{3, -4}}};
  shapes.scores = {{"ann", 10, 20, true}};
  shapes.pair = {5, "x"};
  boost::shared_ptr<Quest> quest(new Quest);
  quest->stage = 9;
  shapes.quests = {{1, quest}, {2, quest}};
  Quest loose;
  loose.stage = 6;
  shapes.plain = {&loose, &loose, nullptr};

  std::stringbuf sink(std::ios::out | std::ios::binary);
  OStream out(&sink);
  shapes.write(out);
  EXPECT_EQ(out.state(), 0);
  EXPECT_EQ(sink.str(), shapes_bytes().str());

  // Reads the bytes built by hand, not the sink, so a mistake in the writer cannot hide one in the
  // reader.
  std::stringbuf source = io_test::input(shapes_bytes().str());
  IStream in(&source);
  Shapes back;
  back.names = {"stale"};  // readers empty their container first
  back.read(in);
  EXPECT_EQ(in.state(), 0);
  EXPECT_EQ(back.towns, shapes.towns);
  EXPECT_EQ(back.flags, shapes.flags);
  EXPECT_EQ(back.grid, shapes.grid);
  EXPECT_EQ(back.names, shapes.names);
  EXPECT_EQ(back.spots, shapes.spots);
  EXPECT_EQ(back.scores, shapes.scores);
  EXPECT_EQ(back.pair, shapes.pair);
  // Asserted first, because operator[] below would insert an empty pointer for a missing key.
  ASSERT_EQ(back.quests.size(), 2u);
  ASSERT_TRUE(back.quests[1]);
  EXPECT_EQ(back.quests[1]->stage, 9);
  EXPECT_EQ(back.quests[2], back.quests[1]);
  ASSERT_EQ(back.plain.size(), 3u);
  // Objects read through plain pointers belong to the caller. The first two entries are the same
  // object, so a single owner must take it.
  std::unique_ptr<Quest> read_loose(back.plain[0]);
  ASSERT_TRUE(read_loose);
  EXPECT_EQ(read_loose->stage, 6);
  EXPECT_EQ(back.plain[1], back.plain[0]);
  EXPECT_EQ(back.plain[2], nullptr);
}

TEST(ContainersTest, SequenceReadsStopAtTheFirstFailureAndKeepWhatArrived) {
  // A list keeps the element that was being read when the data ended: the length says 4, two
  // letters arrive, and "tw" stays while the third element is not tried. The count 0xFFFFFFFE is a
  // marker saying that the real count follows it.
  check_reads<std::list<std::string>>(
      {
          {"data ends inside the second of three", Bytes().u32(3).str("one").u32(4).raw("tw"),
           {"one", "tw"}, Stream::eof | Stream::fail},
          {"the extra-count marker", Bytes().u32(0xFFFFFFFE).u32(2).str("a").str("b"), {"a", "b"}, 0},
          {"the marker without its count", Bytes().u32(0xFFFFFFFE), {}, Stream::eof | Stream::fail},
          {"no count at all", Bytes(), {}, Stream::eof | Stream::fail},
          {"an empty-string marker inside", Bytes().u32(1).u32(0xFFFFFFFF), {""}, 0},
      },
      [](IStream& in, std::list<std::string>& v) { quern::io::read_list(in, v); });

  // After a count of 0 the 99 is not taken as an element. In the last case two of four bytes
  // arrive, the low ones, and the missing high bytes read as zero, giving 0x0102.
  check_reads<std::vector<int32_t>>(
      {
          {"the extra-count marker", Bytes().u32(0xFFFFFFFE).u32(2).u32(7).u32(8), {7, 8}, 0},
          {"zero elements", Bytes().u32(0).u32(99), {}, 0},
          {"a partial element stays as it arrived", Bytes().u32(2).u32(7).u16(0x0102), {7, 0x0102},
           Stream::eof | Stream::fail},
      },
      [](IStream& in, std::vector<int32_t>& v) { quern::io::read_vector(in, v); });

  // A stored byte of 2 reads as true, not just 1.
  check_reads<std::vector<bool>>(
      {
          {"bytes as bools", Bytes().u32(0xFFFFFFFE).u32(3).u8(1).u8(0).u8(2), {true, false, true}, 0},
      },
      [](IStream& in, std::vector<bool>& v) { quern::io::read_vector(in, v); });
}

TEST(ContainersTest, MapAndSetReadsTakeEveryCountLiterallyAndResolveRepeatedKeys) {
  // Maps know no marker: 0xFFFFFFFE is the number of entries, so the 2 and 5 after it form the
  // entry {2, 5} and the data then ends. A list would have read that 2 as its count. An entry goes
  // in once key and value are both there, so key 2 without a value leaves no trace.
  check_reads<std::map<int32_t, int32_t>>(
      {
          {"a repeated key keeps the later value", Bytes().u32(3).u32(1).u32(10).u32(2).u32(20).u32(1).u32(30),
           {{1, 30}, {2, 20}}, 0},
          {"0xFFFFFFFE is a count", Bytes().u32(0xFFFFFFFE).u32(2).u32(5), {{2, 5}}, Stream::eof | Stream::fail},
          {"an entry cut short is left out", Bytes().u32(2).u32(1).u32(10).u32(2), {{1, 10}},
           Stream::eof | Stream::fail},
      },
      [](IStream& in, std::map<int32_t, int32_t>& v) { quern::io::read_map(in, v); });

  // The opposite of the map of numbers above, where 30 replaced 10 under key 1.
  check_reads<std::map<std::string, std::string>>(
      {
          {"text maps keep the earlier value", Bytes().u32(2).str("k").str("first").str("k").str("second"),
           {{"k", "first"}}, 0},
      },
      [](IStream& in, std::map<std::string, std::string>& v) { quern::io::read_map(in, v); });

  // Three stored elements may give a set of two without an error. Unlike a list, a set drops the
  // element that was cut short, so "x" does not appear.
  check_reads<std::set<std::string>>(
      {
          {"a repeated element", Bytes().u32(3).str("b").str("a").str("b"), {"a", "b"}, 0},
          {"an element cut short is left out", Bytes().u32(2).str("a").u32(3).raw("x"), {"a"},
           Stream::eof | Stream::fail},
      },
      [](IStream& in, std::set<std::string>& v) { quern::io::read_set(in, v); });
}

TEST(ContainersTest, WritersStopAtTheFirstFailure) {
  // Room for the count and one text: the second text fails and the third is not tried.
  io_test::FullSink sink(4 + 5 + 2);
  OStream out(&sink);
  const std::vector<std::string> texts = {"a", "bb", "c"};
  quern::io::write_range(out, texts.begin(), texts.end(), texts.size());
  EXPECT_EQ(out.state(), Stream::eof | Stream::fail);
  // The 11 bytes hold the count (4), the text "a" with its length (5) and the low half of the
  // length of "bb" (2). What was written before the failure stays in the sink.
  EXPECT_EQ(sink.str(), Bytes().u32(3).str("a").u16(2).str());

  // A failed stream takes nothing, not even the count.
  std::stringbuf later(std::ios::out | std::ios::binary);
  OStream failed(&later);
  failed.add_state(Stream::fail);
  quern::io::write_element(failed, std::map<int32_t, int32_t>{{1, 2}});
  EXPECT_EQ(later.str(), "");
}

TEST(IoBlockTest, OlderAndCurrentVersionsLoadAndNewerOnesAreRefused) {
  const quern::io::IoBlock block("grm_group", 1);
  std::stringbuf sink(std::ios::out | std::ios::binary);
  OStream out(&sink);
  block.write_version(out);
  EXPECT_EQ(sink.str(), Bytes().u32(1).str());

  // An older version is accepted and returned as stored, so the caller can tell which layout
  // follows.
  for (int32_t stored : {0, 1}) {
    std::stringbuf source = io_test::input(Bytes().u32(static_cast<uint32_t>(stored)).str());
    IStream in(&source);
    EXPECT_EQ(block.read_version(in), stored);
  }

  std::stringbuf source = io_test::input(Bytes().u32(2).u32(77).str());
  IStream in(&source);
  std::string message;
  // Every report names its site; this throw makes none.
  quern::last_throw_site = quern::ThrowSite{"untouched", 0, "untouched"};
  try {
    block.read_version(in);
  } catch (const quern::io::IOVersionException& e) {
    message = e.what();
  }
  // Also fails when nothing was thrown, as the message would still be empty.
  EXPECT_EQ(message,
            "Attempt to load a newer version (2) of io-block grm_group. The maximum supported loadable version: 1");
  EXPECT_STREQ(quern::last_throw_site.function, "untouched");
  // A refused version is reported by the exception alone; the stream itself has not failed.
  EXPECT_EQ(in.state(), 0);
}
