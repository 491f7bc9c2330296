/*
 * Keeps a record for each farmer whose last save left something unwritten, keyed by folder. A
 * record begins and is brought up to date in note, and keep and take_kept only move a game in and
 * out of a record that exists. The state of the farmers' list and the marks in the settings stand
 * apart, so erasing a record changes neither.
 */
#include "game/progress/unsaved_play.h"

#include "game/progress/game_file.h"
#include "game/progress/user.h"
#include "game/progress/settings_marks.h"

namespace quern::fern_hollow {

UnsavedPlay::UnsavedPlay() = default;
// Defined here, where GameFile is a complete type, as deleting a kept game requires.
UnsavedPlay::~UnsavedPlay() = default;

void UnsavedPlay::note(const std::shared_ptr<User>& user, unsigned behind, bool tried_again) {
  if (!user) return;
  if (behind == 0) {
    farmers_.erase(user->folder());
    return;
  }
  Farmer& farmer = farmers_[user->folder()];
  farmer.user = user;
  // A failed save gives 0, two failed tries after it give 1 and 2, and another ordinary failed
  // save gives 0 again. A kept game is left in place.
  farmer.tries = tried_again ? farmer.tries + 1 : 0;
  farmer.behind = behind;
}

void UnsavedPlay::note_list(bool behind, bool tried_again) {
  list_tries_ = behind && tried_again ? list_tries_ + 1 : 0;
  list_behind_ = behind;
}

bool UnsavedPlay::behind(const std::string& folder, File file) const {
  const Farmer* found = farmer(folder);
  return found && (found->behind & file) != 0;
}

const UnsavedPlay::Farmer* UnsavedPlay::farmer(const std::string& folder) const {
  const auto found = farmers_.find(folder);
  return found == farmers_.end() ? nullptr : &found->second;
}

std::vector<std::string> UnsavedPlay::folders() const {
  std::vector<std::string> folders;
  for (const auto& farmer : farmers_) folders.push_back(farmer.first);
  return folders;
}

void UnsavedPlay::keep(const std::string& folder, std::unique_ptr<GameFile> file) {
  const auto found = farmers_.find(folder);
  // Without a record the game is destroyed on return, so note has to come first.
  if (found != farmers_.end()) found->second.kept = std::move(file);
}

std::unique_ptr<GameFile> UnsavedPlay::take_kept(const std::string& folder) {
  const auto found = farmers_.find(folder);
  // The record itself stays, and a second call returns null.
  return found == farmers_.end() ? nullptr : std::move(found->second.kept);
}

void UnsavedPlay::let_go(const std::string& folder) { farmers_.erase(folder); }

void UnsavedPlay::mark_run_ended_unsaved(const std::string& folder) { marks_.mark(folder); }

bool UnsavedPlay::run_ended_unsaved(const std::string& folder) { return marks_.marked(folder); }

void UnsavedPlay::forget_run_ended_unsaved(const std::string& folder) { marks_.forget(folder); }

}  // namespace quern::fern_hollow
