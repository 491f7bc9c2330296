#pragma once
// The base of every screen. The screen stack drives a screen's state and announces each change
// through the hooks below; derived screens override the hooks and never change the state.
#include <memory>

namespace quern::screens {

class ScreenSystem;
struct ScreenSystem_Impl_;
struct Screen_Impl_;

class Screen {
 public:
  Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  virtual ~Screen();

  // Asks the screen's own system to pop this screen; a screen without a system has nothing to
  // leave, so the request does nothing.
  void pop();

  ScreenSystem* screen_system() const;
  bool is_attached() const;
  bool is_shown() const;
  bool is_activated() const;
  // Pushed as a popup once; nothing clears it.
  bool is_popup() const;
  // Has a system and is its current top.
  bool is_top() const;

 protected:
  // The first time a queue run makes the screen visible; a screen popped and pushed again
  // stays started.
  virtual void start() {}
  virtual void stop() {}
  // Right after a push put the screen on the stack; right before a pop takes it off.
  virtual void load() {}
  virtual void unload() {}
  virtual void show() {}
  virtual void hide() {}
  // The screen became the active top screen, or stopped being it (also when the system pauses).
  virtual void on_activated() {}
  virtual void on_deactivated() {}
  // Once per calculate of the system while the screen is shown.
  virtual void on_calculate() {}
  virtual void reserved_hook() {}

 private:
  friend class ScreenSystem;
  friend struct ScreenSystem_Impl_;

  // The state changes the stack makes; each calls its hook only when the state changes.
  void activate_();
  void deactivate_();
  void start_();
  void set_visible_(bool visible);
  void set_hidden_() { set_visible_(false); }
  void set_system_(ScreenSystem* system);
  void set_popup_();

  std::unique_ptr<Screen_Impl_> m;
};

}  // namespace quern::screens
