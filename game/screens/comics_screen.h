#pragma once
// The intro comic of a new game: the picture, its description and one button to go on. The
// button, Escape and Enter close it; it comes up at once, without a fade.
#include <memory>

#include "game/screens/fh_basic_screen.h"

namespace Loom {
class Image;
}

namespace quern::loom {
class StaticText;
class StringButton;
}  // namespace quern::loom

namespace quern::fern_hollow {

class GameSession;

class ComicsScreen : public FHBasicScreen {
 public:
  explicit ComicsScreen(GameSession& session);
  ~ComicsScreen() override;

  quern::loom::StringButton& ok_button() { return *ok_button_; }
  quern::loom::StaticText& description() { return *description_; }
  const std::shared_ptr<Loom::Image>& background() const { return background_; }

  void load_background(Loom::Graphics* g) override;

 protected:
  // The picture is loaded again each time the screen is shown.
  void hide() override;
  void on_escape() override;
  void on_enter() override;
  quern::loom::ScreenEffect* create_push_effect() override { return nullptr; }

 private:
  void close_();

  std::unique_ptr<quern::loom::StringButton> ok_button_;
  std::unique_ptr<quern::loom::StaticText> description_;
  std::shared_ptr<Loom::Image> background_;
};

}  // namespace quern::fern_hollow
