#pragma once
// The player's options: music and sound volumes on two sliders, heard at once; full screen,
// custom cursor and game warnings on three check boxes, each change stored and applied at once.
// OK, Escape and Enter store, apply and close; there is no cancel, and the end of the run (quit,
// the session's end, the display lost) keeps what was moved too. A credits button opens the
// credits.
#include <memory>
#include <string>

#include "game/screens/fh_basic_screen.h"

namespace Loom {
class Image;
}

namespace quern::loom {
class ImageCheckButton;
class LoomPropertyHolder;
class PropertyControlHolder;
class Slidebar;
class StringButton;
class TextSpotProp;
}  // namespace quern::loom

namespace quern::fern_hollow {

class App;
class FaderPushScreenEffect;
class GameSession;

class OptionsScreen : public FHBasicScreen {
 public:
  explicit OptionsScreen(GameSession* session);
  ~OptionsScreen() override;

  // The controls' values into the five options, then the options applied to the application.
  void store_options();
  // The OK action: store, pop, and the system cursor set again where it is.
  void close();
  void on_music_slider(int percent);
  void on_sound_slider(int percent);

  void load_background(Loom::Graphics* g) override;

  quern::loom::Slidebar& music_slider() { return *music_slider_; }
  quern::loom::Slidebar& sound_slider() { return *sound_slider_; }
  quern::loom::ImageCheckButton& full_screen_check() { return *full_screen_check_; }
  quern::loom::ImageCheckButton& custom_cursor_check() { return *custom_cursor_check_; }
  quern::loom::ImageCheckButton& game_warnings_check() { return *game_warnings_check_; }
  quern::loom::StringButton& ok_button() { return *ok_button_; }
  quern::loom::StringButton& credits_button() { return *credits_button_; }
  int music_sample() const { return music_sample_; }
  int sound_sample() const { return sound_sample_; }

 protected:
  void hide() override;
  void on_escape() override;
  void on_enter() override;
  void on_draw(Loom::Graphics* g) override;
  quern::loom::ScreenEffect* create_push_effect() override;

 private:
  void register_properties_();
  // The controls' values into the five options, nothing applied.
  void store_values_();
  void forget_shutdown_callback_();

  int music_volume_ = 0;
  int sound_volume_ = 0;
  bool full_screen_ = false;
  bool custom_cursor_ = false;
  bool game_warnings_ = false;
  GameSession* session_;
  std::unique_ptr<quern::loom::Slidebar> music_slider_;
  std::unique_ptr<quern::loom::Slidebar> sound_slider_;
  std::unique_ptr<quern::loom::ImageCheckButton> full_screen_check_;
  std::unique_ptr<quern::loom::ImageCheckButton> custom_cursor_check_;
  std::unique_ptr<quern::loom::ImageCheckButton> game_warnings_check_;
  std::unique_ptr<quern::loom::StringButton> ok_button_;
  std::unique_ptr<quern::loom::StringButton> credits_button_;
  int music_sample_ = -1;
  int sound_sample_ = -1;
  std::unique_ptr<quern::loom::TextSpotProp> texts_[6];
  std::unique_ptr<FaderPushScreenEffect> push_effect_;
  std::unique_ptr<quern::loom::LoomPropertyHolder> properties_;
  std::unique_ptr<quern::loom::PropertyControlHolder> check_holders_[3];
  std::shared_ptr<Loom::Image> background_;
  // The application the shut-down callback is registered with; the session may go first.
  App* app_ = nullptr;
  int shutdown_callback_ = -1;
};

}  // namespace quern::fern_hollow
