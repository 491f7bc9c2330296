/*
 * Builds the options screen from skin paths, fills its controls from the stored options and writes
 * them back as the player changes them. After the fill the controls hold the truth: storing reads
 * the sliders and boxes, never the values read at opening. Slider moves change the live volume and
 * play a sample, while a box change or closing goes through store_options, which stores first and
 * applies second. A shut-down callback covers a run that ends with the screen open, and it has to
 * be removed before the screen is destroyed.
 */
#include "game/screens/options_screen.h"

#include "framework/media/image.h"
#include "game/progress/game_session.h"
#include "game/screens/app.h"
#include "game/screens/credits_screen.h"
#include "game/screens/fader_push_screen_effect.h"
#include "game/screens/options.h"
#include "src/quern/loom/control_property_holders.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/image_buttons.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/slidebar.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/text_spot.h"
#include "src/quern/loom/gui/text_spot_prop.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/music.h"
#include "src/quern/loom/named_sounds.h"
#include "src/quern/loom/properties/value_updater.h"
#include "src/quern/loom/property_managers.h"
#include "win32/input.h"

namespace quern::fern_hollow {

namespace options_screen {

const std::string kPath = "root/options";
constexpr char kButtonStyle[] = "root/button_styles/normal";
// Holder name (after the screen's path) and text key of the title and the five captions.
const char* const kTexts[6][2] = {{"title", "title"},
                                  {"music_volume_text", "music"},
                                  {"sound_volume_text", "sound"},
                                  {"fullscreen_text", "fullscreen"},
                                  {"custom_cursor_text", "custom_cursor"},
                                  {"game_warnings_text", "game_warnings"}};

}  // namespace options_screen

// The order matters: the controls are made, then filled, and the callbacks are attached last. The
// property holder must also exist before register_properties_ uses it.
OptionsScreen::OptionsScreen(GameSession* session) : FHBasicScreen(options_screen::kPath), session_(session) {
  using namespace options_screen;
  namespace ql = quern::loom;
  ql::ScreenControl* root = control();
  ql::Skin& skin = ql::skin();
  music_slider_ = std::make_unique<ql::Slidebar>(root->widget(), kPath + "/music_volume");
  sound_slider_ = std::make_unique<ql::Slidebar>(root->widget(), kPath + "/sound_volume");
  full_screen_check_ = std::make_unique<ql::ImageCheckButton>(root, kPath + "/fullscreen");
  custom_cursor_check_ = std::make_unique<ql::ImageCheckButton>(root, kPath + "/custom_cursor");
  game_warnings_check_ = std::make_unique<ql::ImageCheckButton>(root, kPath + "/game_warnings");
  ok_button_ = std::make_unique<ql::StringButton>(root, kPath + "/ok", kButtonStyle, nullptr);
  credits_button_ = std::make_unique<ql::StringButton>(root, kPath + "/credits", kButtonStyle, nullptr);
  // The count 6 is shared by kTexts, texts_ and the text loop further down, so a new caption
  // changes them together. For i = 1 the holder path is "root/options/music_volume_text" and the
  // text key is "root/options/@music".
  for (int i = 0; i < 6; ++i)
    texts_[i] = std::make_unique<ql::TextSpotProp>(root, kPath + "/" + kTexts[i][0], "", ql::kLangPropertyManagerId,
                                                   ql::kLangPropertyManagerId);
  push_effect_ = std::make_unique<FaderPushScreenEffect>(this, session_->app(), 0.25f);
  properties_ = std::make_unique<ql::LoomPropertyHolder>(kPath, false);
  check_holders_[0] = std::make_unique<ql::PropertyControlHolder>(full_screen_check_.get(), kPath + "/check_fullscreen",
                                                                  false);
  check_holders_[1] = std::make_unique<ql::PropertyControlHolder>(custom_cursor_check_.get(),
                                                                  kPath + "/check_custom_cursor", false);
  check_holders_[2] = std::make_unique<ql::PropertyControlHolder>(game_warnings_check_.get(),
                                                                  kPath + "/check_game_warnings", false);

  ok_button_->set_text(skin.text("root/button/ok/@label"));
  credits_button_->set_text(skin.text("root/button/credits/@label"));
  for (int i = 0; i < 6; ++i) texts_[i]->text_spot()->set_text(skin.text(kPath + "/@" + kTexts[i][1]));

  // The window may have been switched elsewhere (a key, the system): the box shows the window.
  set_full_screen_option(!session_->app()->IsWindowed());
  // These fields carry the values from the options to the controls just below; later changes do
  // not update them.
  music_volume_ = music_volume_option();
  sound_volume_ = sound_volume_option();
  full_screen_ = full_screen_option();
  custom_cursor_ = custom_cursor_option();
  game_warnings_ = game_warnings_option();
  music_slider_->set_percent(music_volume_);
  sound_slider_->set_percent(sound_volume_);
  full_screen_check_->set_checked(full_screen_);
  custom_cursor_check_->set_checked(custom_cursor_);
  game_warnings_check_->set_checked(game_warnings_);

  // Attached after the fill, so setting one box cannot store the others before they have their
  // values. The callback ignores its argument because store_options reads the controls itself,
  // which means that ticking a box also stores the current slider positions.
  for (ql::ImageCheckButton* box : {full_screen_check_.get(), custom_cursor_check_.get(), game_warnings_check_.get()})
    box->set_on_check_changed([this](bool) { store_options(); });
  credits_button_->set_on_click([this] { open_credits(session_); });
  ok_button_->set_on_click([this] { close(); });
  music_slider_->set_on_value([this](int percent) { on_music_slider(percent); });
  sound_slider_->set_on_value([this](int percent) { on_sound_slider(percent); });
  register_properties_();

  // The sliders set only the live volumes; a run that ends with the screen open still keeps
  // them, stored before the shut-down writes the user configuration. Nothing is applied then:
  // the window may be going away.
  app_ = session_->app();
  // The callback captures this screen, so the returned id is kept for taking it out again.
  shutdown_callback_ = app_->add_shutdown_callback([this] { store_values_(); });
}

// Needed for a screen destroyed without close(); otherwise the application would keep a callback
// into a dead object.
OptionsScreen::~OptionsScreen() { forget_shutdown_callback_(); }

// May be called twice, as happens when close() is followed by the destructor: the id -1 means
// nothing is registered, and the second call returns at once.
void OptionsScreen::forget_shutdown_callback_() {
  if (shutdown_callback_ == -1) return;
  // An application already gone took its callbacks along.
  if (app_instance == app_) app_->remove_shutdown_callback(shutdown_callback_);
  shutdown_callback_ = -1;
}

// Makes the layout adjustable through properties. The value returned by property() is applied
// right away, and the updater passed along applies later ones. The updaters hold raw slider
// pointers; this works because the header declares properties_ after the sliders, so it is
// destroyed before them.
void OptionsScreen::register_properties_() {
  namespace qp = quern::properties;
  quern::loom::ScreenControl* root = control();
  // The default size is that of the root's background image if it has one by now, else the
  // application's size.
  math::Dimensions2<int> size;
  if (const std::shared_ptr<Loom::Image>& background = root->background_image())
    size = {background->GetWidth(), background->GetHeight()};
  else
    size = {session_->app()->mWidth, session_->app()->mHeight};
  root->set_dimensions(properties_->property(
      "dimensions", size,
      qp::make_property_value_updater<const math::Dimensions2<int>&>(
          [root](const math::Dimensions2<int>& value) { root->set_dimensions(value); })));
  // Named variables, not a structured binding: lambdas may capture only those in C++17.
  for (const auto& entry : {std::pair<const char*, Loom::Widget*>{"music_slider", music_slider_.get()},
                            std::pair<const char*, Loom::Widget*>{"sound_slider", sound_slider_.get()}}) {
    // Prefix and field form the property name, for example "music_slider_x".
    const std::string prefix = entry.first;
    Loom::Widget* const slider = entry.second;
    // The same function serves twice, as the updater kept for later and for the value at hand. The
    // default is 0, so a slider side without a property becomes 0.
    const auto bind = [&](const char* field, auto apply) {
      apply(properties_->property(prefix + "_" + field, 0, qp::make_property_value_updater<int>(apply)));
    };
    // Resize takes the four sides together, so each binding changes one and passes the widget's
    // current values for the rest: x = 40 calls Resize(40, mY, mWidth, mHeight).
    bind("x", [slider](int v) { slider->Resize(v, slider->mY, slider->mWidth, slider->mHeight); });
    bind("y", [slider](int v) { slider->Resize(slider->mX, v, slider->mWidth, slider->mHeight); });
    bind("width", [slider](int v) { slider->Resize(slider->mX, slider->mY, v, slider->mHeight); });
    bind("height", [slider](int v) { slider->Resize(slider->mX, slider->mY, slider->mWidth, v); });
  }
}

// Storing comes first because apply_options reads the configuration, not the controls.
void OptionsScreen::store_options() {
  store_values_();
  apply_options(*session_->app());
}

// Acceleration has no control on this screen, so its stored option stays as it was.
void OptionsScreen::store_values_() {
  set_music_volume_option(music_slider_->percent());
  set_sound_volume_option(sound_slider_->percent());
  set_full_screen_option(full_screen_check_->is_checked());
  set_custom_cursor_option(custom_cursor_check_->is_checked());
  set_game_warnings_option(game_warnings_check_->is_checked());
}

// Escape and Enter come here too, so a disabled OK button blocks them as well.
void OptionsScreen::close() {
  if (!ok_button_->is_enabled()) return;
  store_options();
  // Stored: the run's end has nothing more to keep.
  forget_shutdown_callback_();
  // Popped only after the controls have been read; nothing below touches a member of the screen.
  if (quern::loom::ScreenSystem* screens = session_->app()->screen_system()) screens->pop_top();
  POINT at{};
  // If the position cannot be read, the point is still (0, 0), and setting it would throw the
  // cursor into the corner.
  if (GetCursorPos(&at)) SetCursorPos(at.x, at.y);
}

void OptionsScreen::on_music_slider(int percent) {
  quern::loom::set_music_volume(percent);
  const quern::loom::MusicPlayer& player = session_->app()->music_player();
  // Music that is already sounding lets the player hear the new volume, so the sample is needed
  // only when the player is stopped or paused.
  if (player.is_playing() && !player.is_paused()) return;
  // The handle is kept, so the file is loaded once; while it is -1, the next slider move tries
  // again.
  if (music_sample_ == -1) music_sample_ = quern::loom::load_music(quern::loom::skin().path("root/sounds/slider") + ".ogg");
  // A sample still playing is not restarted, so dragging does not chop it into pieces.
  if (music_sample_ != -1 && !quern::loom::is_music_playing(music_sample_))
    quern::loom::play_music(music_sample_, 0, true);
}

// Unlike the music handle, sound_sample_ is replaced with each play. Moves made while the last
// sample still sounds change the volume without starting another.
void OptionsScreen::on_sound_slider(int percent) {
  quern::loom::set_sound_volume(percent);
  if (sound_sample_ != -1 && quern::loom::is_sound_playing(sound_sample_)) return;
  sound_sample_ = quern::loom::play_sound(quern::loom::skin().path("root/sounds/slider"), false, false);
}

// Both references to the picture are dropped, the root's and this screen's. The empty root is also
// what makes load_background fetch it again.
void OptionsScreen::hide() {
  FHBasicScreen::hide();
  control()->set_background_image(nullptr);
  background_.reset();
}

void OptionsScreen::load_background(Loom::Graphics* g) {
  FHBasicScreen::load_background(g);
  quern::loom::ScreenControl* root = control();
  if (root->background_image()) return;
  background_ = quern::loom::skin().load_image("data/options/background");
  root->set_background_image(background_);
}

void OptionsScreen::on_escape() { close(); }

void OptionsScreen::on_enter() { close(); }

void OptionsScreen::on_draw(Loom::Graphics* g) {
  for (const auto& text : texts_) text->text_spot()->draw(g);
}

// The screen keeps ownership, so the pointer is valid only as long as the screen.
quern::loom::ScreenEffect* OptionsScreen::create_push_effect() { return push_effect_.get(); }

}  // namespace quern::fern_hollow
