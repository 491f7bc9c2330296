#pragma once
// A show or hide transition of one control. The control starts it from set_visible and lets it
// draw and update in its place while it runs; a hiding control stays visible until the
// controller reports itself disabled.
namespace Loom {
class Graphics;
}

namespace quern::loom {

class Control;

class AppearanceController {
 public:
  virtual ~AppearanceController() = default;
  virtual void draw(Loom::Graphics* g) = 0;
  virtual void update(float seconds) = 0;
  // Whether the control itself is still drawn or updated while the transition runs.
  virtual bool draws_control() = 0;
  virtual bool updates_control() = 0;
  // A disabled controller never runs.
  virtual bool is_disabled() = 0;
  virtual void set_direction(bool showing) = 0;
  virtual void start() = 0;

  // Attached, showing or hiding, and not disabled.
  bool is_running() { return owner && (showing || hiding) && !is_disabled(); }

  bool showing = false;
  bool hiding = false;
  Control* owner = nullptr;  // set when attached
};

}  // namespace quern::loom
