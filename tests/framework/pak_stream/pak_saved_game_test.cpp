/*
 * Reads a whole saved game from an archive entry, then a copy cut to 150 bytes, which must throw.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/pak/pak_fixture.h"
#include "framework/shell/pak_ifstream.h"
#include "framework/shell/pak_store.h"
#include "q/io/failure.h"
#include "quern/io_file/saved_game_shape.h"

namespace {

using quern::io::Stream;

// eof is left out, so reaching the end does not throw by itself.
const int kMask = Stream::bad | Stream::fail | Stream::skipped;

using PakSavedGameTest = PakFolderTest;

TEST_F(PakSavedGameTest, ASavedGameReadsOutOfAnArchiveEntry) {
  const std::string bytes = saved_game::sample_bytes();
  // A decoy under the same path: had the disk copy been opened, the game could not be read.
  PutText("saves/start.sav", "not a saved game");
  ASSERT_TRUE(GetPakStore()->RegisterPakFile(
      PutPak("saves.pak", {{"saves\\start.sav", {0, 0}, bytes}, {"saves\\cut.sav", {0, 0}, bytes.substr(0, 150)}})));

  saved_game::Game g;
  {
    quern::loom::PakIFStream in("saves/start.sav");
    ASSERT_TRUE(in.is_open());
    in.set_exceptions(kMask);
    g.read(in);
    EXPECT_TRUE(in.good());
  }
  ASSERT_NE(g.holder, nullptr);
  EXPECT_EQ(g.holder->owner, "Ada");
  ASSERT_EQ(g.weapons.size(), 2u);
  EXPECT_EQ(g.holder->favourite, g.weapons[0]);
  // The list and the holder's favourite share one object; a count of 1 would mean that it was read
  // as two.
  EXPECT_EQ(g.weapons[0].use_count(), 2);
  EXPECT_EQ(g.weapons[1]->kind, "rake");
  EXPECT_EQ(g.recipes, (std::set<std::string>{"bread", "pie"}));
  EXPECT_EQ(g.towns, (std::set<std::string>{"Millbrook"}));

  quern::loom::PakIFStream cut("saves/cut.sav");
  cut.set_exceptions(kMask);
  saved_game::Game partial;
  EXPECT_THROW(partial.read(cut), quern::io::Failure);
}

}  // namespace
