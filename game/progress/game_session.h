#pragma once
// Ties the running application to the current user and that user's game: the users list, the
// current user, the game file that owns the running game, the choice between a new and a
// continued game, the starter that opens a game's first screen, and the patch downloader.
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
  // Null closes the game file without saving; otherwise the user's game file replaces the old.
  void set_user(std::shared_ptr<User> user);
  // A write that fails is told to the player each time, once the box of the last failure was
  // answered: over the screen on top while a game is in play, else at the next show_notices.
  void save();
  // Saves, then closes the game; a game that could not be saved stays open to be saved again.
  void end_game();
  // The last save of the game or the player's record failed (nothing saved since).
  bool last_save_failed() const;
  // After the new-user screen made and stored a user: a failed write is told.
  void created_user(const User& user);
  // Shows the first notice about the player's files that waits (the screens that can show one
  // call it as they come on top).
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
