#pragma once
// The application's screens on a stack that changes only through queued requests, carried
// out in the per-frame step. This layer knows nothing of widgets or drawing.
#include <memory>

namespace quern::screens {

class Screen;

class ScreenSystem {
 public:
  ScreenSystem() = default;
  ScreenSystem(const ScreenSystem&) = delete;
  ScreenSystem& operator=(const ScreenSystem&) = delete;
  virtual ~ScreenSystem();

  // The per-frame step: runs the queued requests, then the shown screens.
  void calculate();
  // Drops the stack and the queue without a screen hook, then on_cleared.
  void clear();

 protected:
  virtual void on_push_requested(const std::shared_ptr<Screen>& screen) {}
  virtual void on_push_popup_requested(const std::shared_ptr<Screen>& screen) {}
  virtual void on_pop_requested() {}
  virtual void on_queue_applied() {}
  virtual void on_screen_pushed(const std::shared_ptr<Screen>& screen) {}
  virtual void on_screen_pushed_popup(const std::shared_ptr<Screen>& screen) {}
  virtual void on_screen_popped() {}
  // End of every calculate, also while paused.
  virtual void on_calculated() {}
  virtual void reserved_hook() {}
  virtual bool can_apply_queue() { return true; }
  virtual void on_cleared() {}
};

}  // namespace quern::screens
