#pragma once
// What a failed save left unwritten: the player it was for, which of the files are behind the
// play (the game, the player's record, the list of players), and the game kept in memory once it
// left the screens, until it is written or the player lets it go. The session owns the one record;
// everything that saves again, asks before dropping the play or words the question before
// Continue reads it here.
#include <memory>
#include <string>

namespace quern::fern_hollow {

class GameFile;
class User;

class UnsavedPlay {
 public:
  enum File : unsigned { game = 1u, record = 2u, list = 4u };

  UnsavedPlay();
  ~UnsavedPlay();
  UnsavedPlay(const UnsavedPlay&) = delete;
  UnsavedPlay& operator=(const UnsavedPlay&) = delete;

  // What the last save for the player left behind (0: all of it written). A list alone may have no
  // player. A save for another player takes the record's place only when this one has nothing
  // behind: what failed stays with the player it failed for.
  // A Try again that fails again counts as a try; any other save starts the count afresh.
  void note(const std::shared_ptr<User>& user, unsigned behind, bool tried_again = false);
  int tries() const { return tries_; }

  bool any() const { return behind_ != 0; }
  bool behind(File file) const { return (behind_ & file) != 0; }
  unsigned files() const { return behind_; }
  // The player the record is for; null when only the list is behind.
  const std::shared_ptr<User>& user() const { return user_; }
  bool belongs_to(const User* user) const { return user && user_.get() == user; }

  // The game that left the screens with its file behind, kept to be saved again or gone on with.
  void keep(std::unique_ptr<GameFile> file);
  GameFile* kept() const { return kept_.get(); }
  // The kept game of the player in that mode, or null.
  GameFile* kept_for(const User* user, const std::string& mode) const;
  std::unique_ptr<GameFile> take_kept();

  // The player let the play go (or it was written): nothing is behind, nothing kept.
  void clear();

  // A run that ended with a player's game behind its play leaves a mark in the settings (the
  // player's folder is the one that failed), so the next run's question before Continue says so;
  // the player's next good save of the game takes it away. Marks that cannot be written are lost.
  static void mark_run_ended_unsaved(const std::string& folder);
  static bool run_ended_unsaved(const std::string& folder);
  static void forget_run_ended_unsaved(const std::string& folder);

 private:
  std::shared_ptr<User> user_;
  unsigned behind_ = 0;
  int tries_ = 0;
  std::unique_ptr<GameFile> kept_;
};

}  // namespace quern::fern_hollow
