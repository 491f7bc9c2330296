#pragma once
// The game's application object: the product's identity and its extra data archive, the game's
// own mouse cursor drawn last into every frame, the menu and game music, the lost-focus flag that sends a running day into the pause screen, the callbacks
// run before the framework shuts down, and the game's quit rule.
#include <functional>
#include <map>

#include "game/farm/cursor_manager.h"
#include "src/quern/loom/app.h"
#include "src/quern/loom/music_player.h"

namespace quern::fern_hollow {

// The game's maker and name: its registry key and its folders are named after them.
constexpr const char* kCompanyName = "Stonebrook";
constexpr const char* kProductName = "FernHollow";
// The name the player knows it by, in what it says outside its windows.
constexpr const char* kDisplayName = "Fern Hollow";

class App : public quern::loom::App {
 public:
  using ShutdownCallback = std::function<void()>;

  // Publishes itself in app_instance.
  App();
  ~App() override;

  // Runs a copy of the callbacks in ascending id order, so a callback may add or remove others.
  void BeforeShutdownHook() override;
  void OnAppFocusLost() override;
  // The custom cursor into the screen image, then the framework presents the frame.
  void Redraw(const RECT* rect) override;
  // The music first, then the library's frame step.
  bool UpdateApp() override;
  // A message the background patch check handed over first, then the game's update.
  void UpdateFrames() override;
  // Only once the stack is empty and nothing waits to change it.
  bool should_quit() override;
  std::string GetDisplayName() override { return kDisplayName; }
  // The farm screen system, with the cursor manager's control on top of every screen.
  quern::loom::ScreenSystem* create_screen_system() override;

  CursorManager& cursor_manager() { return cursor_manager_; }
  quern::loom::MusicPlayer& music_player() { return music_player_; }
  // The cursor manager on or off as "options/@custom_cursor" says.
  void apply_custom_cursor_option();
  void set_focus_lost(bool lost) { focus_lost_ = lost; }
  bool focus_lost() const { return focus_lost_; }
  // The id to remove it by.
  int add_shutdown_callback(const ShutdownCallback& callback);
  void remove_shutdown_callback(int id);
  // Run after each update of the frames (the screens' step), for one owner at a time: the game
  // session tells the player there what waits for them. Clearing is the owner's, and leaves a
  // later owner's hook in place.
  void set_after_update(const void* owner, const std::function<void()>& hook);
  void clear_after_update(const void* owner);

 private:
  CursorManager cursor_manager_;
  quern::loom::MusicPlayer music_player_;
  bool focus_lost_ = false;
  int next_callback_id_ = 0;
  std::map<int, ShutdownCallback> shutdown_callbacks_;
  const void* after_update_owner_ = nullptr;
  std::function<void()> after_update_;
};

// The one application object while it exists; not owned.
extern App* app_instance;

}  // namespace quern::fern_hollow
