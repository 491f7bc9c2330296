#pragma once
// The game's one modal question box: a dialog picture with a centred text and an OK button, or
// a Yes and a No button. The caller keeps the box, pushes it as a popup and hears the answer
// once, just before the box queues its own pop.
#include <memory>
#include <string>

#include <boost/function.hpp>

#include "game/screens/fh_basic_screen.h"

namespace Loom {
class LoomAppBase;
}

namespace quern::loom {
class StringButton;
class TextSpotProp;
}  // namespace quern::loom

namespace quern::fern_hollow {

class FaderPushScreenEffect;

class MessageScreen : public FHBasicScreen {
 public:
  enum ButtonType { ok = 0, yes = 1, no = 2 };
  enum ButtonSetType { ok_only = 0, yes_no = 1 };
  using OnAnswer = boost::function<void(ButtonType)>;

  // A button set other than ok_only and yes_no raises std::invalid_argument.
  MessageScreen(Loom::LoomAppBase* app, int button_set, const std::wstring& text, const OnAnswer& on_answer);
  ~MessageScreen() override;

  // The function hears the answer while the box is still the top screen; then the pop is queued.
  void answer(ButtonType button);

  int button_set() const { return button_set_; }
  const std::wstring& text() const;
  quern::loom::StringButton& ok_button() { return *ok_; }
  quern::loom::StringButton& yes_button() { return *yes_; }
  quern::loom::StringButton& no_button() { return *no_; }

 protected:
  void on_escape() override;
  void on_enter() override;
  void on_draw(Loom::Graphics* g) override;
  quern::loom::ScreenEffect* create_push_effect() override;

 private:
  OnAnswer on_answer_;
  int button_set_;
  std::unique_ptr<quern::loom::TextSpotProp> text_;
  std::unique_ptr<quern::loom::StringButton> ok_;
  std::unique_ptr<quern::loom::StringButton> yes_;
  std::unique_ptr<quern::loom::StringButton> no_;
  std::unique_ptr<FaderPushScreenEffect> push_effect_;
};

}  // namespace quern::fern_hollow
