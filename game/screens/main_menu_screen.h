#pragma once
// The hub of the front end: the adventure game, the options, the high scores, the end of the
// program, the credits behind the version label and the change of player. It makes sure a player
// is chosen before anything else happens and ends a running game the player came back from.
#include <memory>

#include <boost/shared_ptr.hpp>

#include "game/screens/fh_basic_screen.h"
#include "game/screens/maker.h"

namespace Loom {
class Image;
}

namespace quern::loom {
class StaticImage;
class StringButton;
}  // namespace quern::loom

namespace quern::fern_hollow {

class GameSession;
class HighScoresScreen;
class OptionsScreen;

// The user selection over the main menu; with automatic login the last player is logged in.
using SelectUserScreenMaker = Maker<boost::shared_ptr<quern::screens::Screen>(GameSession&, bool automatic_login)>;
SelectUserScreenMaker& select_user_screen_maker();

class MainMenuScreen : public FHBasicScreen {
 public:
  explicit MainMenuScreen(GameSession& session);
  ~MainMenuScreen() override;

  quern::loom::StringButton& adventure_button() { return *adventure_; }
  quern::loom::StringButton& options_button() { return *options_; }
  quern::loom::StringButton& highscores_button() { return *highscores_; }
  quern::loom::StringButton& exit_button() { return *exit_; }
  quern::loom::StringButton& version_button() { return *version_; }
  quern::loom::StringButton& change_user_button() { return *change_user_; }
  quern::loom::StaticImage& logo() { return *logo_; }
  const std::shared_ptr<Loom::Image>& background() const { return background_; }
  const boost::shared_ptr<quern::screens::Screen>& select_user_screen() const { return select_user_screen_; }
  const boost::shared_ptr<OptionsScreen>& options_screen() const { return options_screen_; }
  const boost::shared_ptr<HighScoresScreen>& high_scores_screen() const { return high_scores_screen_; }

  // Loads the background when the root control has none.
  void load_background(Loom::Graphics* g) override;

 protected:
  // The background is released while the menu is covered.
  void hide() override;
  void on_activated() override;
  void on_draw(Loom::Graphics* g) override {}

 private:
  void on_change_user_();
  void push_select_user_(bool automatic_login);

  GameSession* session_;
  std::unique_ptr<quern::loom::StringButton> adventure_;
  std::unique_ptr<quern::loom::StringButton> options_;
  std::unique_ptr<quern::loom::StringButton> highscores_;
  std::unique_ptr<quern::loom::StringButton> exit_;
  std::unique_ptr<quern::loom::StringButton> version_;
  std::unique_ptr<quern::loom::StringButton> change_user_;
  std::unique_ptr<quern::loom::StaticImage> logo_;
  boost::shared_ptr<quern::screens::Screen> select_user_screen_;
  boost::shared_ptr<OptionsScreen> options_screen_;
  boost::shared_ptr<HighScoresScreen> high_scores_screen_;
  std::shared_ptr<Loom::Image> background_;
};

// Builds the main menu, keeps it process-wide (releasing the previous one) and queues its push
// on the application's screen system.
void show_main_menu(GameSession& session);
// The kept main menu; empty before show_main_menu and after release_main_menu.
boost::shared_ptr<MainMenuScreen> main_menu();
// Shut-down drops the kept menu.
void release_main_menu();

}  // namespace quern::fern_hollow
