#pragma once
// A popup that asks the player to rate the game: a picture, a text and two picture buttons.
// Voting only shows the placeholder box; closing, like Escape, pops the popup.
#include <memory>

#include "game/screens/fh_basic_screen.h"

namespace Loom {
class LoomAppBase;
}
namespace quern::loom {
class ImagePushButton;
class TextSpotProp;
}  // namespace quern::loom

namespace quern::fern_hollow {

class FaderPushScreenEffect;

class VoteScreen : public FHBasicScreen {
 public:
  explicit VoteScreen(Loom::LoomAppBase* app);
  ~VoteScreen() override;

  quern::loom::ImagePushButton& vote_button() { return *vote_button_; }
  quern::loom::ImagePushButton& close_button() { return *close_button_; }
  quern::loom::TextSpotProp& text() { return *text_; }

  // Pops the popup, then the vote box.
  void on_enter() override;
  void on_escape() override;
  void on_draw(Loom::Graphics* g) override;

 protected:
  quern::loom::ScreenEffect* create_push_effect() override;

 private:
  std::unique_ptr<quern::loom::ImagePushButton> vote_button_;
  std::unique_ptr<quern::loom::ImagePushButton> close_button_;
  std::unique_ptr<quern::loom::TextSpotProp> text_;
  std::unique_ptr<FaderPushScreenEffect> push_effect_;
};

}  // namespace quern::fern_hollow
