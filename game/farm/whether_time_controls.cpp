/*
 * Draws the day's dial and weather, a text clock and a start-of-day panel. The dial's setters
 * mostly store values, and drawing turns them into a pointer angle and a weather picture loaded on
 * demand. The text clock works the other way: its setter rebuilds the text when the shown seconds
 * change, and drawing just paints it. The dial reaches its users through an installed maker that
 * returns it as the base type.
 */
#include "game/farm/whether_time_controls.h"

#include "framework/media/color.h"
#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "game/screens/resource_manager.h"
#include "src/quern/loom/control_property_holders.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/string_spot.h"
#include "src/quern/loom/named_sounds.h"
#include "src/quern/loom/properties/value_updater.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace {
// The controls' group names the manager of their rectangle: without one they would never be
// placed.
constexpr char kPictures[] = "root/whether_time_ctrl/";
constexpr float kTickSeconds = 5.0f;
}  // namespace

GameWhetherTimeControl::GameWhetherTimeControl(quern::loom::Control* parent, const std::string& skin_path)
    : WhetherTimeControl(parent, skin_path, quern::loom::kLangPropertyManagerId) {
  quern::loom::Skin& skin = quern::loom::skin();
  const std::string root = kPictures;
  back_ = skin.image(root + "back");
  fore_ = skin.image(root + "fore");
  small_back_ = skin.image(root + "small_back");
  small_fore_ = skin.image(root + "small_fore");
  pointer_ = skin.image(root + "pointer");
  using quern::properties::make_value_updater;
  properties_ = std::make_unique<quern::loom::LoomPropertyHolder>("root/controls/time",
                                                                  quern::loom::kLangPropertyManagerId);
  // Each field goes in as its own default, takes the value returned, and is then written by the
  // updater through its address. The control must therefore stay where it was built while
  // properties_ lives.
  rotate_pos_ = properties_->property("rotate_pos", rotate_pos_, make_value_updater(&rotate_pos_));
  rotate_center_ = properties_->property("rotate_center", rotate_center_, make_value_updater(&rotate_center_));
  min_angle_ = properties_->property("min_angle", min_angle_, make_value_updater(&min_angle_));
  max_angle_ = properties_->property("max_angle", max_angle_, make_value_updater(&max_angle_));
}

GameWhetherTimeControl::~GameWhetherTimeControl() = default;

// 4.9 gives whole second 4 and a tick, 4.2 gives 4 again and stays silent, 3.99 gives 3 and ticks.
// Exactly 5.0 is silent. The negated test also turns NaN away before the cast to int.
void GameWhetherTimeControl::set_time_left(float seconds) {
  time_left_ = seconds;
  if (!(seconds < kTickSeconds)) return;
  const int whole = static_cast<int>(seconds);
  if (whole == last_tick_second_) return;
  last_tick_second_ = whole;
  quern::loom::play_sound("data/sounds/tick", false, true);
}

// Setting the same kind again keeps the loaded picture, so callers may repeat the call without
// causing a reload.
void GameWhetherTimeControl::set_weather(int weather_kind) {
  if (weather_kind == weather_kind_) return;
  weather_kind_ = weather_kind;
  weather_picture_.reset();
}

// With a day of 120 s, 30 s left and the default angles, passed is 0.75 and the result about 4.71.
// Nothing is clamped: more time left than the day's length gives an angle before min_angle_.
float GameWhetherTimeControl::pointer_angle() const {
  // A day without length has passed whole.
  const float passed = day_length_ > 0.0f ? (day_length_ - time_left_) / day_length_ : 1.0f;
  return min_angle_ + passed * (max_angle_ - min_angle_);
}

// The names stand in the order of the weather kinds. A kind outside 0..2 leaves the picture null,
// so the dial is drawn without weather and each draw comes here again.
void GameWhetherTimeControl::load_weather_picture_() {
  static const char* const kNames[] = {"normal", "sun", "rain"};
  if (weather_kind_ < 0 || weather_kind_ > 2) return;
  weather_picture_ = quern::loom::skin().image(std::string(kPictures) + kNames[weather_kind_]);
}

void GameWhetherTimeControl::on_draw(Loom::Graphics* g) {
  if (!weather_picture_) load_weather_picture_();
  const int width = dimensions().width;
  if (small_mode_) {
    // Right-aligned: a control 200 wide with a back 60 wide starts it at 140. The fore reuses the
    // back's left edge, so the two line up by that edge whatever the fore's own width.
    const int left = width - small_back_->GetWidth();
    g->DrawImage(small_back_.get(), left, 0);
    if (weather_picture_) g->DrawImage(weather_picture_.get(), width - weather_picture_->GetWidth(), 0);
    g->DrawImage(small_fore_.get(), left, 0);
    return;
  }
  // The order makes the layers: the pointer turns above the back, the weather covers the pointer
  // where they meet, and the fore lies on top of all.
  g->DrawImage(back_.get(), 0, 0);
  g->DrawImageRotatedFloat(pointer_.get(), static_cast<float>(rotate_pos_.x), static_cast<float>(rotate_pos_.y),
                           pointer_angle(), static_cast<float>(rotate_center_.x),
                           static_cast<float>(rotate_center_.y), nullptr);
  if (weather_picture_) g->DrawImage(weather_picture_.get(), width - weather_picture_->GetWidth(), 0);
  g->DrawImage(fore_.get(), 0, 0);
}

TimeControl::TimeControl(quern::loom::Control* parent, const std::string& skin_path)
    : quern::loom::Control(parent, skin_path, quern::loom::kLangPropertyManagerId), spot_(std::make_unique<quern::loom::StringSpot>()) {
  // The font has to be in place before the first set_time, because update_text_ measures the text
  // to centre it.
  spot_->set_font(quern::loom::skin().font("root/time/font"));
  spot_->set_color(Loom::Color(255, 255, 255, 255));
}

// Defined here, where StringSpot is a complete type; the header only declares it, and unique_ptr
// cannot delete it there.
TimeControl::~TimeControl() = default;

void TimeControl::set_time(float seconds) {
  time_ = seconds;
  update_text_();
}

// 125.7 s gives 2 minutes and 5 seconds, shown as "2:05". The stored pair starts at -1, so even a
// first time of 0 builds its text, "0:00".
void TimeControl::update_text_() {
  const int minutes = static_cast<int>(time_ / 60.0f);
  const int seconds = static_cast<int>(time_ - 60.0f * static_cast<float>(minutes));
  if (minutes == minutes_ && seconds == seconds_) return;
  minutes_ = minutes;
  seconds_ = seconds;
  std::wstring text = std::to_wstring(minutes) + L":";
  if (seconds < 10) text += L"0";
  text += std::to_wstring(seconds);
  spot_->set_text(text);
  // The size must be set before the position, which reads the spot's width back: a text 30 wide in
  // a control 100 wide goes to x = 35. The centring is worked out only when the text changes.
  spot_->set_dimensions(spot_->text_size());
  spot_->set_position({dimensions().width / 2 - spot_->dimensions().width / 2, 0});
  mark_dirty();
}

void TimeControl::on_draw(Loom::Graphics* g) { spot_->draw(g); }

StartNewDayControl::StartNewDayControl(boost::function<void()> on_start)
    : quern::loom::Control(std::string(), std::string()), on_start_(std::move(on_start)) {
  holder_ = std::make_unique<quern::loom::PropertyControlHolder>(this, "root/shop_screen_farm/start_new_day",
                                                                 quern::loom::kLangPropertyManagerId);
  button_ = std::make_unique<quern::loom::StringButton>(this, "root/shop_screen_farm/start_new_day/start",
                                                        "root/button_styles/menu_small", nullptr);
  background_ = ResourceManager::instance()->get_image("common", "data/buttons/back");
  button_->set_text(quern::loom::skin().text("root/button/start_new_day/@label"));
  // Uses the member, since the parameter was moved from in the initialiser list and may be empty
  // by now.
  button_->set_on_click(on_start_);
}

// The button goes first and the holder next, both while the base Control they were given still
// exists.
StartNewDayControl::~StartNewDayControl() = default;

void StartNewDayControl::on_draw(Loom::Graphics* g) {
  if (background_) g->DrawImage(background_.get(), 0, 0);
}

// Code that asks the maker for a control gets this class without naming it. The lambda captures
// nothing, so it depends on no object's lifetime.
void install_whether_time_control_maker() {
  whether_time_control_maker().install(
      [](quern::loom::Control* parent, const std::string& skin_path) -> std::unique_ptr<WhetherTimeControl> {
        return std::make_unique<GameWhetherTimeControl>(parent, skin_path);
      });
}

}  // namespace quern::fern_hollow
