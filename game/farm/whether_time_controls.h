#pragma once
// The day's clock and weather in a corner of the farm-day screen (the large form: a pointer
// turning over a dial as the day passes, and today's weather), and its small form in the shop
// (the weather only); and two spare controls of the same family: a text clock of minutes and
// seconds, and a panel with a start-new-day button.
#include <memory>
#include <string>

#include <boost/function.hpp>

#include "game/farm/control_makers.h"
#include "q/math/point2.h"
#include "src/quern/loom/loom_property_holder.h"

namespace Loom {
class Image;
}

namespace quern::loom {
class PropertyControlHolder;
class StringButton;
class StringSpot;
}  // namespace quern::loom

namespace quern::fern_hollow {

class GameWhetherTimeControl : public WhetherTimeControl {
 public:
  // The rectangle comes from the holder named by the skin path; the five fixed pictures are
  // loaded at once (the skin's error when one is missing).
  GameWhetherTimeControl(quern::loom::Control* parent, const std::string& skin_path);
  ~GameWhetherTimeControl() override;

  void set_day_length(float seconds) override { day_length_ = seconds; }
  // The tick sounds once per whole second under 5 s.
  void set_time_left(float seconds) override;
  // A new kind drops the picture; the next draw loads it.
  void set_weather(int weather_kind) override;
  void set_small_mode(bool small) { small_mode_ = small; }

  int weather_kind() const { return weather_kind_; }
  const std::shared_ptr<Loom::Image>& weather_picture() const { return weather_picture_; }
  // In radians, from min_angle at the start of the day to max_angle at its end.
  float pointer_angle() const;
  const math::Point2<int>& rotate_pos() const { return rotate_pos_; }
  const math::Point2<int>& rotate_center() const { return rotate_center_; }

 protected:
  void on_draw(Loom::Graphics* g) override;

 private:
  void load_weather_picture_();

  int weather_kind_ = 0;
  std::shared_ptr<Loom::Image> back_;
  std::shared_ptr<Loom::Image> fore_;
  std::shared_ptr<Loom::Image> small_back_;
  std::shared_ptr<Loom::Image> small_fore_;
  std::shared_ptr<Loom::Image> weather_picture_;
  std::shared_ptr<Loom::Image> pointer_;
  bool small_mode_ = false;
  float day_length_ = 0.0f;
  float time_left_ = 0.0f;
  int last_tick_second_ = 0;
  math::Point2<int> rotate_pos_{0, 0};
  math::Point2<int> rotate_center_{0, 0};
  float min_angle_ = 0.0f;
  float max_angle_ = 6.2831855f;
  // Last, so its updaters go before the fields they write.
  std::unique_ptr<quern::loom::LoomPropertyHolder> properties_;
};

// Minutes and seconds, centred at the top of the control, in white.
class TimeControl : public quern::loom::Control {
 public:
  TimeControl(quern::loom::Control* parent, const std::string& skin_path);
  ~TimeControl() override;

  // The text changes only with the whole seconds shown.
  void set_time(float seconds);
  float time() const { return time_; }
  const quern::loom::StringSpot& spot() const { return *spot_; }

 protected:
  void on_draw(Loom::Graphics* g) override;

 private:
  void update_text_();

  float time_ = 0.0f;
  int minutes_ = -1;
  int seconds_ = -1;
  std::unique_ptr<quern::loom::StringSpot> spot_;
};

// A background and a button that runs the given callback.
class StartNewDayControl : public quern::loom::Control {
 public:
  explicit StartNewDayControl(boost::function<void()> on_start);
  ~StartNewDayControl() override;

  quern::loom::StringButton* button() const { return button_.get(); }

 protected:
  void on_draw(Loom::Graphics* g) override;

 private:
  boost::function<void()> on_start_;
  std::shared_ptr<Loom::Image> background_;
  std::unique_ptr<quern::loom::PropertyControlHolder> holder_;
  std::unique_ptr<quern::loom::StringButton> button_;
};

// The weather-time control's maker, installed by the game application.
void install_whether_time_control_maker();

}  // namespace quern::fern_hollow
