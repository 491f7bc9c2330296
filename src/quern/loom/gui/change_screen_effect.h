#pragma once
// A cover over main-screen changes: while a request would hide or remove a screen that is not a
// popup, the screen system is held back and paused, an animation plays forward until it covers
// the window, the held requests run under it, and the animation plays backward to uncover the
// new screen. Popups come and go without it. The loom screen system drives it through
// can_change, begin, update and on_screen_popped.
#include <boost/function.hpp>
#include <memory>
#include <string>

namespace Loom {
class Color;
}

namespace quern::screens {
class ScreenSystem;
}

namespace quern::loom {

class BasicScreen;
class Control;
namespace a3d {
class AnimationRender;
}

class ChangeScreenEffect {
 public:
  enum State { kIdle = 0, kCovering = 1, kCovered = 2, kUncovering = 3 };

  // The cover animation comes from the file; the cover spans the application's window.
  ChangeScreenEffect(quern::screens::ScreenSystem* system, const std::string& cover_path);
  ChangeScreenEffect(const ChangeScreenEffect&) = delete;
  ChangeScreenEffect& operator=(const ChangeScreenEffect&) = delete;
  ~ChangeScreenEffect();

  // Called once the cover is complete: the place to let the paused system run the held requests.
  void set_change_callback(const boost::function<void()>& callback);

  // A disabled effect neither holds requests back nor draws.
  bool is_enabled() const;
  void set_enabled(bool enabled);
  // Without animation the cover is complete at once. With only_for_next_change the present
  // setting returns after the next change.
  bool is_animated() const;
  void set_animated(bool animated, bool only_for_next_change);
  // The cover's colour, likewise.
  void set_color(const Loom::Color& color, bool only_for_next_change);

  bool is_active() const;
  int state() const;
  // Whether the queued requests would change the main screen of a non-empty stack now.
  bool needs_cover() const;
  // 0 idle, rising to 1 while covering, 1 covered, falling back while uncovering.
  float progress() const;

  // The screen system's questions and notices.
  bool can_change();
  void update(float seconds);
  void begin();
  void on_screen_popped(BasicScreen* screen);

  a3d::AnimationRender& cover();
  // The control that draws the cover, laid into the top screen's root control while active.
  Control* cover_control();

 private:
  struct Impl;
  std::unique_ptr<Impl> m;
};

}  // namespace quern::loom
