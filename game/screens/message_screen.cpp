/*
 * Shows a modal question box and passes the player's choice to a handler. The constructor makes
 * four buttons, shows those the button set calls for, and makes the board taller when the text
 * does not fit. Clicks, Enter and Escape end in answer(), which calls the handler and then queues
 * the pop. Once the board has grown, board_ and grown_by_ tell on_draw to paint the parchment from
 * slices of the picture; until then the control's background image shows it.
 */
#include "game/screens/message_screen.h"

#include <algorithm>
#include <stdexcept>

#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "game/screens/fader_push_screen_effect.h"
#include "game/screens/resource_manager.h"
#include "platform/line_breaks.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/text_spot.h"
#include "src/quern/loom/gui/text_spot_prop.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace message_screen_detail {

const char kSkinPath[] = "root/message_screen";
const char kButtonStyle[] = "root/button_styles/normal";

// The board's rows that repeat when a long text (a deep folder's path) makes it taller: in the
// parchment's middle, as many as one period of the dashes along the frame's sides, so the dashes
// go on unbroken.
constexpr int kBandHeight = 13;
// The window's height when no screen size is set.
constexpr int kWindowHeight = 600;

// Thrown as a standard exception so the main loop's handler sees it and the game is saved.
[[noreturn]] void throw_unknown_button_set() { throw std::invalid_argument("unknown button set type"); }

// The set whose buttons and keys a set has.
int layout_of(int button_set) {
  // The try-again sets differ from the plain ones in captions alone, so visibility, Enter and
  // Escape need to know three layouts. An unknown value comes back unchanged and ends in the
  // callers' throw.
  if (button_set == MessageScreen::try_again_ok) return MessageScreen::yes_no;
  if (button_set == MessageScreen::try_again_dont_save_back) return MessageScreen::yes_no_back;
  return button_set;
}

}  // namespace message_screen_detail

MessageScreen::MessageScreen(Loom::LoomAppBase* app, int button_set, const std::wstring& text,
                             const OnAnswer& on_answer)
    : FHBasicScreen(message_screen_detail::kSkinPath), on_answer_(on_answer), button_set_(button_set) {
  using namespace message_screen_detail;
  const std::string path = kSkinPath;
  // The layout decides places and visibility, while button_set still decides the captions further
  // down.
  const int layout = layout_of(button_set);
  // Three answers take two rows: the text's room and the two buttons move up.
  const std::string row = layout == yes_no_back ? "/choice_" : "/";
  quern::loom::Control* root = control();
  // With three answers the skin path becomes root/message_screen/choice_text; otherwise it is
  // root/message_screen/text. The yes and no buttons follow the same pattern.
  text_ = std::make_unique<quern::loom::TextSpotProp>(root, path + row + "text", "", quern::loom::kLangPropertyManagerId,
                                                      quern::loom::kLangPropertyManagerId);
  ok_ = std::make_unique<quern::loom::StringButton>(root, path + "/ok", kButtonStyle, nullptr);
  yes_ = std::make_unique<quern::loom::StringButton>(root, path + row + "yes", kButtonStyle, nullptr);
  no_ = std::make_unique<quern::loom::StringButton>(root, path + row + "no", kButtonStyle, nullptr);
  // Back takes the OK button's place in the skin. The two never show together, since OK belongs to
  // ok_only and Back to yes_no_back.
  back_ = std::make_unique<quern::loom::StringButton>(root, path + "/ok", kButtonStyle, nullptr);
  push_effect_ = std::make_unique<FaderPushScreenEffect>(this, app, 0.25f);
  // Everything starts hidden, so the layout branch below has to show just its own buttons.
  ok_->hide();
  yes_->hide();
  no_->hide();
  back_->hide();
  ok_->set_on_click([this] { answer(ok); });
  yes_->set_on_click([this] { answer(yes); });
  no_->set_on_click([this] { answer(no); });
  back_->set_on_click([this] { answer(back); });
  quern::loom::Skin& skin = quern::loom::skin();
  ok_->set_text(skin.text("root/button/ok/@label"));
  yes_->set_text(skin.text("root/button/yes/@label"));
  no_->set_text(skin.text("root/button/no/@label"));
  back_->set_text(skin.text("root/button/return/@label"));
  // The handler still hears yes for Try again and no for OK or Don't save, because only the
  // captions change. This has to follow the plain captions above, or they would overwrite it.
  if (button_set == try_again_ok || button_set == try_again_dont_save_back) {
    yes_->set_text(skin.text("root/button/try_again/@label"));
    no_->set_text(skin.text(button_set == try_again_ok ? "root/button/ok/@label" : "root/button/dont_save/@label"));
  }
  const auto& spot = text_->text_spot();
  spot->set_text(text);
  spot->set_rect_alignment_hor(1);
  spot->set_rect_alignment_ver(1);
  if (layout == ok_only) {
    ok_->set_visible(true);
  } else if (layout == yes_no || layout == yes_no_back) {
    yes_->set_visible(true);
    no_->set_visible(true);
    back_->set_visible(layout == yes_no_back);
  } else {
    throw_unknown_button_set();
  }
  quern::loom::ScreenControl* screen_control = control();
  // The picture and the size taken from it must be in place before fit_board_to_text_, which reads
  // both. The text must be set by then too, since its height is measured there.
  screen_control->set_background_image(ResourceManager::instance()->get_image("common", "data/main_menu/dialog_roll"));
  if (const auto& picture = screen_control->background_image())
    screen_control->set_dimensions(math::Dimensions2<int>(picture->GetWidth(), picture->GetHeight()));
  fit_board_to_text_();
}

// Growth is counted in whole bands of 13 rows. With a room of 100, a text of 120, a board of 400
// and a window of 600, the board may grow by 200 / 13 = 15 bands, or 195; the text is 20 over,
// which rounds up to 2 bands, so grown_by_ becomes 26.
void MessageScreen::fit_board_to_text_() {
  using message_screen_detail::kBandHeight;
  quern::loom::ScreenControl* screen_control = control();
  // Held by value, so the picture outlives the clearing of the control's background at the end.
  const std::shared_ptr<Loom::Image> picture = screen_control->background_image();
  if (!picture) return;
  quern::loom::TextSpot& spot = *text_->text_spot();
  const math::Dimensions2<int> room = spot.dimensions();
  if (spot.text_size().height <= room.height) return;
  // Whole bands, as many as the text needs and the window holds.
  const math::Dimensions2<int>* screen = quern::loom::screen_size();
  const int window = screen && screen->height > 0 ? screen->height : message_screen_detail::kWindowHeight;
  const int board = screen_control->dimensions().height;
  // Rounded down to whole bands; a board already taller than the window gives 0 rather than a
  // negative growth.
  const int most_grown = std::max(0, window - board) / kBandHeight * kBandHeight;
  // A path too long for the board at its tallest (a folder thousands of characters deep) is
  // shortened in its middle until the text fits: the sentence around it and the buttons show.
  shorten_paths_to_fit_(room.height + most_grown);
  // Measured afresh, because the shortening above may have made the text fit its room.
  const int over = spot.text_size().height - room.height;
  if (over <= 0) return;
  // Rounded up so the last line has space. The limit is itself a multiple of the band height, so
  // the smaller of the two still is, and draw_board_ counts on that.
  grown_by_ = std::min((over + kBandHeight - 1) / kBandHeight * kBandHeight, most_grown);
  if (grown_by_ == 0) return;
  spot.set_dimensions(math::Dimensions2<int>(room.width, room.height + grown_by_));
  // Hidden buttons move as well, so the four stay in step whichever of them the layout shows.
  for (quern::loom::StringButton* button : {ok_.get(), yes_.get(), no_.get(), back_.get()}) {
    const math::Point2<int> at = button->position();
    button->set_position(math::Point2<int>(at.x, at.y + grown_by_));
  }
  screen_control->set_dimensions(math::Dimensions2<int>(screen_control->dimensions().width, board + grown_by_));
  // The board draws itself: stretched as a whole picture, its rods would thicken.
  board_ = picture;
  screen_control->set_background_image(nullptr);
}

void MessageScreen::shorten_paths_to_fit_(int height) {
  quern::loom::TextSpot& spot = *text_->text_spot();
  if (spot.text_size().height <= height) return;
  // Each try starts again from the untouched text, so one cut is not made on top of another.
  const std::u16string whole(spot.text().begin(), spot.text().end());
  // The limit shrinks by a fifth each time: a text of 1000 characters is tried at 800, 640, 512
  // and so on. The loop ends when the text fits or the limit is 12 or less, so a text of 16
  // characters or fewer is left alone.
  for (size_t most = whole.size() * 4 / 5; most > 12 && spot.text_size().height > height; most = most * 4 / 5) {
    const std::u16string shorter = platform::shorten_long_paths(whole, most);
    spot.set_text(std::wstring(shorter.begin(), shorter.end()));
  }
}

// Paints the picture down to the end of the band, then the extra bands, then the rest. For a
// height of 300 the band is rows 144 to 156 and below is 157; with grown_by_ at 26, copies go to
// 157 and 170 and the lower 143 rows start at 183, ending at 326.
void MessageScreen::draw_board_(Loom::Graphics* g) {
  using message_screen_detail::kBandHeight;
  Loom::Image* picture = board_.get();
  const int width = picture->GetWidth(), height = picture->GetHeight();
  const int band = height / 2 - kBandHeight / 2;
  const int below = band + kBandHeight;
  g->DrawImage(picture, 0, 0, Loom::Rect(0, 0, width, below));
  for (int y = below; y < below + grown_by_; y += kBandHeight)
    g->DrawImage(picture, 0, y, Loom::Rect(0, band, width, kBandHeight));
  g->DrawImage(picture, 0, below + grown_by_, Loom::Rect(0, below, width, height - below));
}

const std::wstring& MessageScreen::text() const { return text_->text_spot()->text(); }

quern::loom::TextSpot& MessageScreen::text_spot() { return *text_->text_spot(); }

// Defined here, where the classes the header only declares are complete, as the unique_ptr members
// need.
MessageScreen::~MessageScreen() = default;

// A missing handler or screen system just skips its step.
void MessageScreen::answer(ButtonType button) {
  if (on_answer_) on_answer_(button);
  if (auto* system = screen_system()) system->pop_top();
}

// For both try-again sets Enter means Try again, since their layouts answer yes.
void MessageScreen::on_enter() {
  const int layout = message_screen_detail::layout_of(button_set_);
  if (layout != ok_only && layout != yes_no && layout != yes_no_back) message_screen_detail::throw_unknown_button_set();
  answer(layout == ok_only ? ok : yes);
}

// Escape takes the least committing answer on offer. For try_again_ok that is no, the button
// captioned OK; for try_again_dont_save_back it is back, so Escape never chooses Don't save.
void MessageScreen::on_escape() {
  const int layout = message_screen_detail::layout_of(button_set_);
  if (layout == ok_only) return answer(ok);
  if (layout == yes_no) return answer(no);
  if (layout == yes_no_back) return answer(back);
  message_screen_detail::throw_unknown_button_set();
}

// A draw made during the base call must not count as seen, or on_seen_ would run before the player
// had the box in view.
void MessageScreen::on_pushed() {
  pushing_ = true;
  FHBasicScreen::on_pushed();
  pushing_ = false;
}

// The board goes first so the text lies on top. seen_ is set before the callback, so a draw
// started from inside it cannot report a second time.
void MessageScreen::on_draw(Loom::Graphics* g) {
  if (board_) draw_board_(g);
  text_->text_spot()->draw(g);
  if (pushing_ || seen_) return;
  seen_ = true;
  if (on_seen_) on_seen_();
}

quern::loom::ScreenEffect* MessageScreen::create_push_effect() { return push_effect_.get(); }

}  // namespace quern::fern_hollow
