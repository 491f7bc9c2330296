#pragma once
// The game layer's test bed: a current framework application of 800 by 600 (the size of the
// walk grid) over a scratch copy of the fixture data root (tests/fixtures/game, laid out like
// the game's "xml" and "data" folders), which is the current folder while the harness lives.
// It registers the five property managers from the copy (read-only, so the fixture files stay
// as they are), makes the language skin over the fixture pictures, seeds the generator, runs the
// virtual clock (quern::Stopwatch reads it through the platform's counter) and records the
// played sounds, message boxes, debug output, framework cursor numbers and screen pushes. The
// frame is an 800x600 memory image for goldens (tests/platform/d3d9/golden.h with
// support/memory_image_pixels.h).
//
// The application is the framework's, not the makers' quern::loom::App: App's constructor moves
// the current folder to the executable's and builds the grouped resource manager, and its screen
// system exists only after the full set-up with a window. Game code therefore reaches screens
// through quern::fern_hollow::screen_system() (game/screens/screen_system_access.h), which the
// harness points at its recording system. A test that needs App's own behaviour makes an App
// subclass of its own; none does yet.
//
// One harness at a time: it sets process-wide state (current folder, clock, generator, property
// managers, skin, observers) and puts it back when it goes.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "framework/media/memory_image.h"
#include "framework/shell/loom_app_base.h"
#include "platform/testing/d3d9.h"
#include "src/quern/loom/gui/screen_system.h"

namespace quern::loom {
class PropertyManagerSelecter;
}
namespace Loom {
class D3dScreenImage;
class ResourceManager;
}  // namespace Loom
namespace test_support {
class LanguageSkinScope;
class ScratchFolder;
class CurrentFolder;
}  // namespace test_support

namespace game_test {

// What the game did through the harness, in order within each kind.
struct HarnessLog {
  // The sound name as asked, then " looping" when it loops.
  std::vector<std::string> sounds;
  // "<caption>|<text>|<type in hex>".
  std::vector<std::string> boxes;
  // OutputDebugStringA text, run together.
  std::string debug;
  // The framework's cursor number each time a cursor was applied.
  std::vector<int> cursors;
  // "push <n>" or "popup <n>": screens numbered from 1 in the order they were first asked for.
  std::vector<std::string> pushes;

  bool operator==(const HarnessLog& other) const {
    return sounds == other.sounds && boxes == other.boxes && debug == other.debug && cursors == other.cursors &&
           pushes == other.pushes;
  }
  bool operator!=(const HarnessLog& other) const { return !(*this == other); }
};

class HarnessApp : public Loom::LoomAppBase {
 public:
  HarnessApp() {
    mWidth = 800;
    mHeight = 600;
  }
  // No window: the number is what counts.
  void ApplyCursor() override { cursors.push_back(GetCursorKind()); }

  std::vector<int> cursors;
};

// Queues as the makers' system does, and notes every push and pop request.
class RecordingScreenSystem : public quern::loom::ScreenSystem {
 public:
  RecordingScreenSystem() : quern::loom::ScreenSystem(nullptr, nullptr) {}

  std::vector<std::string> pushes;
  // Every screen asked for, first request first.
  std::vector<boost::shared_ptr<quern::screens::Screen>> requested;

 protected:
  void on_push_requested(const boost::shared_ptr<quern::screens::Screen>& screen) override { note_("push ", screen); }
  void on_push_popup_requested(const boost::shared_ptr<quern::screens::Screen>& screen) override {
    note_("popup ", screen);
  }
  void on_pop_requested() override { pushes.push_back("pop"); }

 private:
  void note_(const char* kind, const boost::shared_ptr<quern::screens::Screen>& screen);
};

class GameHarness {
 public:
  // The fixture data root of the source tree.
  static std::string fixture_root();

  // The recording renderer draws nothing; Direct3D is the stand-in runtime's, whose screen
  // open_screen gives.
  enum class Renderer { recording, direct3d };

  explicit GameHarness(unsigned seed = 1, Renderer renderer = Renderer::recording);
  ~GameHarness();
  GameHarness(const GameHarness&) = delete;
  GameHarness& operator=(const GameHarness&) = delete;

  HarnessApp& app() { return *app_; }
  RecordingScreenSystem& screens() { return *screens_; }
  // 800x600, every pixel transparent at first.
  Loom::MemoryImage& frame() { return *frame_; }
  // The scratch copy of the data root: the current folder.
  const std::string& root() const;
  // The resources of the language skin: a test declares the pictures it fetches by id here.
  Loom::ResourceManager& resources() { return *resources_; }

  // Declares the pictures (skin id, file path) as a resource group of the language skin and
  // loads it; false when the group does not load.
  bool load_images(const std::string& group, const std::vector<std::pair<std::string, std::string>>& images);
  // The fixture flowers daisy, tulip and iris under "root/products/" + kind, group "flowers".
  bool load_flower_pictures();
  // With the Direct3D renderer: a device on a headless window of 800x600 and its screen image,
  // whose drawings screen_pixels reads back (opaque).
  Loom::D3dScreenImage* open_screen();
  platform::testing::d3d::Pixels screen_pixels();

  void advance_ms(uint64_t ms);
  // Takes in the message boxes and debug output shown so far, then answers everything recorded.
  const HarnessLog& log();

 private:
  std::unique_ptr<test_support::ScratchFolder> root_;
  std::unique_ptr<test_support::CurrentFolder> current_;
  std::unique_ptr<HarnessApp> app_;
  std::unique_ptr<Loom::ResourceManager> resources_;
  std::unique_ptr<quern::loom::PropertyManagerSelecter> selecter_;
  std::unique_ptr<test_support::LanguageSkinScope> skin_;
  std::unique_ptr<RecordingScreenSystem> screens_;
  std::unique_ptr<Loom::MemoryImage> frame_;
  HarnessLog log_;
  size_t boxes_taken_ = 0;
  HWND window_ = nullptr;
};

}  // namespace game_test
