#pragma once
// The menu over a farm day: back to the day, the options, or leaving the game for the main menu.
// Leaving asks the session and closes the menu; the game screen, active again, closes itself.
#include <memory>

#include <boost/shared_ptr.hpp>

#include "game/screens/fader_push_screen_effect.h"
#include "game/screens/fh_basic_screen.h"

namespace quern::loom {
class StringButton;
}

namespace quern::fern_hollow {

class GameSession;
class OptionsScreen;

class GameMenuScreen : public FHBasicScreen {
 public:
  explicit GameMenuScreen(GameSession* session);
  ~GameMenuScreen() override;

  quern::loom::StringButton& back_button() { return *back_; }
  quern::loom::StringButton& options_button() { return *options_; }
  quern::loom::StringButton& exit_button() { return *exit_; }
  const boost::shared_ptr<OptionsScreen>& options_screen() const { return options_screen_; }

 protected:
  void on_activated() override;
  void on_escape() override { go_back_(); }
  quern::loom::ScreenEffect* create_push_effect() override { return &push_effect_; }

 private:
  void go_back_();

  GameSession* session_;
  std::unique_ptr<quern::loom::StringButton> back_;
  std::unique_ptr<quern::loom::StringButton> options_;
  std::unique_ptr<quern::loom::StringButton> exit_;
  boost::shared_ptr<OptionsScreen> options_screen_;
  // A second press before the pop is done must not close the game screen below as well.
  bool closing_ = false;
  FaderPushScreenEffect push_effect_;
};

}  // namespace quern::fern_hollow
