#include "platform/folder_copies.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/env_guard.h"
#include "tests/platform/core/fs_test_folder.h"

namespace folder_copies_test {

namespace stdfs = std::filesystem;

// A player's folders below the scratch folder: data "home/data/Co/Game" (the publisher's folder
// "pub" in it) and settings "home/config/Co/Game"; the copies go to "state/replay".
class FolderCopies : public TestFolder {
 protected:
  void SetUp() override {
    TestFolder::SetUp();
    ::setenv("XDG_DATA_HOME", at("home/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", at("home/config").c_str(), 1);
    kept.data = {"*/profiles/users.id", "*/profiles/@(0|[1-9]*([0-9]))/*.game?(.damaged?(.[2-9]))", "*/grm.dat"};
    kept.settings = {"HKEY_CURRENT_USER.reg"};
    make_dir("state");
  }

  // Every entry below a folder, links as links (path -> bytes, "folder", or "link to ...").
  static std::map<std::string, std::string> listing(const std::string& folder) {
    std::map<std::string, std::string> entries;
    for (auto it = stdfs::recursive_directory_iterator(folder); it != stdfs::recursive_directory_iterator(); ++it) {
      const std::string rel = stdfs::relative(it->path(), folder).string();
      if (it->is_symlink()) {
        entries[rel] = "link to " + stdfs::read_symlink(it->path()).string();
      } else if (it->is_directory()) {
        entries[rel] = "folder";
      } else {
        std::ifstream in(it->path(), std::ios::binary);
        entries[rel] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
    }
    return entries;
  }

  void link(const std::string& to, const std::string& rel) {
    stdfs::create_directories(stdfs::path(at(rel)).parent_path());
    stdfs::create_symlink(to, at(rel));
  }

  // The copies made, the player's folders left as they were.
  bool copy(std::string* error = nullptr) {
    const auto data = listing(at("home"));
    std::string why;
    const bool made = platform::use_copies_of_player_folders(at("state/replay"), "Co/Game", kept, &why, &left_out);
    EXPECT_EQ(listing(at("home")), data) << "the player's own files changed";
    if (error) *error = why;
    EXPECT_TRUE(made || error) << why;
    return made;
  }

  platform::PlayerFiles kept;
  std::vector<std::string> left_out;

 private:
  test_support::EnvGuard config_home_{"XDG_CONFIG_HOME"};
};

TEST_F(FolderCopies, HoldOnlyTheGamesFilesAndNameWhatWasLeftOut) {
  make_file("home/data/Co/Game/pub/profiles/users.id", "list");
  make_file("home/data/Co/Game/pub/profiles/0/adventure.game", "save");
  make_file("home/data/Co/Game/pub/profiles/0/adventure.game.damaged.2", "old save");
  make_file("home/data/Co/Game/pub/profiles/0/notes.txt", "not the game's");
  make_file("home/data/Co/Game/pub/profiles/007/adventure.game", "no player's folder");
  make_file("home/data/Co/Game/pub/grm.dat", "grm");
  make_file("home/config/Co/Game/HKEY_CURRENT_USER.reg", "settings");
  make_file("home/config/Co/Game/other.ini", "another program's");
  // Someone else's tree and the whole machine, reached by links among the player's files.
  make_file("elsewhere/theirs/big.bin", std::string(100000, 'b'));
  link(at("elsewhere/theirs"), "home/data/Co/Game/pub/profiles/theirs");
  link("/", "home/data/Co/Game/pub/profiles/rootlink");

  ASSERT_TRUE(copy());
  const std::map<std::string, std::string> expected = {
      {"data", "folder"},
      {"data/Co", "folder"},
      {"data/Co/Game", "folder"},
      {"data/Co/Game/pub", "folder"},
      {"data/Co/Game/pub/grm.dat", "grm"},
      {"data/Co/Game/pub/profiles", "folder"},
      {"data/Co/Game/pub/profiles/users.id", "list"},
      {"data/Co/Game/pub/profiles/0", "folder"},
      {"data/Co/Game/pub/profiles/0/adventure.game", "save"},
      {"data/Co/Game/pub/profiles/0/adventure.game.damaged.2", "old save"},
      {"config", "folder"},
      {"config/Co", "folder"},
      {"config/Co/Game", "folder"},
      {"config/Co/Game/HKEY_CURRENT_USER.reg", "settings"},
  };
  EXPECT_EQ(listing(at("state/replay")), expected);
  const std::string theirs = stdfs::canonical(at("elsewhere/theirs")).string();
  const std::vector<std::string> named = {
      at("home/data/Co/Game/pub/profiles/0/notes.txt"),
      at("home/data/Co/Game/pub/profiles/007"),
      at("home/data/Co/Game/pub/profiles/rootlink (a link to /)"),
      at("home/data/Co/Game/pub/profiles/theirs (a link to " + theirs + ")"),
      at("home/config/Co/Game/other.ini"),
  };
  EXPECT_EQ(left_out, named);
  EXPECT_EQ(std::getenv("XDG_DATA_HOME"), at("state/replay/data"));
  EXPECT_EQ(std::getenv("XDG_CONFIG_HOME"), at("state/replay/config"));
}

// A player may keep the game's folders and files as links (into a dotfiles folder): the copies
// hold what they lead to, never the links, so the run cannot write through them.
TEST_F(FolderCopies, FollowALinkThatStandsForTheGamesOwnFolderOrFile) {
  make_file("dotfiles/fern/profiles/users.id", "list");
  make_file("dotfiles/fern/save.game", "save");
  link(at("dotfiles/fern/save.game"), "dotfiles/fern/profiles/3/adventure.game");
  link("../../../../../dotfiles/fern/profiles", "home/data/Co/Game/pub/profiles");

  ASSERT_TRUE(copy());
  EXPECT_EQ(listing(at("state/replay/data/Co/Game/pub")),
            (std::map<std::string, std::string>{{"profiles", "folder"},
                                                {"profiles/users.id", "list"},
                                                {"profiles/3", "folder"},
                                                {"profiles/3/adventure.game", "save"}}));
  EXPECT_TRUE(left_out.empty());
}

// A loop of links where the game keeps a folder is followed once: what it leads back to is no
// file of that folder.
TEST_F(FolderCopies, CopyALoopOfLinksOnce) {
  make_file("home/data/Co/Game/pub/profiles/users.id", "list");
  link(".", "home/data/Co/Game/pub/profiles/1");

  ASSERT_TRUE(copy());
  EXPECT_EQ(listing(at("state/replay/data/Co/Game/pub")),
            (std::map<std::string, std::string>{
                {"profiles", "folder"}, {"profiles/users.id", "list"}, {"profiles/1", "folder"}}));
  const std::string profiles = stdfs::canonical(at("home/data/Co/Game/pub/profiles")).string();
  EXPECT_EQ(left_out, (std::vector<std::string>{at("home/data/Co/Game/pub/profiles/1/1 (a link to " + profiles + ")"),
                                                at("home/data/Co/Game/pub/profiles/1/users.id")}));
}

// "*" stands for the publisher's folder, "profiles" and a player's number for folders: a file of
// those names, or one a link there leads to, is no file of the game's.
TEST_F(FolderCopies, OnlyAPathsLastPartMatchesAFile) {
  make_file("home/data/Co/Game/pub/profiles/users.id", "list");
  make_file("home/data/Co/Game/pub/profiles/4", "a file where a player's folder goes");
  make_file("home/data/Co/Game/pub/grm.dat", "grm");
  make_file("home/data/Co/Game/other/profiles", "a file where the profiles go");
  make_file("home/data/Co/Game/stray.bin", "a stray file");
  make_file("elsewhere/big.bin", "a file elsewhere");
  link(at("elsewhere/big.bin"), "home/data/Co/Game/stray_link");

  ASSERT_TRUE(copy());
  EXPECT_EQ(listing(at("state/replay/data/Co/Game")),
            (std::map<std::string, std::string>{{"other", "folder"},
                                                {"pub", "folder"},
                                                {"pub/grm.dat", "grm"},
                                                {"pub/profiles", "folder"},
                                                {"pub/profiles/users.id", "list"}}));
  const std::string big = stdfs::canonical(at("elsewhere/big.bin")).string();
  EXPECT_EQ(left_out, (std::vector<std::string>{at("home/data/Co/Game/other/profiles"),
                                                at("home/data/Co/Game/pub/profiles/4"),
                                                at("home/data/Co/Game/stray.bin"),
                                                at("home/data/Co/Game/stray_link (a link to " + big + ")")}));
}

// The product's folder given as a link to a machine's root: its folders are looked into for the
// game's files, its files stay where they are.
TEST_F(FolderCopies, AProductFolderLinkedToAMachinesRootCopiesNoneOfItsFiles) {
  make_file("machine/vmlinuz", "kernel");
  make_file("machine/boot/initrd.img-6", "initrd");
  link(at("machine/boot/initrd.img-6"), "machine/initrd.img");
  link(at("machine"), "home/data/Co/Game");

  ASSERT_TRUE(copy());
  EXPECT_EQ(listing(at("state/replay/data/Co/Game")), (std::map<std::string, std::string>{{"boot", "folder"}}));
  const std::string initrd = stdfs::canonical(at("machine/boot/initrd.img-6")).string();
  EXPECT_EQ(left_out, (std::vector<std::string>{at("home/data/Co/Game/boot/initrd.img-6"),
                                                at("home/data/Co/Game/initrd.img (a link to " + initrd + ")"),
                                                at("home/data/Co/Game/vmlinuz")}));
}

// The reason of the call that failed, on the path it failed on; no half copy stays behind.
TEST_F(FolderCopies, AFailureNamesItsRealReasonAndLeavesNoHalfCopy) {
  make_file("home/data/Co/Game/pub/grm.dat", "grm");
  make_file("home/data/Co/Game/pub/profiles/0/adventure.game", std::string(64 * 1024, 's'));
  std::string error;

  // The state folder stands as a file.
  stdfs::remove(at("state"));
  make_file("state", "a file");
  EXPECT_FALSE(copy(&error));
  EXPECT_EQ(error, at("state/replay") + ": Not a directory");
  EXPECT_EQ(std::getenv("XDG_DATA_HOME"), at("home/data"));
  ASSERT_TRUE(stdfs::remove(at("state")));

  // A write of the copy fails (the disk took only part of it): the copy is named, not the
  // player's file, and the copies made before it are gone.
  make_file("state/replay/data/Co/Game/pub/profiles/users.id", "the run before's");
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  small.rlim_cur = 16 * 1024;
  const auto saved_signal = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool made = copy(&error);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, saved_signal);
  EXPECT_FALSE(made);
  EXPECT_EQ(error, at("state/replay/data/Co/Game/pub/profiles/0/adventure.game") + ": File too large");
  EXPECT_FALSE(on_disk("state/replay"));
  EXPECT_EQ(std::getenv("XDG_DATA_HOME"), at("home/data"));
}

}  // namespace folder_copies_test
