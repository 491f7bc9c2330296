#pragma once
// Asked when the player starts a game and a saved one exists: start a new game (confirmed first,
// since it overwrites the saved one), continue the saved one, or go back. The screen queues its
// own pop before it reports the choice, so screens the handler pushes come after the pop.
#include <functional>
#include <memory>

#include <boost/shared_ptr.hpp>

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

class NewOrContinueGameScreen : public FHBasicScreen {
 public:
  enum Result { new_game = 0, continue_game = 1, cancel = 2 };
  // What Continue gives, which the question says: the saved farm, the farm in memory that could
  // not be saved, or a save older than the play (the last run ended before its save).
  enum Farm { saved = 0, kept_unsaved = 1, older_save = 2 };
  using Callback = std::function<void(Result)>;

  NewOrContinueGameScreen(Loom::LoomAppBase* app, Farm farm, const Callback& on_result);
  ~NewOrContinueGameScreen() override;

  // The new game button: a Yes/No question over this screen.
  void ask_new_game();
  // The question's answer (the message box's numbering: 1 is Yes); acted on at the next
  // activation, when the box is gone.
  void on_confirm_answer(int answer);
  // Queues this screen's pop, then reports; an empty handler throws std::bad_function_call.
  void report(Result result);
  const std::wstring& text() const;

  quern::loom::StringButton& new_game_button() { return *new_game_; }
  quern::loom::StringButton& continue_button() { return *continue_; }
  quern::loom::StringButton& return_button() { return *return_; }
  const boost::shared_ptr<quern::screens::Screen>& confirmation() const { return confirmation_; }

 protected:
  void on_activated() override;
  void on_escape() override;
  void on_draw(Loom::Graphics* g) override;
  quern::loom::ScreenEffect* create_push_effect() override;

 private:
  Loom::LoomAppBase* app_;
  Callback on_result_;
  std::unique_ptr<quern::loom::StringButton> new_game_;
  std::unique_ptr<quern::loom::StringButton> continue_;
  std::unique_ptr<quern::loom::StringButton> return_;
  std::unique_ptr<quern::loom::TextSpotProp> text_;
  std::unique_ptr<FaderPushScreenEffect> push_effect_;
  boost::shared_ptr<quern::screens::Screen> confirmation_;
  bool new_game_confirmed_ = false;
};

}  // namespace quern::fern_hollow
