#pragma once
// What failed saves left unwritten: for each farmer they failed for, which of the farmer's files
// are behind the play (the game, the farmer's record), the tries since, and the game kept in memory
// while the farmer is not the current one; and, for everybody, whether the list of farmers is
// behind. A farmer is known by their folder: the list makes a new object at each choice. The
// session owns the one record; everything that saves again, asks before dropping play or words the
// question before Continue reads it here.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/progress/settings_marks.h"

namespace quern::fern_hollow {

class GameFile;
class User;

class UnsavedPlay {
 public:
  enum File : unsigned { game = 1u, record = 2u };

  // One farmer's play behind.
  struct Farmer {
    // The farmer's newest state: their record is written from it.
    std::shared_ptr<User> user;
    unsigned behind = 0;
    // Try agains that failed again since the last other save.
    int tries = 0;
    // The game, while the farmer is not the current one.
    std::unique_ptr<GameFile> kept;
  };

  UnsavedPlay();
  ~UnsavedPlay();
  UnsavedPlay(const UnsavedPlay&) = delete;
  UnsavedPlay& operator=(const UnsavedPlay&) = delete;

  // What the last save for the farmer left behind (0: all of it written, and the farmer's record
  // goes, kept game and all). A Try again that fails again counts as a try; any other save starts
  // the count afresh.
  void note(const std::shared_ptr<User>& user, unsigned behind, bool tried_again = false);
  // The list of farmers is everybody's: written or behind, whoever saved.
  void note_list(bool behind, bool tried_again = false);

  // Anything behind, for anybody.
  bool any() const { return !farmers_.empty() || list_behind_; }
  bool behind(const std::string& folder, File file) const;
  bool list_behind() const { return list_behind_; }
  int list_tries() const { return list_tries_; }
  // The farmer's record of unsaved play, or null.
  const Farmer* farmer(const std::string& folder) const;
  // The folders of the farmers with play behind.
  std::vector<std::string> folders() const;

  // The farmer's game, kept while another farmer is current; and taken back when they return.
  void keep(const std::string& folder, std::unique_ptr<GameFile> file);
  std::unique_ptr<GameFile> take_kept(const std::string& folder);

  // The farmer let the play go, or left: their record goes, kept game and all.
  void let_go(const std::string& folder);

  // A run that ended with a farmer's game behind leaves a mark in the settings (the farmer's
  // folder is the one that failed), so the next run's question before Continue says so; the
  // farmer's next good save of the game takes it away. Each farmer's mark is read once a run.
  // Marks that cannot be written are lost.
  void mark_run_ended_unsaved(const std::string& folder);
  bool run_ended_unsaved(const std::string& folder);
  void forget_run_ended_unsaved(const std::string& folder);

 private:
  std::map<std::string, Farmer> farmers_;
  bool list_behind_ = false;
  int list_tries_ = 0;
  SettingsMarks marks_{"UnsavedGames"};
};

}  // namespace quern::fern_hollow
