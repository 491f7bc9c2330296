#pragma once
// The best results of a game mode: one line per entry (name, days, money) under four headers.
// Opened from the main menu with no result, and after a won game with the game's entry: its
// line is drawn in the selection colour, or, when it did not enter the table, on a separate line
// below. The screen only reads; OK, Escape and Enter close it.
#include <memory>
#include <string>
#include <vector>

#include "framework/media/color.h"
#include "game/progress/high_scores.h"
#include "game/screens/fh_basic_screen.h"
#include "q/math/point2.h"
#include "q/math/vector2.h"

namespace Loom {
class Font;
class LoomAppBase;
}  // namespace Loom

namespace quern::loom {
class LoomPropertyHolder;
class StringButton;
class TextSpotProp;
}  // namespace quern::loom

namespace quern::fern_hollow {

class FaderPushScreenEffect;

class HighScoresScreen : public FHBasicScreen {
 public:
  // One text of a table as drawn: x is its left edge, y the top of its line (the baseline lies
  // the font's ascent below).
  struct PlacedText {
    std::wstring text;
    int x = 0;
    int y = 0;
    Loom::Color color;
  };

  HighScoresScreen(Loom::LoomAppBase* app, const std::string& mode, int highlight,
                   const HighScores::Entry& result);
  ~HighScoresScreen() override;

  // The texts of the mode's table at start (x moved by shift), with the separate result line
  // when the result is outside the table; nothing without a font.
  std::vector<PlacedText> table_texts(const math::Point2<int>& start, int shift, const std::string& mode,
                                      int highlight, const HighScores::Entry& result);
  void draw_table(Loom::Graphics* g, const math::Point2<int>& start, int shift, const std::string& mode,
                  int highlight, const HighScores::Entry& result);

  quern::loom::StringButton& ok_button() { return *ok_; }
  const std::shared_ptr<Loom::Font>& font() const { return font_; }
  const std::string& mode() const { return mode_; }

 protected:
  void on_escape() override;
  void on_enter() override;
  void on_draw(Loom::Graphics* g) override;
  quern::loom::ScreenEffect* create_push_effect() override;

 private:
  void register_properties_();
  void close_();

  std::string mode_;
  std::unique_ptr<quern::loom::StringButton> ok_;
  int highlight_ = -1;
  HighScores::Entry result_;
  std::shared_ptr<Loom::Font> font_;
  Loom::Color font_color_;
  Loom::Color selected_color_;
  math::Point2<int> first_line_pos_;
  math::Point2<int> out_line_pos_;
  std::wstring out_line_;
  math::Vector2<int> offset_;
  int money_offset_ = 100;
  std::unique_ptr<FaderPushScreenEffect> push_effect_;
  std::unique_ptr<quern::loom::TextSpotProp> header_;
  std::unique_ptr<quern::loom::TextSpotProp> day_header_;
  std::unique_ptr<quern::loom::TextSpotProp> player_header_;
  std::unique_ptr<quern::loom::TextSpotProp> money_header_;
  std::unique_ptr<quern::loom::LoomPropertyHolder> properties_;
};

}  // namespace quern::fern_hollow
