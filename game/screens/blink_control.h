#pragma once
// A timer that, once started, blinks a fixed number of times (a lit phase, then a dark phase of
// the same length) and then stays dark. It draws nothing and takes no input: its owner asks it
// whether it is dark.
#include <string>

#include "src/quern/loom/gui/control.h"

namespace quern::fern_hollow {

class BlinkControl : public quern::loom::Control {
 public:
  // "blink_count" and "blink_delay" are read once from the common manager's set at the path.
  explicit BlinkControl(const std::string& property_path);
  ~BlinkControl() override;

  // Restarts the count when already blinking.
  void start();
  bool is_dark() const { return dark_; }

  void on_update(float seconds) override;

 private:
  int blink_count_ = 3;
  int blinks_left_ = 0;
  float timer_ = 0.3f;
  float blink_delay_ = 0.3f;
  bool lit_ = false;
  bool dark_ = true;
};

}  // namespace quern::fern_hollow
