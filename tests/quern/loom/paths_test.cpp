#include "src/quern/loom/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "q/guest_run.h"
#include "quern/quern_test_support.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "support/env_guard.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using quern::loom::PathLocalizer;
using quern::loom::reset_paths;
using quern::loom::resource_local_path;
using quern::loom::set_path_postfix;
using quern::loom::user_path;

// An executable folder and an application-data folder of the test's own.
class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", (scratch_ / "appdata").c_str(), 1);
    fs::create_directories(scratch_ / "appdata");
    fs::create_directories(scratch_ / "exe");
    reset_paths(scratch_ / "exe/");
    quern::loom::set_language_id("en");
  }
  void TearDown() override {
    quern::set_guest_run(false);
    reset_paths("");
    quern::loom::set_language_id("");
  }

  test_support::ScratchFolder scratch_{"fh-paths"};
  test_support::EnvGuard xdg_{"XDG_DATA_HOME"};
};

TEST_F(PathsTest, PostfixBuildsTheProductFolderOnceAndForAll) {
  set_path_postfix("Stonebrook/FernHollow/stonebrook");
  const std::string product = scratch_ / "appdata/Stonebrook/FernHollow/stonebrook/";
  EXPECT_EQ(user_path("config/config_user.cfg.xml"), product + "config/config_user.cfg.xml");
  EXPECT_TRUE(fs::is_directory(product));
  // Only the postfix present at the first computation counts.
  set_path_postfix("Other/Thing");
  EXPECT_EQ(user_path("cached"), product + "cached");
  EXPECT_FALSE(fs::exists(scratch_ / "appdata/Other"));
}

// The four paths go to the log a record a line; so does a data folder that cannot be had, with
// its reason.
TEST_F(PathsTest, ThePathsAreLoggedOneALine) {
  const std::string log = quern_test::main_log_text_of([] { set_path_postfix("Stonebrook/FernHollow/stonebrook"); });
  const std::string tag = "[LoomWrapper.PathManager] ";
  EXPECT_EQ(log, tag + "Postfix: Stonebrook/FernHollow/stonebrook\n" + tag + "Process path: " + scratch_ / "exe/\n" +
                     tag + "System's user path: " + scratch_ / "appdata/\n" + tag +
                     "System's product path: " + scratch_ / "appdata/Stonebrook/FernHollow/stonebrook/\n");

  // A file where a folder of the data folder's path should be.
  std::ofstream(scratch_ / "a-file") << "x";
  const std::string data = scratch_ / "a-file/appdata";
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  reset_paths(scratch_ / "exe/");
  const std::string unhad = quern_test::main_log_text_of([] { set_path_postfix("Stonebrook/FernHollow/stonebrook"); });
  const std::string first = tag + "The player's folder " + data + " cannot be had: The system cannot find the path specified.\n";
  EXPECT_EQ(unhad.substr(0, first.size()), first) << unhad;
  EXPECT_NE(unhad.find("\n" + tag + "Postfix: Stonebrook/FernHollow/stonebrook\n"), std::string::npos) << unhad;
}

// A guest run (a screen saver) writes nothing there: the same paths, no folder made.
TEST_F(PathsTest, AGuestRunMakesNoProductFolder) {
  quern::set_guest_run(true);
  set_path_postfix("Stonebrook/FernHollow/stonebrook");
  EXPECT_EQ(user_path("cached"), scratch_ / "appdata/Stonebrook/FernHollow/stonebrook/cached");
  EXPECT_TRUE(fs::is_empty(scratch_ / "appdata"));
}

// Nor in an account without ~/.local (no XDG folder named): the folders above the product's are
// named, not made.
TEST_F(PathsTest, AGuestRunInAFreshAccountMakesNoFolderAboveTheProducts) {
  test_support::EnvGuard home("HOME");
  fs::create_directories(scratch_ / "home");
  setenv("HOME", (scratch_ / "home").c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  quern::set_guest_run(true);
  set_path_postfix("Stonebrook/FernHollow/stonebrook");
  EXPECT_EQ(user_path("cached"), scratch_ / "home/.local/share/Stonebrook/FernHollow/stonebrook/cached");
  EXPECT_TRUE(fs::is_empty(scratch_ / "home"));
}

TEST_F(PathsTest, LocalisingAResourcePathLeavesThePathsUncomputed) {
  EXPECT_EQ(resource_local_path("Game/Data/A.png"), "data/en/a.png");
  set_path_postfix("A/B");
  EXPECT_EQ(user_path("x"), scratch_ / "appdata/A/B/x");
}

TEST_F(PathsTest, UserPathBeforeAnyPostfixKeepsTheExecutableFolder) {
  EXPECT_EQ(user_path("config/config_user.cfg.xml"), scratch_ / "exe/config/config_user.cfg.xml");
  set_path_postfix("Stonebrook/FernHollow/stonebrook");
  EXPECT_EQ(user_path("x.xml"), scratch_ / "exe/x.xml");
}

TEST_F(PathsTest, PostfixSeparatorEndings) {
  struct Case {
    const char* postfix;
    const char* product;
  };
  for (const Case& c : {Case{"A/B/", "A/B/"}, Case{"A/B\\", "A/B\\/"}, Case{"A/B", "A/B/"}}) {
    reset_paths(scratch_ / "exe/");
    set_path_postfix(c.postfix);
    EXPECT_EQ(user_path(""), scratch_ / "appdata/" + c.product) << c.postfix;
  }
}

TEST_F(PathsTest, ResourceLocalPathTable) {
  struct Case {
    const char* process;
    const char* path;
    const char* local;
  };
  const std::string exe = scratch_ / "exe/";
  for (const Case& c : {
           Case{"", "Data/Images/Ui.png", "data/en/images/ui.png"},
           Case{"", "data/en/a.png", "data/en/en/a.png"},
           Case{"", "Game/Data/Sounds/A.OGG", "data/en/sounds/a.ogg"},
           Case{"", "Images/Ui.png", "data/en/images/ui.png"},  // no "data" anywhere
           // The process path's "data" is matched in its own letter case.
           Case{"/opt/Data/", "/opt/Data/Data/Ui.png", "data/en/data/ui.png"},
           Case{"/opt/data/", "/opt/data/Data/Ui.png", "data/en/ui.png"},
           Case{"/x/datastore/", "/x/datastore/data/a.png", "data/en/a.png"},
           // Nothing after the process path's "data": the path loses its first four characters.
           Case{"/opt/data/", "Other/Ui.png", "data/enr/ui.png"},
       }) {
    reset_paths(*c.process ? c.process : exe);
    EXPECT_EQ(resource_local_path(c.path), c.local) << c.process << " " << c.path;
  }
}

TEST_F(PathsTest, LocalizerPrefersTheFirstExistingFolder) {
  test_support::CurrentFolder here(scratch_.path());
  EXPECT_EQ(PathLocalizer("en").localize("data/a.png"), "data/a.png");  // none ships
  fs::create_directories("data_en");
  fs::create_directories("data-en");
  EXPECT_EQ(PathLocalizer("en").localized_folder(), "data_en");
  fs::create_directories("data/en");
  PathLocalizer localizer("en");
  EXPECT_EQ(localizer.localized_folder(), "data/en");
  EXPECT_EQ(localizer.localize("data/images/data/logo.png"), "data/en/images/data/logo.png");
  EXPECT_EQ(localizer.localize("x/data\\images\\a.png"), "x/data/en/images\\a.png");
  EXPECT_EQ(localizer.localize("Data/a.png"), "Data/a.png");
  // Installed through the resource core's base.
  std::unique_ptr<quern::resources::PathLocalizer> base = std::make_unique<PathLocalizer>("en");
  EXPECT_EQ(base->localize("data/b.png"), "data/en/b.png");
}

}  // namespace
