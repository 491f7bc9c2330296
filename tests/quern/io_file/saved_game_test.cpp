/*
 * Checks saved files in both directions: objects are written and compared with hand-made bytes,
 * and such bytes are read back and compared with the expected values. Files cut short and blocks
 * of older or newer versions cover the failing and the tolerant paths. Each test works in a
 * scratch folder of its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "file_test_support.h"
#include "q/io/failure.h"
#include "q/io/file_stream.h"
#include "q/io/io_block.h"
#include "quern/quern_test_support.h"
#include "saved_game_shape.h"

namespace {

using quern::io::IFStream;
using quern::io::OFStream;
using quern::io::Stream;
using saved_game::Game;

// State bits that make a stream throw as soon as they are set. With mask 0 the same trouble only
// shows in state(), and the truncation test uses both ways.
const int kSaveMask = Stream::bad | Stream::fail | Stream::skipped;

class SavedGameTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return folder_ / name; }
  test_support::ScratchFolder folder_;
};

// An ASSERT that fails here ends only this helper, not the test that called it.
void expect_sample(const Game& g) {
  ASSERT_NE(g.holder, nullptr);
  EXPECT_EQ(g.holder->owner, "Ada");
  EXPECT_EQ(g.holder->coins, 250);
  ASSERT_EQ(g.weapons.size(), 2u);
  ASSERT_NE(g.weapons[0], nullptr);
  ASSERT_NE(g.weapons[1], nullptr);
  EXPECT_EQ(g.weapons[0]->kind, "hoe");
  EXPECT_EQ(g.weapons[0]->level, 2);
  EXPECT_EQ(g.weapons[1]->kind, "rake");
  // This compares addresses, so two separate hoes with equal fields would not pass.
  EXPECT_EQ(g.holder->favourite, g.weapons[0]) << "one hoe, held twice";
  EXPECT_EQ(g.recipes, (std::set<std::string>{"bread", "pie"}));
  EXPECT_EQ(g.towns, (std::set<std::string>{"Millbrook"}));
}

TEST_F(SavedGameTest, AGameIsWrittenByteExactAndReadBackShared) {
  {
    const Game g = saved_game::sample();
    OFStream out(path("game.sav").c_str(), 18, kSaveMask);
    g.write(out);
    out.close();
    EXPECT_TRUE(out.good());
    // The two owners are the holder's favourite and weapons[0]; a third would be a copy the stream
    // still held.
    EXPECT_EQ(g.weapons[0].use_count(), 2) << "closing the stream gave its copies back";
  }
  ASSERT_EQ(quern_test::read_bytes(path("game.sav")), saved_game::sample_bytes());

  Game g;
  {
    IFStream in(path("game.sav").c_str(), 1, kSaveMask);
    g.read(in);
    EXPECT_TRUE(in.good());
  }
  expect_sample(g);
  // The stream kept nothing: the hoe has its two holders, the rake and the holder one each.
  EXPECT_EQ(g.weapons[0].use_count(), 2);
  EXPECT_EQ(g.weapons[1].use_count(), 1);
  EXPECT_EQ(g.holder.use_count(), 1);

  // What was read writes the same bytes again.
  {
    // The block ends the stream's life, so the file is complete before it is compared.
    OFStream out(path("again.sav").c_str(), 18, kSaveMask);
    g.write(out);
  }
  EXPECT_EQ(quern_test::read_bytes(path("again.sav")), saved_game::sample_bytes());
}

TEST_F(SavedGameTest, ATruncatedGameEndsWithFailAndKeepsWhatWasRead) {
  const std::string bytes = saved_game::sample_bytes();
  // Cut inside the last town's name: everything before it arrived.
  quern_test::write_bytes(path("cut.sav"), bytes.substr(0, bytes.size() - 3));
  {
    Game g;
    // Mask 0 keeps the stream from throwing, so the state and the half-filled game can be examined
    // after the read.
    IFStream in(path("cut.sav").c_str(), 1, 0);
    g.read(in);
    EXPECT_EQ(in.state() & (Stream::eof | Stream::fail), Stream::eof | Stream::fail);
    // The town count of 1 was read, but the incomplete name must not enter the set.
    EXPECT_TRUE(g.towns.empty());
    ASSERT_EQ(g.weapons.size(), 2u);
    EXPECT_EQ(g.holder->favourite, g.weapons[0]);
    EXPECT_EQ(g.recipes.size(), 2u);
  }
  // The game's own mask stops the load at once; the half-read game frees cleanly.
  for (size_t cut : {size_t{30}, size_t{120}, bytes.size() - 40}) {
    SCOPED_TRACE(cut);
    quern_test::write_bytes(path("cut.sav"), bytes.substr(0, cut));
    Game g;
    IFStream in(path("cut.sav").c_str(), 1, kSaveMask);
    EXPECT_THROW(g.read(in), quern::io::Failure);
  }
}

// The statistics client's files: each block's reader knows its own highest version.
const quern::io::IoBlock ws_version("ws_version", 1);
// The number is the highest version read_version accepts and also the one write_version stores.
const quern::io::IoBlock ws_ingame_data("ws_ingame_data", 2);

struct Stats {
  std::string client;
  int32_t sessions = 0;
  int32_t minutes = -1;  // since version 2 of the in-game data

  void read(quern::io::IStream& in) {
    ws_version.read_version(in);
    in >> client;
    // A version above 2 throws here, before the fields of the block are read, since their layout
    // is unknown.
    const int v = ws_ingame_data.read_version(in);
    in >> sessions;
    // A version 1 file ends after the sessions; reading on would hit the end of the file. Skipping
    // it leaves minutes at -1.
    if (v >= 2) in >> minutes;
  }
};

// A file as a client writing the given in-game data version would leave it.
std::string stats_file(int32_t ingame_version) {
  file_test::Bytes b;
  // Version 1 of the outer block comes first, then the client, then the inner block's version and
  // its fields.
  b.header(2).u32(1).str("1.028").u32(static_cast<uint32_t>(ingame_version)).u32(12);
  if (ingame_version >= 2) b.u32(340);
  return b.str();
}

TEST_F(SavedGameTest, StatisticsBlocksLoadOlderVersionsAndRefuseNewerOnes) {
  {
    Stats s;
    s.client = "1.028";
    s.sessions = 12;
    s.minutes = 340;
    OFStream out(path("stats.dat").c_str(), 18, kSaveMask);
    ws_version.write_version(out);
    out << s.client;
    ws_ingame_data.write_version(out);
    out << s.sessions << s.minutes;
  }
  EXPECT_EQ(quern_test::read_bytes(path("stats.dat")), stats_file(2));

  struct Case {
    int32_t version;
    int32_t minutes;
  };
  for (const Case& c : {Case{1, -1}, Case{2, 340}}) {
    SCOPED_TRACE(c.version);
    quern_test::write_bytes(path("stats.dat"), stats_file(c.version));
    IFStream in(path("stats.dat").c_str(), 1, kSaveMask);
    Stats s;
    s.read(in);
    EXPECT_EQ(s.client, "1.028");
    EXPECT_EQ(s.sessions, 12);
    EXPECT_EQ(s.minutes, c.minutes);
  }
  quern_test::write_bytes(path("stats.dat"), stats_file(3));
  IFStream in(path("stats.dat").c_str(), 1, kSaveMask);
  Stats s;
  // Catching by hand gives access to the message, which EXPECT_THROW would not check.
  try {
    s.read(in);
    FAIL() << "no exception";
  } catch (const quern::io::IOVersionException& e) {
    EXPECT_STREQ(e.what(),
                 "Attempt to load a newer version (3) of io-block ws_ingame_data. The maximum supported loadable "
                 "version: 2");
  }
}

}  // namespace
