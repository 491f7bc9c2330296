#include "game/support/screen_harness.h"

#include <cstdlib>
#include <filesystem>

#include "framework/shell/app_data_folder.h"
#include "game/screens/farm_screen_system.h"
#include "game/screens/format_number.h"
#include "game/screens/paths.h"
#include "game/screens/resource_manager.h"
#include "game/screens/xml_data.h"
#include "game/support/data_home.h"
#include "platform/crt.h"
#include "platform/d3d9/golden.h"
#include "platform/window/events.h"
#include "platform/window/headless.h"

namespace game_test {

namespace {

namespace fh = quern::fern_hollow;
namespace pw = platform::window;

void forget_screen_harness_caches() {
  fh::reset_game_paths();
  fh::reset_xml_data();
  fh::ResourceManager::set_instance({});
  // Each test's skin has its own digit-group separator.
  fh::reset_format_number();
}

}  // namespace

void ScreenHarness::SetUp() {
  LoomAppTest::SetUp();
  // The game's update step of 10 ms.
  set_dt(0.01f);
  std::filesystem::copy(FH_GAME_FIXTURE_ROOT, cwd_.folder().path(),
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  forget_screen_harness_caches();
  // The player's data of every test of the program in one scratch folder, never the real one
  // (nor the file system's root, which an unset folder would give).
  setenv("XDG_DATA_HOME", program_data_home().path().c_str(), 1);
  Loom::SetAppDataSubFolder("\\Stonebrook\\FernHollow\\");
  platform::crt::srand(1);
  app_test::UseRealDirect3D();
  app_ = std::make_unique<ScreenHarnessApp>();
  app_->SetUpApp();
  ASSERT_TRUE(app_->mInitialized);
  // The loop updates once a frame period of the display has passed: at 100 Hz every update is
  // one 10 ms step of the game.
  app_->mRate = 1000 / kStepMs;
  ASSERT_NE(dynamic_cast<fh::FarmScreenSystem*>(app_->screen_system()), nullptr);
  ShowWindow(app_->GetMainWindow(), SW_SHOWNORMAL);
}

void ScreenHarness::TearDown() {
  if (app_) {
    // The game's picture cache holds images of this application.
    fh::ResourceManager::set_instance({});
    app_.reset();
  }
  forget_screen_harness_caches();
  fh::set_publisher_folder("");
  LoomAppTest::TearDown();
}

void ScreenHarness::clear_profiles() {
  std::error_code ec;
  for (std::string path : {fh::profiles_folder(), fh::legacy_profiles_folder()}) {
    for (char& c : path)
      if (c == '\\') c = '/';
    std::filesystem::remove_all(path, ec);
  }
}

::testing::AssertionResult ScreenHarness::use_scratch_profiles(const std::string& publisher) {
  setenv("XDG_DATA_HOME", program_data_home().path().c_str(), 1);
  fh::set_publisher_folder(publisher);
  fh::reset_game_paths();
  if (fh::profiles_folder().size() <= 1) return ::testing::AssertionFailure() << "the profiles must lie in a scratch folder";
  clear_profiles();
  return ::testing::AssertionSuccess();
}

fh::FarmScreenSystem& ScreenHarness::screens() { return *dynamic_cast<fh::FarmScreenSystem*>(app_->screen_system()); }

quern::screens::ScreenSystem& ScreenHarness::stack_system_() { return *app_->screen_system(); }

const quern::screens::ScreenSystem::Stack& ScreenHarness::stack() { return stack_system_().screens(); }

void ScreenHarness::step(int n) {
  // Whole updates, each with the messages before it and the drawing after it, however the
  // loop's sleeps fall on the clock.
  bool updated = false;
  for (int i = 0; i < n && !app_->IsShutDown(); ++i) {
    const int before = app_->mUpdateCount;
    while (app_->mUpdateCount == before && !app_->IsShutDown()) app_->UpdateAppStep(&updated);
  }
}

void ScreenHarness::step_undrawn(int n) {
  app_->draws = false;
  step(n);
  app_->draws = true;
}

void ScreenHarness::move(int x, int y) {
  pw::headless::push(pw::mouse_move(app_->GetMainWindow(), x, y));
  step();
}

void ScreenHarness::click(int x, int y) {
  const HWND window = app_->GetMainWindow();
  pw::headless::push({pw::mouse_move(window, x, y), pw::mouse_button(window, pw::kButtonLeft, true, x, y),
                      pw::mouse_button(window, pw::kButtonLeft, false, x, y)});
  step();
}

void ScreenHarness::key(uint32_t scancode) {
  const HWND window = app_->GetMainWindow();
  pw::headless::push({pw::us_key(window, true, scancode), pw::us_key(window, false, scancode)});
  step();
}

void ScreenHarness::type(const std::string& utf8) {
  pw::headless::push(pw::text_event(app_->GetMainWindow(), utf8));
  step();
}

platform::testing::d3d::Pixels ScreenHarness::frame() {
  platform::window::headless::Frame shown;
  platform::testing::d3d::Pixels pixels;
  if (!platform::window::headless::last_frame(app_->GetMainWindow(), &shown)) return pixels;
  pixels.width = shown.width;
  pixels.height = shown.height;
  pixels.argb = shown.pixels;
  for (uint32_t& p : pixels.argb) p |= 0xFF000000u;
  return pixels;
}

::testing::AssertionResult ScreenHarness::frame_matches(const std::string& golden_dir, const std::string& name) {
  const platform::testing::d3d::Pixels pixels = frame();
  if (pixels.width == 0) return ::testing::AssertionFailure() << "the display has shown no frame";
  return d3d9_golden::matches_golden(golden_dir, name, pixels, false);
}

}  // namespace game_test
