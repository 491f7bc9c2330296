#pragma once
// The pause over a farm day: a picture stretched over the screen and a centred text, while the
// window has lost the focus or after Space. The next click or Space clears the flag and closes
// it, so the game screen does not pause again at once.
#include <memory>

#include <boost/shared_ptr.hpp>

#include "game/screens/fader_push_screen_effect.h"
#include "game/screens/fh_basic_screen.h"
#include "src/quern/loom/gui/control.h"

namespace Loom {
class Image;
}
namespace quern::loom {
class TextSpot;
}

namespace quern::fern_hollow {

class App;

class PauseScreen : public FHBasicScreen {
 public:
  // Every release of the left button and every Space press, whoever handled it.
  class InputHandler : public quern::loom::Control {
   public:
    InputHandler(quern::loom::Control* parent, App* app, PauseScreen* screen);
    quern::loom::EventFilterResult filter_event(const quern::loom::events::Event& event) override;
    quern::loom::EventHandleResult handle_event(const quern::loom::events::Event& event) override;

   private:
    App* app_;
    PauseScreen* screen_;
  };

  explicit PauseScreen(App* app);
  ~PauseScreen() override;

  const quern::loom::TextSpot& text() const { return *text_; }
  void load_background(Loom::Graphics* g) override;

 protected:
  void hide() override;
  void on_draw(Loom::Graphics* g) override;
  quern::loom::ScreenEffect* create_push_effect() override { return &push_effect_; }

 private:
  std::unique_ptr<quern::loom::TextSpot> text_;
  boost::shared_ptr<InputHandler> input_handler_;
  FaderPushScreenEffect push_effect_;
  std::shared_ptr<Loom::Image> background_;
};

}  // namespace quern::fern_hollow
