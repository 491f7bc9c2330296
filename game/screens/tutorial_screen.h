#pragma once
// The popup of one tutorial topic: the window darkened except for a cut-out over the thing the
// topic explains, and a balloon with the topic's text pointing at it. Its settings are the
// common manager's set "root/tutorial/" + topic, its text the skin text "root/tutorial/@" +
// topic. It closes on the balloon's close button, on a press into the cut-out (or anywhere,
// when the topic says so) or, for "flower" and "water", once the player has done that on the
// farm.
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "framework/media/memory_image.h"
#include "game/screens/fader_push_screen_effect.h"
#include "game/screens/fh_basic_screen.h"
#include "q/math/point2.h"
#include "src/quern/loom/loom_property_holder.h"

namespace quern::loom {
class Tooltip;
}

namespace quern::fern_hollow {

class GameSession;

class TutorialScreen : public FHBasicScreen {
 public:
  // Balloon and fader are ready; not yet pushed.
  TutorialScreen(GameSession* session, const std::string& topic);
  ~TutorialScreen() override;

  // The point the topic is about, in window coordinates: the balloon and the cut-out follow it.
  virtual void set_target(const quern::math::Point2<int>& point);
  // The next frame step on top pops the screen.
  void request_close() { close_requested_ = true; }

  const std::string& topic() const { return topic_; }
  bool close_requested() const { return close_requested_; }
  float skip_timer() const { return skip_timer_; }
  bool any_click_to_skip() const { return any_click_to_skip_; }
  // "flower" and "water" close once the player has done that on the farm: no close button.
  bool closes_by_farm_action() const { return topic_ == "flower" || topic_ == "water"; }
  const Loom::MemoryImage& fader() const { return fader_; }
  Loom::MemoryImage& fader() { return fader_; }
  const boost::shared_ptr<quern::loom::Tooltip>& balloon() const { return balloon_; }

 protected:
  // For stand-ins that keep only the screen part: no session, no balloon, no fader.
  TutorialScreen();

  void on_calculate() override;
  void on_draw(Loom::Graphics* g) override;
  quern::loom::ScreenEffect* create_push_effect() override;

 private:
  void build_balloon_();
  void place_balloon_();
  void rebuild_balloon_();
  void rebuild_fader_();
  void close_if_watered_();

  GameSession* session_ = nullptr;
  std::string topic_;
  std::string unfade_img_path_;
  quern::math::Point2<int> unfade_img_pos_{0, 0};
  float fader_alpha_ = 0.5f;
  bool close_requested_ = false;
  Loom::MemoryImage fader_;
  quern::math::Point2<int> baloon_pos_{0, 0};
  int baloon_x_offset_ = 20;
  quern::math::Point2<int> target_{0, 0};
  bool has_target_ = false;
  std::string baloon_base_ = "root/tutorial/baloon";
  boost::shared_ptr<quern::loom::Tooltip> balloon_;
  std::unique_ptr<quern::loom::LoomPropertyHolder> holder_;
  std::unique_ptr<FaderPushScreenEffect> push_effect_;
  bool any_click_to_skip_ = false;
  float delay_to_any_click_ = 0.5f;
  float skip_timer_ = 0.5f;
};

// Puts the real screen into the maker the tutorial trigger uses.
void install_tutorial_screen_maker();

}  // namespace quern::fern_hollow
