#pragma once
// The game's one modal question box: a dialog picture with a centred text and an OK button, a
// Yes and a No button, or those two over a Back button (the new-or-continue question's layout). The caller keeps the box, pushes it as a popup and hears the answer
// once, just before the box queues its own pop.
#include <memory>
#include <string>

#include <boost/function.hpp>

#include "game/screens/fh_basic_screen.h"

namespace Loom {
class Image;
class LoomAppBase;
}  // namespace Loom

namespace quern::loom {
class StringButton;
class TextSpot;
class TextSpotProp;
}  // namespace quern::loom

namespace quern::fern_hollow {

class FaderPushScreenEffect;

class MessageScreen : public FHBasicScreen {
 public:
  enum ButtonType { ok = 0, yes = 1, no = 2, back = 3 };
  // The last two are laid out as yes_no and yes_no_back, their buttons named for what they do:
  // Try again and OK, or Try again, Don't save and Back.
  enum ButtonSetType { ok_only = 0, yes_no = 1, yes_no_back = 2, try_again_ok = 3, try_again_dont_save_back = 4 };
  using OnAnswer = boost::function<void(ButtonType)>;

  // An unknown button set raises std::invalid_argument. Enter answers OK or Yes; Escape OK, No, or
  // Back where there is one.
  MessageScreen(Loom::LoomAppBase* app, int button_set, const std::wstring& text, const OnAnswer& on_answer);
  ~MessageScreen() override;

  // The function hears the answer while the box is still the top screen; then the pop is queued.
  void answer(ButtonType button);
  // Whether a frame showed the box itself (its fade-in over, or cut short): what the player saw.
  bool seen() const { return seen_; }
  // Called once, at that first frame.
  void set_on_seen(const boost::function<void()>& on_seen) { on_seen_ = on_seen; }

  int button_set() const { return button_set_; }
  const std::wstring& text() const;
  quern::loom::TextSpot& text_spot();
  quern::loom::StringButton& ok_button() { return *ok_; }
  quern::loom::StringButton& yes_button() { return *yes_; }
  quern::loom::StringButton& no_button() { return *no_; }
  quern::loom::StringButton& back_button() { return *back_; }

 protected:
  void on_pushed() override;
  void on_escape() override;
  void on_enter() override;
  void on_draw(Loom::Graphics* g) override;
  quern::loom::ScreenEffect* create_push_effect() override;

 private:
  // A text taller than its room makes the board taller, as far as the window allows: the
  // parchment's middle repeats, the text's room grows with it and the buttons move down.
  void fit_board_to_text_();
  // Shortens the text's long paths in their middle, less and less of them, until the text is no
  // taller than the height (or no path is left to shorten).
  void shorten_paths_to_fit_(int height);
  void draw_board_(Loom::Graphics* g);

  OnAnswer on_answer_;
  boost::function<void()> on_seen_;
  int button_set_;
  std::unique_ptr<quern::loom::TextSpotProp> text_;
  std::unique_ptr<quern::loom::StringButton> ok_;
  std::unique_ptr<quern::loom::StringButton> yes_;
  std::unique_ptr<quern::loom::StringButton> no_;
  std::unique_ptr<quern::loom::StringButton> back_;
  std::unique_ptr<FaderPushScreenEffect> push_effect_;
  std::shared_ptr<Loom::Image> board_;  // set when the board draws itself
  int grown_by_ = 0;
  // The fade-in draws the box into a picture of its own as it is pushed: no frame shows that draw.
  bool pushing_ = false;
  bool seen_ = false;
};

}  // namespace quern::fern_hollow
