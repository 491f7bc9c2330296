/*
 * Holds shared makers through which screens are opened, and fills some of them with the game's own
 * screens. Installing gives the new-or-continue, message, patches and select-user makers a lambda
 * each, and removing clears the same four. The tutorial, global map, town and day-resumer makers
 * are only handed out here, so neither function touches them.
 */
#include "game/screens/screen_makers.h"

#include "game/screens/background_patches_downloader.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/message_screen.h"
#include "game/screens/select_user_screen.h"
#include "src/quern/loom/app.h"
#include "src/quern/loom/gui/skin.h"

namespace quern::fern_hollow {

TutorialScreenMaker& tutorial_screen_maker() {
  // Built on the first call and shared by every later one, so a maker installed through one call
  // is there for the next, and start-up order between source files does not matter.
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

TownScreenMaker& town_screen_maker() {
  static TownScreenMaker maker;
  return maker;
}

TownDayResumer& town_day_resumer() {
  static TownDayResumer maker;
  return maker;
}

MessageScreenMaker& message_screen_maker() {
  static MessageScreenMaker maker;
  return maker;
}

void install_player_screen_makers() {
  new_or_continue_game_screen_maker().install(
      [](quern::loom::App& app, NewOrContinueGameScreen::Farm farm,
         NewOrContinueGameScreen::Callback on_result) -> boost::shared_ptr<quern::screens::Screen> {
        return boost::shared_ptr<quern::screens::Screen>(new NewOrContinueGameScreen(&app, farm, on_result));
      });
  message_screen_maker().install([](Loom::LoomAppBase* app, int button_set, const std::wstring& text,
                                    std::function<void(int)> on_answer) -> boost::shared_ptr<quern::screens::Screen> {
    // The box answers with its button, whose numbers are the maker's answers.
    return boost::shared_ptr<quern::screens::Screen>(new MessageScreen(
        app, button_set, text, [on_answer](MessageScreen::ButtonType button) {
          // Calling an empty std::function throws, so the check lets a caller pass none when the
          // answer does not matter. Yes arrives as 1, matching kMessageAnswerYes.
          if (on_answer) on_answer(static_cast<int>(button));
        }));
  });
  // The path is looked up in the skin when a notice is made, not at installation.
  patches_message_maker().install([](quern::loom::App& app, const std::string& path) {
    // A notice: OK only, nothing to answer.
    return boost::shared_ptr<quern::screens::Screen>(
        new MessageScreen(&app, MessageScreen::ok_only, quern::loom::skin().text(path), MessageScreen::OnAnswer()));
  });
  select_user_screen_maker().install(
      [](GameSession& session, bool automatic_login) -> boost::shared_ptr<quern::screens::Screen> {
        return boost::shared_ptr<quern::screens::Screen>(new SelectUserScreen(&session, automatic_login));
      });
}

void remove_player_screen_makers() {
  patches_message_maker().remove();
  select_user_screen_maker().remove();
  message_screen_maker().remove();
  new_or_continue_game_screen_maker().remove();
}

}  // namespace quern::fern_hollow
