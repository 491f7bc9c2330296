// The game's application object: its identity, the quit rule, the shutdown callbacks, the options
// it applies and the custom cursor it draws last into every frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "framework/media/graphics.h"
#include "framework/shell/widget.h"
#include "framework/shell/widget_manager.h"
#include "game/screens/app.h"
#include "game/screens/farm_screen_system.h"
#include "game/screens/resource_manager.h"
#include "game/screens/options.h"
#include "game/screens/paths.h"
#include "platform/d3d9/golden.h"
#include "platform/registry.h"
#include "platform/window/headless.h"
#include "quern/loom/loom_app_fixture.h"
#include "src/quern/loom/config_files.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/properties/property_manager.h"
#include "src/quern/loom/property_managers.h"
#include "win32/registry.h"

namespace {

namespace fh = quern::fern_hollow;

// Keeps the test's own folder as the current one through set-up.
class GameAppInItsFolder : public fh::App {
 public:
  bool OverrideChangeDirectory(const std::string&) override { return true; }
};

class GameAppTest : public app_test::LoomAppTest {
 protected:
  void SetUp() override {
    LoomAppTest::SetUp();
    fh::reset_game_paths();
    // The game's picture cache keeps the application it first served.
    fh::ResourceManager::set_instance({});
  }
  void TearDown() override {
    fh::ResourceManager::set_instance({});
    fh::reset_game_paths();
    fh::set_publisher_folder("");
    LoomAppTest::TearDown();
  }
};

TEST_F(GameAppTest, ConstructionSetsTheIdentityAndThePublisherAndPublishesItself) {
  std::filesystem::create_directories(cwd_.folder() / "xml");
  std::ofstream(cwd_.folder() / "xml/publisher.xml") << "<path folder=\"Acme\"/>";
  {
    fh::App app;
    EXPECT_EQ(fh::app_instance, &app);
    EXPECT_EQ(app.mCompanyName, "Stonebrook");
    EXPECT_EQ(app.mProductName, "FernHollow");
    EXPECT_EQ(app.mProductVersion, "1.028");
    EXPECT_EQ(app.mTitle, L"FernHollow");
    EXPECT_EQ(app.mRegKey, "Stonebrook\\FernHollow");
    EXPECT_EQ(fh::publisher_folder_name(), "Acme");
    EXPECT_FALSE(app.focus_lost());
    app.OnAppFocusLost();
    EXPECT_TRUE(app.focus_lost());
    app.set_focus_lost(false);
    EXPECT_FALSE(app.focus_lost());
  }
  EXPECT_EQ(fh::app_instance, nullptr);
}

TEST_F(GameAppTest, ShutdownCallbacksRunFromACopyInIdOrderAndEmptyOnesAreSkipped) {
  fh::App app;
  std::vector<int> ran;
  EXPECT_EQ(app.add_shutdown_callback([&] { ran.push_back(0); }), 0);
  EXPECT_EQ(app.add_shutdown_callback(fh::App::ShutdownCallback()), 1);
  int removed_id = -1;
  // Removing a later callback while the hook runs does not stop it this time.
  EXPECT_EQ(app.add_shutdown_callback([&] {
    ran.push_back(2);
    app.remove_shutdown_callback(removed_id);
  }), 2);
  removed_id = app.add_shutdown_callback([&] { ran.push_back(3); });
  EXPECT_EQ(removed_id, 3);
  const int gone = app.add_shutdown_callback([&] { ran.push_back(4); });
  app.remove_shutdown_callback(gone);
  app.remove_shutdown_callback(99);

  app.BeforeShutdownHook();
  EXPECT_EQ(ran, (std::vector<int>{0, 2, 3}));
  ran.clear();
  app.BeforeShutdownHook();
  EXPECT_EQ(ran, (std::vector<int>{0, 2}));
  // Ids are never given twice.
  EXPECT_EQ(app.add_shutdown_callback([] {}), 5);
}

TEST_F(GameAppTest, QuitsOnlyWithAnEmptyStackAndNothingQueued) {
  GameAppInItsFolder app;
  EXPECT_FALSE(app.should_quit());  // no screen system yet
  app.SetUpApp();
  quern::loom::ScreenSystem* screens = app.screen_system();
  ASSERT_NE(screens, nullptr);
  EXPECT_NE(dynamic_cast<fh::FarmScreenSystem*>(screens), nullptr);
  EXPECT_TRUE(app.should_quit());
  screens->pop_top();
  EXPECT_FALSE(app.should_quit());
  screens->calculate();
  EXPECT_TRUE(app.should_quit());
}

}  // namespace

namespace {

class ModeCountingApp : public GameAppInItsFolder {
 public:
  void SwitchScreenMode(bool windowed, bool is3d, bool force) override {
    switches.push_back(std::string(windowed ? "windowed" : "full") + (is3d ? " 3d" : " soft") + (force ? " forced" : ""));
    GameAppInItsFolder::SwitchScreenMode(windowed, is3d, force);
  }
  std::vector<std::string> switches;
};

TEST_F(GameAppTest, ApplyOptionsSetsTheVolumesAndSwitchesOnlyAChangedMode) {
  ModeCountingApp app;
  app.mWindowed = true;
  app.SetUpApp();
  app.switches.clear();
  fh::set_music_volume_option(50);
  fh::set_sound_volume_option(100);
  fh::set_acceleration_option(true);
  fh::set_full_screen_option(false);

  fh::apply_options(app);
  EXPECT_DOUBLE_EQ(app.GetMusicVolume(), 0.5);
  EXPECT_DOUBLE_EQ(app.GetSfxVolume(), 1.0);
  EXPECT_TRUE(app.switches.empty());

  fh::set_full_screen_option(true);
  fh::apply_options(app);
  EXPECT_EQ(app.switches, std::vector<std::string>{"full 3d"});
}

}  // namespace

namespace {

TEST_F(GameAppTest, LanguagePropertiesComeFromTheConfiguredLanguage) {
  GameAppInItsFolder app;
  app.SetUpApp();
  const std::filesystem::path xml = cwd_.folder() / "xml";
  std::filesystem::create_directories(xml);
  std::ofstream(xml / "language_id.xml") << "<language lang=\"de\"/>";
  std::ofstream(xml / "properties_de.xml") << "<root><a x=\"1\"/></root>";
  std::ofstream(xml / "properties.xml") << "<root><b y=\"2\"/></root>";
  fh::load_language_properties(app);
  ASSERT_NE(quern::loom::lang_property_manager(), nullptr);
  ASSERT_NE(quern::loom::common_property_manager(), nullptr);
  EXPECT_EQ(quern::loom::lang_property_manager()->path(), "xml/properties_de.xml");
  EXPECT_EQ(quern::loom::common_property_manager()->path(), "xml/properties.xml");
}

}  // namespace

namespace {

TEST_F(GameAppTest, OptionsReachTheUserFileOnlyWhenTheApplicationGoes) {
  auto app = std::make_unique<GameAppInItsFolder>();
  app->SetUpApp();
  const std::string file = quern::loom::user_config_path("config");
  fh::set_full_screen_option(false);
  fh::set_music_volume_option(35);
  // A first start wrote every option with its default.
  const std::string before = test_support::ReadWholeFile(file);
  EXPECT_NE(before.find("full_screen=\"true\""), std::string::npos) << before;
  EXPECT_NE(before.find("music_volume=\"50\""), std::string::npos) << before;
  app.reset();
  const std::string after = test_support::ReadWholeFile(file);
  EXPECT_EQ(after,
            "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<root>\r\n  <options\r\n"
            "    show_capacity=\"1\"\r\n    music_volume=\"35\"\r\n    sound_volume=\"100\"\r\n"
            "    full_screen=\"false\"\r\n    acceleration=\"true\"\r\n    custom_cursor=\"true\"\r\n"
            "    game_warnings=\"true\"/>\r\n</root>\r\n");
}

constexpr char kGameKey[] = "SOFTWARE\\Stonebrook\\FernHollow";

void set_registry_dword(const char* name, uint32_t value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kGameKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  RegCloseKey(key);
}

// -1 when the value is missing.
int64_t registry_dword(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kGameKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
  uint32_t value = 0;
  DWORD size = 4;
  const LSTATUS rc = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? value : -1;
}

// The volumes have one home, the user configuration: what the options set is read back from its
// file at the next start, and volumes in the registry (an earlier version's) neither replace
// them nor are written over at the exit.
TEST_F(GameAppTest, TheVolumesLiveInTheUserConfigurationAlone) {
  platform::registry::use_memory_store();
  set_registry_dword("MusicVolume", 90);
  set_registry_dword("SfxVolume", 90);
  {
    GameAppInItsFolder app;
    app.SetUpApp();
    fh::apply_options(app);
    // As the options screen's OK stores and applies them.
    fh::set_music_volume_option(35);
    fh::set_sound_volume_option(60);
    fh::apply_options(app);
  }
  EXPECT_EQ(registry_dword("MusicVolume"), 90);
  EXPECT_EQ(registry_dword("SfxVolume"), 90);
  // Only the file can bring them back.
  fh::set_music_volume_option(0);
  fh::set_sound_volume_option(0);
  fh::ResourceManager::set_instance({});
  GameAppInItsFolder app;
  app.SetUpApp();
  fh::apply_options(app);
  EXPECT_DOUBLE_EQ(app.GetMusicVolume(), 0.35);
  EXPECT_DOUBLE_EQ(app.GetSfxVolume(), 0.6);
}

}  // namespace

namespace {

// One colour over the whole window, so whatever else a frame shows was drawn after the screens.
class Meadow : public Loom::Widget {
 public:
  void Draw(Loom::Graphics* g) override {
    g->SetColor(Loom::Color(142, 190, 96));
    g->FillRect(0, 0, mWidth, mHeight);
  }
};

class GameAppFrameTest : public GameAppTest {
 protected:
  void SetUp() override {
    GameAppTest::SetUp();
    app_test::UseRealDirect3D();
    // The game's own pictures, found by the application's resource manager as in the game.
    std::filesystem::create_directories(cwd_.folder() / "data");
    std::filesystem::copy(std::string(FH_GAME_FIXTURE_ROOT) + "/data/cursors", cwd_.folder() / "data/cursors");
  }

  platform::testing::d3d::Pixels next_frame(fh::App& app) {
    // Long enough for the framework to present at least once whatever the dirty state.
    RunUntil(app, platform::clock::now_ms() + 1100);
    platform::window::headless::Frame frame;
    EXPECT_TRUE(platform::window::headless::last_frame(app.GetMainWindow(), &frame));
    platform::testing::d3d::Pixels pixels;
    pixels.width = frame.width;
    pixels.height = frame.height;
    pixels.argb = frame.pixels;
    for (uint32_t& p : pixels.argb) p |= 0xFF000000u;
    return pixels;
  }
};

TEST_F(GameAppFrameTest, TheCustomCursorIsDrawnLastIntoThePresentedFrameOnlyWhenTheOptionIsOn) {
  GameAppInItsFolder app;
  app.SetUpApp();
  ASSERT_TRUE(app.mInitialized);
  Meadow meadow;
  meadow.Resize(0, 0, app.mWidth, app.mHeight);
  auto* widgets = dynamic_cast<Loom::WidgetManager*>(app.GetWidgetManager());
  ASSERT_NE(widgets, nullptr);
  widgets->AddWidget(&meadow);
  // A screen on the stack keeps the game running.
  app.screen_system()->push(boost::make_shared<quern::screens::Screen>());
  ShowWindow(app.GetMainWindow(), SW_SHOWNORMAL);
  app.cursor_manager().set_position({400, 300});

  fh::set_custom_cursor_option(false);
  app.apply_custom_cursor_option();
  EXPECT_FALSE(app.cursor_manager().enabled());
  const platform::testing::d3d::Pixels off = next_frame(app);
  ASSERT_GT(off.width, 0);
  for (uint32_t p : off.argb) ASSERT_EQ(p, 0xFF8EBE60u);

  fh::set_custom_cursor_option(true);
  app.apply_custom_cursor_option();
  EXPECT_TRUE(app.cursor_manager().enabled());
  EXPECT_EQ(app.cursor_manager().cursor_kind(), 1);
  ASSERT_NE(app.cursor_manager().current(), nullptr);
  ASSERT_NE(app.cursor_manager().current()->image, nullptr);
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_SCREENS_GOLDENS, "redraw_with_custom_cursor", next_frame(app), false));

  widgets->RemoveWidget(&meadow);
  // The pictures belong to the application: the cache lets go of them before it goes.
  fh::ResourceManager::set_instance({});
}

TEST_F(GameAppTest, ApplyOptionsTurnsTheCustomCursorOnAndOff) {
  GameAppInItsFolder app;
  app.SetUpApp();
  for (bool on : {true, false, true}) {
    fh::set_custom_cursor_option(on);
    fh::apply_options(app);
    EXPECT_EQ(app.cursor_manager().enabled(), on);
  }
}

}  // namespace
