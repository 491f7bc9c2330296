#pragma once
// Ties the running application to the current user and that user's game: the users list, the
// current user, the game file that owns the running game, the choice between a new and a
// continued game, the starter that opens a game's first screen, and the patch downloader.
#include <functional>
#include <memory>
#include <string>

#include "game/screens/screen_makers.h"
#include "online/patches_downloader.h"

namespace quern::fern_hollow {

class App;
class Game;
class GameFile;
class HighScores;
class PlayerNotices;
class UnsavedPlay;
class User;
class UsersList;

class GameSession {
 public:
  // Loads the users list; no user is current.
  explicit GameSession(App* app);
  // Saves the current user and the game first.
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  App* app() const;
  UsersList& users();
  User* user() const;
  bool has_user() const;
  // Only while a user is current; null when the user has no game running.
  Game* game() const;
  GameFile* game_file() const;
  // Null closes the game file without saving; otherwise the user's game file replaces the old. A
  // game that could not be saved stays with its farmer (see unsaved), and comes back with them:
  // a farmer is known by their folder, whichever object the users list made.
  void set_user(std::shared_ptr<User> user);
  // A write that fails is told to the player each time, once the box of the last failure for the
  // same farmer (or the list) was answered, with Try again, which writes again what failed for the
  // farmer it failed for.
  void save();
  // Saves, then closes the game; a game that could not be saved stays in memory to be saved
  // again, and Play goes on with it.
  void end_game();
  // What failed saves left behind, for each farmer.
  const UnsavedPlay& unsaved() const;
  // Saves the current farmer, then runs go_on; when their game cannot be saved, asks first in the
  // game's box: Try again (goes on once saved), Don't save (lets the play go unsaved, then goes
  // on), or Back.
  void ask_before_dropping(const std::function<void()>& go_on);
  // Removes the farmer and every file of theirs, and what of theirs waited to be saved; a folder
  // that cannot be removed is told.
  void remove_user(const std::string& name);
  // After the new-user screen made and stored a farmer: a failed write is told, and behind.
  void created_user(const std::shared_ptr<User>& user);
  // Acts on the answers of the notices' boxes and shows the first notice that waits. Each frame
  // the session does so itself once the screens are settled, over any screen that waits for the
  // player.
  void show_notices();
  PlayerNotices& notices();
  // The mode's high-score table; a damaged file it replaced waits as a notice.
  HighScores& high_scores(const std::string& mode);
  // The main menu's play button: asks when a saved game exists, else starts a new one.
  void new_or_continue(const std::string& mode);
  void start(const std::string& mode, bool new_game);
  void on_new_or_continue(const std::string& mode, NewOrContinueGameScreen::Result result);
  bool leave_game_requested() const;
  void set_leave_game_requested(bool requested);
  // Reads the patch address once; also called from the background patch check's thread. A
  // downloader in use there outlives its replacement by a new address.
  std::shared_ptr<quern::loom::patches::PatchesDownloader> patches_downloader();
  // Read from "<xml folder>/language_id.xml" until a value is found.
  static std::string language_id();
  static void reset_language_id();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quern::fern_hollow
