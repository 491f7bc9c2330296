// The logos and the loading screen on the real game application over the fixture root: which
// logos run and in what order, the bar that needs its approach time however fast the load is,
// the crawling bug and its percentage, a click that skips, a failing resource, an empty group, and
// the loaded pictures that stay found afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>

#include "framework/media/image.h"
#include "framework/media/resource_manager.h"
#include "front_end_screen_test.h"
#include "game/progress/common_param.h"
#include "game/progress/game_session.h"
#include "game/screens/loading_screen.h"
#include "game/screens/logo_screen.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/options.h"
#include "game/screens/paths.h"
#include "platform/crt.h"
#include "q/exception.h"
#include "src/quern/loom/gui/animation_spot.h"
#include "src/quern/loom/gui/logo_fader_screen.h"
#include "src/quern/loom/gui/string_spot.h"
#include "src/quern/loom/property_manager_selecter.h"
#include "src/quern/loom/property_managers.h"
#include "src/quern/loom/resource_manager.h"
#include "support/wait.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;

const char kFixtureProperties[] = R"(<?xml version="1.0" encoding="utf-8"?>
<root>
  <loading %s/>
</root>
)";

class LoadingScreenTest : public game_test::FrontEndScreenTest {
 protected:
  void SetUp() override {
    game_test::FrontEndScreenTest::SetUp();
    // The frames show the game's cursor, an option of the process's user configuration, which
    // earlier suites change.
    fh::set_custom_cursor_option(true);
    fh::set_publisher_folder("LoadingScreenTest");
    fh::reset_game_paths();
    ql::property_manager_selecter()->register_property_manager("bugs", "xml/bugs.xml");
    session_ = std::make_unique<fh::GameSession>(&app());
  }
  void TearDown() override {
    // The screens leave while the application that owns their pictures is still there.
    for (int n = 0; n < 10 && !stack().empty(); ++n) {
      app().screen_system()->pop_top();
      step();
    }
    fh::release_logo_screen();
    fh::release_loading_screen();
    fh::release_main_menu();
    session_.reset();
    ql::property_manager_selecter()->unregister_property_manager("bugs");
    fh::GameSession::reset_language_id();
    fh::CommonParam::reset_instance();
    game_test::FrontEndScreenTest::TearDown();
  }
  // The loading set of the common properties, e.g. bugs="snail; beetle".
  void use_loading_properties(const std::string& attributes) {
    char text[512];
    std::snprintf(text, sizeof text, kFixtureProperties, attributes.c_str());
    write_file("xml/loading_properties.xml", text);
    ql::property_manager_selecter()->register_property_manager(ql::kCommonPropertyManagerId,
                                                               "xml/loading_properties.xml");
  }
  // The fixture's load is short: it ends before the first step, so every step sees it done and the
  // bar moves with the steps alone, however busy the machine.
  boost::shared_ptr<fh::LS> show_loading() {
    fh::show_loading_screen(*session_);
    const auto screen = fh::loading_screen();
    EXPECT_TRUE(test_support::eventually([&] { return !screen->loader_running(); })) << "the loader never ended";
    step();
    return fh::loading_screen();
  }
  // Steps until the main menu is on top; the count, or -1 when it never came.
  int steps_until_main_menu(int limit) {
    for (int n = 1; n <= limit; ++n) {
      step();
      if (top<fh::MainMenuScreen>()) return n;
    }
    return -1;
  }

  std::unique_ptr<fh::GameSession> session_;
};

TEST_F(LoadingScreenTest, AFastLoadStillCrawlsForTheApproachTimeThenTheMainMenuFollows) {
  auto screen = show_loading();
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(screen->bug(), nullptr);
  EXPECT_EQ(screen->bug()->rectangle().left, app().mWidth);
  EXPECT_TRUE(screen->bug()->is_mirrored());
  EXPECT_EQ(screen->bug()->frame_dimensions().width, 40);
  EXPECT_EQ(screen->bug()->rectangle().top, 300 - 15);
  ASSERT_FALSE(screen->loader_running());
  step(300);
  EXPECT_EQ(screen->loader().progress.load(), 1.0f);
  EXPECT_EQ(top<fh::LS>(), screen);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "loading_under_way"));
  const int more = steps_until_main_menu(1000);
  ASSERT_GT(more, 0);
  EXPECT_GE(301 + more, 800);
  EXPECT_EQ(screen->bug()->rectangle().left, 0);
  EXPECT_EQ(screen->text().text(), L"100%");
  EXPECT_EQ(fh::loading_screen(), nullptr);
}

// The loader's speed decides how many updates the screen stays: none of them may count for a
// demo, which finds its records by the update count.
TEST_F(LoadingScreenTest, ItsUpdatesStayOutOfTheDemosCount) {
  const int before = app().mUpdateCount;
  auto screen = show_loading();
  EXPECT_TRUE(app().mLoadingMode);
  ASSERT_GT(steps_until_main_menu(1000), 0);
  EXPECT_FALSE(app().mLoadingMode);
  EXPECT_LT(app().mUpdateCount, before + 10) << "the count went back to the demo's last record";
}

TEST_F(LoadingScreenTest, TheBarFadesInAndTheTextTravelsBesideTheBugInsideTheWindow) {
  auto screen = show_loading();
  step(10);
  EXPECT_NEAR(screen->fade(), 0.5f, 0.06f);
  // Coming in from the right edge, the bug has no room behind it: the text leads, inside the window.
  const auto& entering = screen->text().rectangle();
  EXPECT_EQ(entering.right, screen->bug()->rectangle().left);
  EXPECT_LE(entering.right, app().mWidth);
  step(15);
  EXPECT_FLOAT_EQ(screen->fade(), 1.0f);
  step(375);
  const auto& bug = screen->bug()->rectangle();
  EXPECT_NEAR(screen->shown_progress(), 0.5f, 0.01f);
  EXPECT_NEAR(bug.left, app().mWidth / 2, 8);
  EXPECT_EQ(screen->text().rectangle().left, bug.left + 40);
  EXPECT_EQ(screen->text().text(), L"50%");
}

TEST_F(LoadingScreenTest, AClickJumpsToTheRealProgress) {
  auto screen = show_loading();
  step(50);
  ASSERT_LT(screen->shown_progress(), 0.2f);
  ASSERT_EQ(screen->loader().progress.load(), 1.0f);
  click(400, 300);
  EXPECT_FLOAT_EQ(screen->shown_progress(), 1.0f);
  EXPECT_GT(steps_until_main_menu(3), 0);
}

TEST_F(LoadingScreenTest, ThePercentageRoundsTheShownProgress) {
  struct Case {
    float progress;
    int percent;
  };
  for (const Case& c : {Case{0.0f, 0}, Case{0.5f, 50}, Case{0.994f, 99}, Case{0.995f, 100}, Case{1.0f, 100}}) {
    SCOPED_TRACE(c.progress);
    EXPECT_EQ(fh::LS::percentage_of(c.progress), c.percent);
  }
}

TEST_F(LoadingScreenTest, TheBugKindComesFromTheListAndNoPictureMeansNoBugAndNoText) {
  struct Case {
    const char* attributes;
    unsigned seed;
    const char* picture;
  };
  const Case cases[] = {
      {"bugs=\"beetle\"", 1, "data/bugs/beetle/move/right"},
      {"bugs=\"\"", 1, ""},
      {"bugs=\"ant\"", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    use_loading_properties(c.attributes);
    platform::crt::srand(c.seed);
    fh::LS screen(*session_);
    if (*c.picture == '\0') {
      EXPECT_EQ(screen.bug(), nullptr);
      EXPECT_EQ(screen.text().text(), L"");
      continue;
    }
    ASSERT_NE(screen.bug(), nullptr);
    EXPECT_EQ(screen.text().text(), L"0%");
    EXPECT_NE(screen.bug()->image()->mPath.find(c.picture), std::string::npos);
  }
  // Over a few seeds a list of two kinds gives each of them.
  use_loading_properties("bugs=\"snail; beetle\"");
  std::set<std::string> seen;
  for (unsigned seed = 1; seed <= 8; ++seed) {
    platform::crt::srand(seed);
    fh::LS screen(*session_);
    ASSERT_NE(screen.bug(), nullptr);
    seen.insert(screen.bug()->image()->mPath);
  }
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(LoadingScreenTest, LoadedPicturesOfTheGroupStayFoundInTheSkinWithoutALoad) {
  show_loading();
  ASSERT_GT(steps_until_main_menu(1000), 0);
  step(2);
  const auto& images = app().loom_resource_manager()->GetImages();
  auto entry = images.find("common/stone");
  ASSERT_NE(entry, images.end());
  const auto* resource = static_cast<const Loom::ResourceManager::ImageRes*>(entry->second);
  ASSERT_NE(resource->mImage, nullptr);
  EXPECT_EQ(ql::skin().get_image(resource->mPath), resource->mImage);
}

class FailingLoadTest : public LoadingScreenTest {
 protected:
  void prepare_files() override {
    write_file("properties/resources.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<ResourceManifest>
  <Resources id="Loading">
    <Image id="root/loading/progress" path="data/loading/progress" rows="4" cols="1"/>
    <Font id="root/loading/font" path="data/fonts/digits.txt"/>
  </Resources>
  <Resources id="Common">
    <Image id="common/stone" path="data/pictures/stone"/>
    <Image id="common/lost" path="data/pictures/lost"/>
  </Resources>
</ResourceManifest>
)");
  }
};

TEST_F(FailingLoadTest, AFailingResourceReachesTheMainLoopAsOneRuntimeError) {
  // Its first step may already meet the failure.
  fh::show_loading_screen(*session_);
  auto screen = fh::loading_screen();
  int raised = 0;
  std::string text;
  for (int n = 0; n < 50 && raised == 0; ++n) {
    try {
      step();
    } catch (const std::runtime_error& e) {
      ++raised;
      text = e.what();
    }
  }
  ASSERT_EQ(raised, 1);
  EXPECT_NE(text.find("data/pictures/lost"), std::string::npos) << text;
  EXPECT_STREQ(quern::last_throw_site.file, "LoadingScreen");
  EXPECT_EQ(quern::last_throw_site.line, 247);
  EXPECT_FALSE(screen->loader_running());
  fh::release_loading_screen();
}

class EmptyGroupLoadTest : public LoadingScreenTest {
 protected:
  void prepare_files() override {
    write_file("properties/resources.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<ResourceManifest>
  <Resources id="Loading">
    <Image id="root/loading/progress" path="data/loading/progress" rows="4" cols="1"/>
    <Font id="root/loading/font" path="data/fonts/digits.txt"/>
  </Resources>
  <Resources id="Common">
  </Resources>
</ResourceManifest>
)");
  }
};

TEST_F(EmptyGroupLoadTest, AGroupWithoutEntriesIsCompleteAtOnce) {
  auto screen = show_loading();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->loader().progress.load(), 1.0f);
  EXPECT_GT(steps_until_main_menu(1000), 0);
}

class LogoScreenTest : public LoadingScreenTest {
 protected:
  // The three logo nodes of the skin, written in reverse order; an empty path leaves one out.
  void use_logos(const std::string& publisher, const std::string& publisher2, const std::string& developer) {
    std::string logos;
    if (!developer.empty()) logos += "    <developer_large path=\"" + developer + "\"/>\n";
    if (!publisher2.empty()) logos += "    <publisher2_large path=\"" + publisher2 + "\"/>\n";
    if (!publisher.empty()) logos += "    <publisher_large path=\"" + publisher + "\"/>\n";
    // A new file each time: skin files are read once per name.
    const std::string file = "xml/logo_skin_" + std::to_string(++skins_written_) + ".xml";
    write_file(file, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n  <logo>\n" + logos +
                                        "  </logo>\n</root>\n");
    ql::set_skin_file(file.c_str());
    ql::create_skin(app().loom_resource_manager());
  }
  int skins_written_ = 0;
};

// One case per test: the language skin's values stay with the process's first reading.
TEST_F(LogoScreenTest, ThreePicturesGiveThreeLogos) {
  use_logos("data/pictures/stone", "data/pictures/stump", "data/pictures/waterpot");
  fh::show_logo_screen(*session_);
  EXPECT_EQ(fh::logo_screen()->logo_count(), 3u);
}

TEST_F(LogoScreenTest, OnlyTheDevelopersLogoGivesOneLogo) {
  use_logos("", "", "data/pictures/waterpot");
  fh::show_logo_screen(*session_);
  EXPECT_EQ(fh::logo_screen()->logo_count(), 1u);
}

TEST_F(LogoScreenTest, ASceneOrPictureThatCannotBeLoadedIsLeftOut) {
  use_logos("data/logo/missing.a3d", "data/pictures/none", "data/pictures/waterpot");
  fh::show_logo_screen(*session_);
  EXPECT_EQ(fh::logo_screen()->logo_count(), 1u);
}

TEST_F(LogoScreenTest, WithoutLogosTheLoadingScreenFollowsAtOnce) {
  use_logos("", "", "");
  fh::show_logo_screen(*session_);
  step(2);
  EXPECT_NE(top<fh::LS>(), nullptr);
  EXPECT_EQ(fh::logo_screen(), nullptr);
}

TEST_F(LogoScreenTest, FromTheLogosThroughTheLoadingIntoTheMainMenu) {
  use_logos("data/pictures/stone", "", "data/main_menu/logo");
  fh::show_logo_screen(*session_);
  int steps = 0;
  bool captured = false;
  while (!top<fh::LS>() && steps < 3000) {
    step();
    ++steps;
    if (!captured && fh::logo_screen() && fh::logo_screen()->phase() == 2) {
      EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "logo_first_shown"));
      captured = true;
    }
  }
  EXPECT_TRUE(captured);
  ASSERT_NE(top<fh::LS>(), nullptr);
  ASSERT_GT(steps_until_main_menu(2000), 0);
  step(3);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "loading_done_main_menu"));
}

}  // namespace
