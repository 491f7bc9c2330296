#include "game/screens/screen_makers.h"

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
}

}  // namespace quern::fern_hollow
