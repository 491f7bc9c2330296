/*
 * Darkens the game below, cuts a picture-shaped opening into the darkness and puts up a balloon
 * with the topic's text. The constructor reads the topic's properties and builds both parts; a
 * property edit or a new target rebuilds them. A balloon closes through its button or, for
 * "flower" and "water", through the action on the game's tutorial plant. The screen is popped in
 * on_calculate, which acts on a close flag only while the screen is on top.
 */
#include "game/screens/tutorial_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <boost/function.hpp>

#include "framework/media/color.h"
#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "game/farm/ridge.h"
#include "game/farm/vegetation.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/screens/app.h"
#include "game/screens/blink_control.h"
#include "game/screens/place_tooltip.h"
#include "game/screens/resource_manager.h"
#include "game/screens/screen_makers.h"
#include "game/screens/tutorial_screen_control.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/text_spot.h"
#include "src/quern/loom/gui/tooltip.h"
#include "src/quern/loom/properties/value_updater.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace tutorial_screen_detail {

using quern::loom::EventFilterResult;
using quern::loom::EventHandleResult;

// The balloon's content: the topic's text and, for topics the player leaves by hand, a close
// button under it. For "flower" and "water" there is no button: the player closes the balloon
// by doing that on the farm.
class TextWithButton : public quern::loom::Control {
 public:
  // The layout is fixed here once: the text sits at the top left and the button, if there is one,
  // is centred below it. A null game is accepted; handle_event then passes everything on.
  TextWithButton(TutorialScreen* screen, Game* game, const std::string& topic, const std::wstring& text,
                 const boost::function<void()>& on_close, bool with_button)
      : game_(game), on_close_(on_close), topic_(topic), with_button_(with_button),
        blink_("root/tutorial/blink"), screen_(screen) {
    if (with_button_) {
      close_button_.reset(new quern::loom::StringButton(this, "root/tutorial/close_button",
                                                         "root/button_styles/normal_small", nullptr));
      close_button_->set_on_click(on_close_);
      close_button_->set_text(quern::loom::skin().text("root/button/tutorial_baloon_close/@label"));
      close_button_->empty_update();
    }
    quern::loom::LoomPropertyHolder look("root/tutorial", quern::loom::kLangPropertyManagerId);
    const quern::math::Dimensions2<int> text_dim = look.property("text_dim", quern::math::Dimensions2<int>{300, 200}, nullptr);
    const std::string text_font = look.property_text("text_font", std::string(), nullptr);
    const Loom::Color text_color = look.property("text_color", Loom::Color(255, 255, 255), nullptr);

    text_.set_dimensions(text_dim);
    text_.set_position({0, 0});
    text_.set_font(quern::loom::skin().find_font(text_font));
    text_.set_color(text_color);
    text_.set_text(text);
    text_.fit_to_text();

    // Read after fit_to_text, so the layout follows the fitted text and not the text_dim box it
    // started from.
    const quern::math::Dimensions2<int> text_size = text_.dimensions();
    if (close_button_) {
      const quern::math::Dimensions2<int> button_size = close_button_->dimensions();
      const int width = std::max(text_size.width, button_size.width);
      // The wider of the two sets the content's width. A text of 300 by 80 with a button of 100 by
      // 30 puts the button at (100, 80) and makes the content 300 by 110.
      close_button_->set_position({(width - button_size.width) / 2, text_size.height});
      set_dimensions({width, text_size.height + button_size.height});
    } else {
      set_dimensions(text_size);
    }
    add_child(&blink_);
  }
  ~TextWithButton() override = default;

  EventFilterResult filter_event(const quern::loom::events::Event& event) override {
    // True only for cursor events of a balloon without a button, the kind whose plant handle_event
    // works on.
    return EventFilterResult(!with_button_ && dynamic_cast<const quern::loom::CursorEvent*>(&event) != nullptr);
  }

  // Every event goes on to the controls behind; "flower" and "water" act on the tutorial plant
  // as the field would.
  EventHandleResult handle_event(const quern::loom::events::Event& event) override {
    const EventHandleResult passed(false);
    const auto* cursor = dynamic_cast<const quern::loom::CursorEvent*>(&event);
    const quern::math::Point2<int>* at = cursor ? cursor->position() : nullptr;
    Vegetation* plant = game_ ? game_->tutorial_vegetation() : nullptr;
    if (!at || !plant) return passed;
    const bool flower = topic_ == "flower";
    const bool water = topic_ == "water";
    // A move only picks the cursor. The kind is kept in cursor_kind_ because the later press for
    // "water" depends on it; kind 0 from the plant becomes the normal cursor.
    if (dynamic_cast<const quern::loom::PositionEvent*>(&event)) {
      if ((!flower && !water) || !plant->ridge()) return passed;
      const int kind = plant->cursor_kind(*at, *plant->ridge(), game_->inventory_manager(*plant));
      cursor_kind_ = kind == 0 ? CursorManager::kNormalCursor : kind;
      GameSession* session = game_->session();
      if (App* app = session ? session->app() : nullptr) app->cursor_manager().set_cursor(cursor_kind_);
      return passed;
    }
    if (!dynamic_cast<const quern::loom::SelectPressEvent*>(&event)) return passed;
    Ridge* ridge = plant->ridge();
    if (!ridge || on_close_.empty()) return passed;
    bool done = false;
    if (flower) {
      // The products are tested against the ridge's position shifted by the plant's image offset:
      // a ridge at (200, 150) with offset (-10, -40) gives the origin (190, 110).
      const quern::math::Vector2<int>& offset = plant->image_offset();
      const quern::math::Point2<int> origin(ridge->position()->x + offset.x, ridge->position()->y + offset.y);
      done = plant->products().gather(*at, origin);
    } else if (water && cursor_kind_ == Vegetation::kPourCursor) {
      // Reached only if the last move left the pour cursor, so a press at a spot where the plant
      // offered another cursor does nothing.
      done = plant->action(*at, *ridge, *game_);
    }
    if (done) {
      // Runs only when the plant accepted the action. Clearing the tutorial plant makes further
      // moves and presses return at the null check above, so one balloon cannot act twice.
      on_close_();
      game_->set_tutorial_vegetation(nullptr);
    }
    return passed;
  }

  void on_update(float seconds) override {
    // Blinking waits until the screen's timer has dropped below zero, which takes slightly more
    // than the configured delay, and the flag lets it start only once.
    if (!blink_started_ && screen_ && screen_->skip_timer() < 0.0f) {
      blink_.start();
      blink_started_ = true;
    }
  }

  void on_draw(Loom::Graphics* g) override { text_.draw(g); }

  const BlinkControl& blink() const { return blink_; }

 private:
  Game* game_;
  boost::function<void()> on_close_;
  std::string topic_;
  quern::loom::TextSpot text_;
  // Cursor kind from the last move that reached the plant; 0 until then.
  int cursor_kind_ = 0;
  bool with_button_;
  // Null for topics without a button, which the constructor also uses to choose the layout.
  std::unique_ptr<quern::loom::StringButton> close_button_;
  BlinkControl blink_;
  TutorialScreen* screen_;
  bool blink_started_ = false;
};

}  // namespace tutorial_screen_detail

namespace {

// Without a session, or with one that has no app, the global application is used. The result can
// still be null, so callers check it.
Loom::LoomAppBase* tutorial_screen_app(GameSession* session) {
  if (session && session->app()) return session->app();
  return Loom::CurrentApp;
}

}  // namespace

// Reads no properties and builds neither balloon nor fader.
TutorialScreen::TutorialScreen() : FHBasicScreen(std::string(), new TutorialScreenControl(this)) {}

TutorialScreen::TutorialScreen(GameSession* session, const std::string& topic)
    : FHBasicScreen(std::string(), new TutorialScreenControl(this)), session_(session), topic_(topic) {
  Loom::LoomAppBase* app = tutorial_screen_app(session);
  holder_.reset(new quern::loom::LoomPropertyHolder("root/tutorial/" + topic, quern::loom::kCommonPropertyManagerId));
  push_effect_.reset(new FaderPushScreenEffect(this, app, 0.25f));
  any_click_to_skip_ = false;
  delay_to_any_click_ = skip_timer_ = 0.5f;

  quern::loom::ScreenControl* root = control();
  // The root gets its size before rebuild_fader_ runs, because the fader image is created in the
  // root's dimensions.
  if (app) root->set_dimensions({app->mWidth, app->mHeight});
  // The screen darkens what lies below with its own fader.
  root->set_modal_fade(false);

  using quern::properties::make_value_updater;
  quern::loom::LoomPropertyHolder& h = *holder_;
  // Each updater writes its field and then rebuilds only the part named here. They hold pointers
  // into this screen, so the property holder must not outlive it.
  auto balloon = [this] { rebuild_balloon_(); };
  auto fader = [this] { rebuild_fader_(); };
  baloon_base_ = h.property_text("baloon_base", "root/tutorial/baloon", make_value_updater(&baloon_base_, balloon));
  baloon_pos_ = h.property("baloon_pos", quern::math::Point2<int>{0, 0}, make_value_updater(&baloon_pos_, balloon));
  unfade_img_path_ = h.property_text("unfade_img_path", std::string(), make_value_updater(&unfade_img_path_, fader));
  unfade_img_pos_ =
      h.property("unfade_img_pos", quern::math::Point2<int>{0, 0}, make_value_updater(&unfade_img_pos_, fader));
  fader_alpha_ = h.property("fader_alpha", 0.5f, make_value_updater(&fader_alpha_, fader));
  any_click_to_skip_ = h.property("any_click_to_skip", false, make_value_updater(&any_click_to_skip_));
  delay_to_any_click_ = h.property("delay_to_any_click", 0.5f, make_value_updater(&delay_to_any_click_));
  // The countdown starts from the delay just read. A later edit of the delay changes the field but
  // not the countdown already running.
  skip_timer_ = delay_to_any_click_;
  baloon_x_offset_ = h.property("baloon_x_offset", 20, make_value_updater(&baloon_x_offset_, balloon));
  // The first build waits until all the values are read, since both parts combine several of them.
  rebuild_balloon_();
  rebuild_fader_();
}

TutorialScreen::~TutorialScreen() = default;

// Both parts are rebuilt because the target shifts the balloon as well as the opening in the
// fader.
void TutorialScreen::set_target(const quern::math::Point2<int>& point) {
  target_ = point;
  has_target_ = true;
  rebuild_balloon_();
  rebuild_fader_();
}

void TutorialScreen::rebuild_balloon_() {
  build_balloon_();
  place_balloon_();
}

void TutorialScreen::build_balloon_() {
  balloon_.reset(new quern::loom::Tooltip(baloon_base_, quern::loom::kCommonPropertyManagerId));
  // Topics finished on the farm get no button, so their content must handle the plant itself. The
  // text is looked up by topic: "flower" reads "root/tutorial/@flower".
  const bool with_button = !closes_by_farm_action();
  Game* game = session_ ? session_->game() : nullptr;
  boost::shared_ptr<quern::loom::Control> content(new tutorial_screen_detail::TextWithButton(
      this, game, topic_, quern::loom::skin().text("root/tutorial/@" + topic_), [this] { request_close(); },
      with_button));
  balloon_->set_content(content);
}

void TutorialScreen::place_balloon_() {
  quern::math::Point2<int> at = baloon_pos_;
  // With a target, baloon_pos_ is an offset from it: (30, -20) with a target at (400, 300) gives
  // (430, 280). Without one it is a position on the screen.
  if (has_target_) {
    at.x += target_.x;
    at.y += target_.y;
  }
  place_tooltip(balloon_.get(), at.x, at.y, baloon_x_offset_);
  control()->add_child(balloon_.get());
}

void TutorialScreen::rebuild_fader_() {
  const quern::math::Dimensions2<int> size = control()->dimensions();
  fader_.Create(size.width, size.height);
  fader_.Clear();
  // Clamped so that the alpha stays within 0..255 after scaling; 0.5 becomes 128.
  const float a = std::min(1.0f, std::max(0.0f, fader_alpha_));
  {
    Loom::Graphics g(&fader_);
    g.SetColor(Loom::Color(0, 0, 0, static_cast<int>(a * 255.0f + 0.5f)));
    g.FillRect(0, 0, size.width, size.height);
  }
  std::shared_ptr<Loom::Image> picture = ResourceManager::instance()->get_image("common", unfade_img_path_);
  // Without a picture the fader stays evenly dark, with no opening.
  if (!picture) return;
  quern::math::Point2<int> p = unfade_img_pos_;
  if (has_target_) {
    // The opening moves with the balloon. An unfade_img_pos_ of (-50, 10), a target of (400, 300)
    // and a baloon_pos_ of (30, -20) put it at (380, 290).
    p.x += target_.x + baloon_pos_.x;
    p.y += target_.y + baloon_pos_.y;
  }
  const int pw = picture->GetWidth();
  const int ph = picture->GetHeight();
  // The picture is drawn into a memory image of its own size so that its alpha can be read pixel
  // by pixel.
  Loom::MemoryImage cut_out;
  cut_out.Create(pw, ph);
  cut_out.Clear();
  {
    Loom::Graphics g(&cut_out);
    g.DrawImage(picture.get(), 0, 0);
  }
  const uint32_t* cut_bits = cut_out.GetBits();
  uint32_t* fader_bits = fader_.GetBits();
  if (!cut_bits || !fader_bits) return;
  for (int row = 0; row < ph; ++row) {
    const int y = p.y + row;
    // Rows and columns outside the fader are skipped, so a picture partly off the screen never
    // writes past the pixel buffer.
    if (y < 0 || y >= size.height) continue;
    for (int col = 0; col < pw; ++col) {
      const int x = p.x + col;
      if (x < 0 || x >= size.width) continue;
      uint32_t& pixel = fader_bits[static_cast<size_t>(y) * size.width + x];
      const uint32_t ia = cut_bits[static_cast<size_t>(row) * pw + col] >> 24;
      const uint32_t fa = pixel >> 24;
      // The more opaque the picture, the clearer the fader. With a fader alpha of 128, a picture
      // alpha of 255 leaves 0, 64 leaves 96 and 0 keeps 128. The colour bits stay as they are.
      const float f = static_cast<float>(255u - ia) / 255.0f;
      const uint32_t alpha = static_cast<uint32_t>(static_cast<float>(fa) * f + 0.5f);
      pixel = (pixel & 0x00FFFFFFu) | (alpha << 24);
    }
  }
  // The pixels were written directly and not through Graphics, so the image has to be told.
  fader_.MarkBitsChanged();
}

void TutorialScreen::on_calculate() {
  FHBasicScreen::on_calculate();
  // pop_top removes whichever screen is on top, so a close request waits while another screen
  // covers this one. The skip timer stands still meanwhile too.
  if (!is_top()) return;
  // Comes before the flag test, so a plant found watered closes the balloon in the same pass.
  close_if_watered_();
  if (close_requested_) {
    close_requested_ = false;
    if (quern::loom::ScreenSystem* system = loom_system()) system->pop_top();
  }
  // Frame time is in milliseconds and the timer in seconds: a 16 ms frame takes off 0.016. Without
  // a suitable app the timer does not move.
  if (auto* app = dynamic_cast<quern::loom::App*>(tutorial_screen_app(session_)))
    skip_timer_ -= static_cast<float>(app->frame_time_ms()) / 1000.0f;
}

void TutorialScreen::close_if_watered_() {
  // The water balloon has no button and closes when its plant is watered through it. A plant
  // watered on the field meanwhile (before the balloon came up, or by a click beside it) is
  // not thirsty any more: the balloon would stay for good.
  if (topic_ != "water" || close_requested_) return;
  Game* game = session_ ? session_->game() : nullptr;
  if (!game) return;
  Vegetation* plant = game->tutorial_vegetation();
  // No plant means there is nothing to wait for here, as after a successful action through the
  // balloon, which clears it.
  if (!plant || plant->needs_water()) return;
  game->set_tutorial_vegetation(nullptr);
  close_requested_ = true;
}

void TutorialScreen::on_draw(Loom::Graphics* g) {
  // The darkness goes as soon as closing is requested, before the pop, and is not drawn while
  // another screen lies on top. The width test skips a fader that was not built.
  if (is_top() && !close_requested_ && fader_.GetWidth() > 0) g->DrawImage(&fader_, 0, 0);
}

// The effect stays owned by push_effect_.
quern::loom::ScreenEffect* TutorialScreen::create_push_effect() { return push_effect_.get(); }

void install_tutorial_screen_maker() {
  // The screen keeps the session's address, so the session must outlive each screen made here.
  tutorial_screen_maker().install([](GameSession& session, const std::string& topic) {
    return boost::shared_ptr<TutorialScreen>(new TutorialScreen(&session, topic));
  });
}

}  // namespace quern::fern_hollow
