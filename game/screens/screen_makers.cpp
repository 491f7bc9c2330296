#include "game/screens/screen_makers.h"

#include "game/screens/main_menu_screen.h"
#include "game/screens/message_screen.h"
#include "game/screens/select_user_screen.h"
#include "src/quern/loom/app.h"

namespace quern::fern_hollow {

TutorialScreenMaker& tutorial_screen_maker() {
  static TutorialScreenMaker maker;
  return maker;
}

NewOrContinueGameScreenMaker& new_or_continue_game_screen_maker() {
  static NewOrContinueGameScreenMaker maker;
  return maker;
}

GlobalMapScreenMaker& global_map_screen_maker() {
  static GlobalMapScreenMaker maker;
  return maker;
}

MessageScreenMaker& message_screen_maker() {
  static MessageScreenMaker maker;
  return maker;
}

void install_player_screen_makers() {
  new_or_continue_game_screen_maker().install(
      [](quern::loom::App& app, NewOrContinueGameScreen::Callback on_result) -> boost::shared_ptr<quern::screens::Screen> {
        return boost::shared_ptr<quern::screens::Screen>(new NewOrContinueGameScreen(&app, on_result));
      });
  message_screen_maker().install([](Loom::LoomAppBase* app, int button_set, const std::wstring& text,
                                    std::function<void(int)> on_answer) -> boost::shared_ptr<quern::screens::Screen> {
    // The box answers with its button, whose numbers are the maker's answers.
    return boost::shared_ptr<quern::screens::Screen>(new MessageScreen(
        app, button_set, text, [on_answer](MessageScreen::ButtonType button) {
          if (on_answer) on_answer(static_cast<int>(button));
        }));
  });
  select_user_screen_maker().install(
      [](GameSession& session, bool automatic_login) -> boost::shared_ptr<quern::screens::Screen> {
        return boost::shared_ptr<quern::screens::Screen>(new SelectUserScreen(&session, automatic_login));
      });
}

void remove_player_screen_makers() {
  select_user_screen_maker().remove();
  message_screen_maker().remove();
  new_or_continue_game_screen_maker().remove();
}

}  // namespace quern::fern_hollow
