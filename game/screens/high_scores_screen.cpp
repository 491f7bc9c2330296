/*
 * Shows a high score table with its headers and an OK button, and marks the row of the result just
 * reached or adds that result on a line of its own. The constructor reads the layout from editable
 * properties, whose updaters write later edits into the same members, so the next draw picks them
 * up. Each draw turns the entries into placed texts first and paints them after, which keeps the
 * layout apart from the graphics.
 */
#include "game/screens/high_scores_screen.h"

#include <sstream>

#include "framework/media/font.h"
#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "framework/shell/loom_app_base.h"
#include "game/screens/fader_push_screen_effect.h"
#include "game/screens/player_names.h"
#include "game/screens/resource_manager.h"
#include "q/text.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/text_spot.h"
#include "src/quern/loom/gui/text_spot_prop.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/value_updater.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace high_scores_screen {

const std::string kPath = "root/highscores";

// Text and font properties share one path per header, such as root/highscores/day_header. The
// header starts with no text; the constructor fills it in.
std::unique_ptr<quern::loom::TextSpotProp> make_header(quern::loom::ScreenControl* root, const std::string& name) {
  return std::make_unique<quern::loom::TextSpotProp>(root, kPath + "/" + name, "", quern::loom::kLangPropertyManagerId,
                                                     quern::loom::kLangPropertyManagerId);
}

// Gives wide text, which is what the font measures and draws. The stream uses the global locale,
// so digit grouping follows it; in the classic locale 12500 stays 12500.
std::wstring decimal(int value) {
  std::wostringstream out;
  out << value;
  return out.str();
}

}  // namespace high_scores_screen

// highlight is the row of the result counted from 0, or -1 when it is not in the table. result is
// copied, so the caller's entry need not outlive the call.
HighScoresScreen::HighScoresScreen(Loom::LoomAppBase* app, const std::string& mode, int highlight,
                                   const HighScores::Entry& result)
    : FHBasicScreen(high_scores_screen::kPath), mode_(mode), highlight_(highlight), result_(result) {
  using namespace high_scores_screen;
  quern::loom::ScreenControl* root = control();
  quern::loom::Skin& skin = quern::loom::skin();
  ok_ = std::make_unique<quern::loom::StringButton>(root, kPath + "/ok", "root/button_styles/normal", nullptr);
  push_effect_ = std::make_unique<FaderPushScreenEffect>(this, app, 0.25f);
  header_ = make_header(root, "header");
  day_header_ = make_header(root, "day_header");
  player_header_ = make_header(root, "player_header");
  money_header_ = make_header(root, "money_header");
  properties_ = std::make_unique<quern::loom::LoomPropertyHolder>(kPath, false);
  ok_->set_text(skin.text("root/button/ok/@label"));
  out_line_ = skin.text(kPath + "/@out_line");
  // Must come before register_properties_, which takes the screen's default size from this
  // picture.
  root->set_background_image(ResourceManager::instance()->get_image("common", "data/highscores/highscores_background"));
  register_properties_();
  ok_->set_on_click([this] { close_(); });
  header_->text_spot()->set_text(skin.text("root/headers/@highscore_header"));
  day_header_->text_spot()->set_text(skin.text("root/headers/@highscore_day_header"));
  player_header_->text_spot()->set_text(skin.text("root/headers/@highscore_player_header"));
  money_header_->text_spot()->set_text(skin.text("root/headers/@highscore_money_header"));
}

HighScoresScreen::~HighScoresScreen() = default;

// Every value is read once with a default and registered with an updater for later edits. The
// updaters write into this screen or its control, so properties_ must not be used after either is
// gone.
void HighScoresScreen::register_properties_() {
  namespace qp = quern::properties;
  using high_scores_screen::kPath;
  quern::loom::ScreenControl* root = control();
  // The default size is the background picture's, or the application window's when the picture is
  // missing.
  math::Dimensions2<int> size;
  if (const std::shared_ptr<Loom::Image>& background = root->background_image())
    size = {background->GetWidth(), background->GetHeight()};
  else if (Loom::CurrentApp)
    size = {Loom::CurrentApp->mWidth, Loom::CurrentApp->mHeight};
  root->set_dimensions(properties_->property(
      "dimensions", size,
      qp::make_property_value_updater<const math::Dimensions2<int>&>(
          [root](const math::Dimensions2<int>& value) { root->set_dimensions(value); })));
  // Serves both the first value and later edits, so a changed font id is looked up in the same
  // way. When no font is found, the table stays empty.
  const auto set_font = [this](const std::string& id) { font_ = quern::loom::skin().find_font(id); };
  set_font(properties_->property_text("font", kPath + "/font",
                                      qp::make_property_value_updater<const std::string&>(set_font)));
  font_color_ = properties_->property("font_color", Loom::Color(0, 0, 0), qp::make_value_updater(&font_color_));
  selected_color_ =
      properties_->property("selected_color", Loom::Color(0, 0, 0), qp::make_value_updater(&selected_color_));
  first_line_pos_ =
      properties_->property("first_line_pos", math::Point2<int>(0, 0), qp::make_value_updater(&first_line_pos_));
  out_line_pos_ = properties_->property("out_line_pos", math::Point2<int>(0, 0), qp::make_value_updater(&out_line_pos_));
  offset_ = properties_->property("offset", math::Vector2<int>(0, 0), qp::make_value_updater(&offset_));
  money_offset_ = properties_->property("money_offset_", 100, qp::make_value_updater(&money_offset_));
}

// Computes where each text goes without drawing it. Every line yields three texts: the caption,
// the days and the money. Without a font no width can be measured, so the result is empty.
std::vector<HighScoresScreen::PlacedText> HighScoresScreen::table_texts(const math::Point2<int>& start, int shift,
                                                                        const std::string& mode, int highlight,
                                                                        const HighScores::Entry& result) {
  using high_scores_screen::decimal;
  std::vector<PlacedText> texts;
  if (!font_) return texts;
  Loom::Font& font = *font_;
  // Days end at line start + offset.x, money money_offset further on.
  const auto add_line = [&](const std::wstring& caption, int days, int money, int x, int y, const Loom::Color& color) {
    texts.push_back({caption, x, y, color});
    const std::wstring days_text = decimal(days);
    // Numbers are aligned on the right by subtracting their width. With x 100, offset_.x 200 and a
    // text 30 wide, the days start at 270 and end at 300; with money_offset_ 100 the money ends at
    // 400.
    texts.push_back({days_text, x + offset_.x - font.StringWidth(days_text), y, color});
    const std::wstring money_text = decimal(money);
    texts.push_back({money_text, x + offset_.x + money_offset_ - font.StringWidth(money_text), y, color});
  };
  const std::vector<HighScores::Entry>& entries = HighScores::table(mode).entries();
  const int x0 = start.x + shift;
  int y = start.y;
  for (size_t i = 0; i < entries.size(); ++i) {
    const HighScores::Entry& entry = entries[i];
    // The cast keeps the comparison signed, so a highlight of -1 matches no row.
    const bool selected = static_cast<int>(i) == highlight;
    add_line(shown_player_name(entry.name), entry.days, entry.money, x0, y, selected ? selected_color_ : font_color_);
    // Rows are offset_.y apart: from 50 with a step of 20, the third row is at 90.
    y += offset_.y;
  }
  // A result that missed the table gets its own line in the selected colour. Days of -1 mean there
  // is no result to show. This line has its own position and follows shift but not start.
  if (highlight == -1 && result.days != -1)
    add_line(out_line_, result.days, result.money, shift + out_line_pos_.x, out_line_pos_.y, selected_color_);
  return texts;
}

// shift moves the whole table sideways, the extra line included.
void HighScoresScreen::draw_table(Loom::Graphics* g, const math::Point2<int>& start, int shift,
                                  const std::string& mode, int highlight, const HighScores::Entry& result) {
  const std::vector<PlacedText> texts = table_texts(start, shift, mode, highlight, result);
  // Texts exist only when there is a font, so this test also guards the use of font_ below.
  if (texts.empty()) return;
  const int ascent = font_->GetAscent();
  const Loom::Rect clip(0, 0, 0, 0);
  // The placed y is the top of the line; adding the ascent brings it down to the baseline for
  // drawing.
  for (const PlacedText& text : texts) font_->DrawString(g, text.x, text.y + ascent, text.text, text.color, clip);
}

// Shared by the OK button, Escape and Enter. It pops whatever is on top, so it relies on this
// screen being there, and does nothing when the screen is on no stack.
void HighScoresScreen::close_() {
  if (screen_system()) screen_system()->pop_top();
}

void HighScoresScreen::on_escape() { close_(); }

void HighScoresScreen::on_enter() { close_(); }

void HighScoresScreen::on_draw(Loom::Graphics* g) {
  draw_table(g, first_line_pos_, 0, "adventure", highlight_, result_);
  // The headers are drawn after the table, so they lie over it where the two meet.
  header_->text_spot()->draw(g);
  day_header_->text_spot()->draw(g);
  player_header_->text_spot()->draw(g);
  money_header_->text_spot()->draw(g);
}

// The screen keeps ownership of the effect; the caller gets a plain pointer that is good only as
// long as the screen lives.
quern::loom::ScreenEffect* HighScoresScreen::create_push_effect() { return push_effect_.get(); }

}  // namespace quern::fern_hollow
