#pragma once
// The application's screens on a stack that changes only through queued requests, carried
// out in the per-frame step. This layer knows nothing of widgets or drawing.
#include <boost/shared_ptr.hpp>
#include <memory>
#include <vector>

#include "src/quern/loom/gui/screen.h"

namespace quern {
class LogChannel;
}

namespace quern::screens {

// The information channel "ScreenSystem" of the screen code.
LogChannel& screen_system_log();

// One queued change of the stack.
struct ScreenRequest {
  enum Kind { kPush = 0, kPushPopup = 1, kPop = 2, kPopTo = 3, kClear = 4 };

  int kind = kPush;
  // The target of a pop or pop-to (null: whatever is on top when it runs); also set for pushes.
  Screen* screen = nullptr;
  // The screen to push; the queue keeps it alive until the request has run.
  boost::shared_ptr<Screen> screen_ref;
};

class ScreenSystem {
 public:
  using Stack = std::vector<boost::shared_ptr<Screen>>;

  ScreenSystem();
  ScreenSystem(const ScreenSystem&) = delete;
  ScreenSystem& operator=(const ScreenSystem&) = delete;
  // Drops the queue, then the stack, without a screen hook; a dropped screen that lives on is
  // detached.
  virtual ~ScreenSystem();

  // Requests: each is queued and returns at once; the stack changes in calculate. A pushed
  // screen belongs to this system from the moment it is queued.
  void push(const boost::shared_ptr<Screen>& screen);
  void push_popup(const boost::shared_ptr<Screen>& screen);
  // Pops the screen when it is the top by then (null: whatever is on top).
  void pop(Screen* screen);
  void pop_top();

  // The top screen, or an empty pointer.
  const boost::shared_ptr<Screen>& top() const;
  // Bottom first.
  const Stack& screens() const;
  bool is_empty() const;
  bool has_no_pending_requests() const;
  // Simulations of the queue, for covering main-screen changes; they change nothing.
  // Whether the queue would hide or remove a screen that is not a popup.
  bool will_change_main_screen() const;
  // The stack as the queue would leave it, judged without the requests' conditions.
  Stack predicted_stack() const;

  // The per-frame step: runs the queued requests, then the shown screens.
  void calculate();
  // While paused, calculate runs neither requests nor screens, and the top is inactive.
  void pause();
  void resume();
  // Drops the stack and the queue without a screen hook, then on_cleared; a dropped screen that
  // lives on is detached.
  void clear();

 protected:
  virtual void on_push_requested(const boost::shared_ptr<Screen>& screen) {}
  virtual void on_push_popup_requested(const boost::shared_ptr<Screen>& screen) {}
  // Also once for every screen a clear request removes.
  virtual void on_pop_requested() {}
  // After a run of the queue that carried something out.
  virtual void on_queue_applied() {}
  virtual void on_screen_pushed(const boost::shared_ptr<Screen>& screen) {}
  virtual void on_screen_pushed_popup(const boost::shared_ptr<Screen>& screen) {}
  // The popped screen is still the top during this call.
  virtual void on_screen_popped() {}
  // End of every calculate, also while paused.
  virtual void on_calculated() {}
  virtual void reserved_hook() {}
  // Queued requests wait while this answers false.
  virtual bool can_apply_queue() { return true; }
  virtual void on_cleared() {}

  // Queues a request as it stands: derived systems can ask for the kinds that no request
  // operation makes (pop-to and clear).
  void queue_request_(const ScreenRequest& request);

 private:
  friend struct ScreenSystem_Impl_;

  std::unique_ptr<ScreenSystem_Impl_> m;
};

}  // namespace quern::screens
