#pragma once
// The popup that hosts the level-up window, centred. The first time a player sees it, in either
// form, a tutorial balloon explains it. It closes as soon as the window reports the point spent
// or OK pressed; in the view form Escape and Enter close it too. The opener keeps it in a shared
// pointer and pushes it as a popup.
#include <memory>

#include <boost/shared_ptr.hpp>

#include "game/farm/level_up_control.h"
#include "game/screens/fader_push_screen_effect.h"
#include "game/screens/fh_basic_screen.h"
#include "q/math/point2.h"

namespace quern::loom {
class LoomPropertyHolder;
class Tooltip;
}  // namespace quern::loom

namespace quern::fern_hollow {

class GameSession;

class LevelUpScreen : public FHBasicScreen {
 public:
  LevelUpScreen(GameSession* session, bool view_only);
  ~LevelUpScreen() override;

  // Puts the balloon, when there is one, beside the point; the balloon's position property
  // calls it again on every edit.
  void place_balloon(const math::Point2<int>& position);

  LevelUpControl& level_up_control() { return level_up_control_; }
  const boost::shared_ptr<quern::loom::Tooltip>& balloon() const { return balloon_; }

 protected:
  void hide() override;
  void on_calculate() override;
  void on_escape() override;
  void on_enter() override;
  quern::loom::ScreenEffect* create_push_effect() override;

 private:
  void show_balloon_();
  void close_();

  boost::shared_ptr<quern::loom::Tooltip> balloon_;
  std::unique_ptr<quern::loom::LoomPropertyHolder> position_holder_;
  GameSession* session_;
  LevelUpControl level_up_control_;
  FaderPushScreenEffect push_effect_;
  // The window's flags stay set until the pop is done: one pop is asked for.
  bool closing_ = false;
};

}  // namespace quern::fern_hollow
