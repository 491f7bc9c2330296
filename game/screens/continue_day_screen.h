#pragma once
// The popup that closes a farm day: its one button, Escape or Enter take the helper off the farm
// and close both the popup and the game screen under it, in the next frame.
#include <memory>

#include "game/screens/fader_push_screen_effect.h"
#include "game/screens/fh_basic_screen.h"

namespace quern::loom {
class StringButton;
}

namespace quern::fern_hollow {

class GameSession;

class ContinueDayScreen : public FHBasicScreen {
 public:
  explicit ContinueDayScreen(GameSession* session);
  ~ContinueDayScreen() override;

  quern::loom::StringButton& cancel_button() { return *cancel_button_; }
  bool leave_requested() const { return leave_requested_; }

 protected:
  void on_calculate() override;
  void on_escape() override { leave_requested_ = true; }
  void on_enter() override { leave_requested_ = true; }
  quern::loom::ScreenEffect* create_push_effect() override { return &push_effect_; }

 private:
  GameSession* session_;
  std::unique_ptr<quern::loom::StringButton> cancel_button_;
  bool leave_requested_ = false;
  // The request stays set until the pops are done: they are asked for once.
  bool leaving_ = false;
  FaderPushScreenEffect push_effect_;
};

}  // namespace quern::fern_hollow
