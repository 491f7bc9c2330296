#pragma once
// The popup that closes a farm day: its one button, Escape or Enter take the helper off the farm
// and close both the popup and the game screen under it, in the next frame; the button's words
// name the screen that comes back (the farm shop, the town or the map). Plants that withered
// of thirst during the day are told over its picture, since their beds are simply empty later.
#include <memory>

#include "game/screens/fader_push_screen_effect.h"
#include "game/screens/fh_basic_screen.h"

namespace quern::loom {
class StaticText;
class StringButton;
}  // namespace quern::loom

namespace quern::fern_hollow {

class GameSession;

class ContinueDayScreen : public FHBasicScreen {
 public:
  explicit ContinueDayScreen(GameSession* session);
  ~ContinueDayScreen() override;

  quern::loom::StringButton& cancel_button() { return *cancel_button_; }
  bool leave_requested() const { return leave_requested_; }
  // Null on a day that lost no plant to thirst.
  const quern::loom::StaticText* losses() const { return losses_.get(); }

 protected:
  void on_calculate() override;
  void on_escape() override { leave_requested_ = true; }
  void on_enter() override { leave_requested_ = true; }
  quern::loom::ScreenEffect* create_push_effect() override { return &push_effect_; }

 private:
  GameSession* session_;
  std::unique_ptr<quern::loom::StringButton> cancel_button_;
  std::unique_ptr<quern::loom::StaticText> losses_;
  bool leave_requested_ = false;
  // The request stays set until the pops are done: they are asked for once.
  bool leaving_ = false;
  FaderPushScreenEffect push_effect_;
};

}  // namespace quern::fern_hollow
