#pragma once
// The session's state, shared by its two halves: game_session.cpp (the farmer, the game, the
// choice between a new and a continued game, patches) and game_session_saving.cpp (saving, what
// failed saves left behind, asking before play that cannot be saved is dropped, the run's end).
#include <functional>
#include <memory>
#include <string>

#include "game/progress/game_file.h"
#include "game/progress/game_session.h"
#include "game/progress/game_starter.h"
#include "game/progress/player_notices.h"
#include "game/progress/unsaved_play.h"
#include "game/progress/users_list.h"
#include "game/screens/app.h"
#include "q/placeholder_map.h"

namespace quern::loom {
class LoomPropertyHolder;
}

namespace quern::fern_hollow {

// A skin text of the profile notices with its placeholders filled; without the game's texts, the
// words kept for the name in profile_texts.h, else empty (the notice is then only logged).
std::wstring profile_text(const char* name, const PlaceholderMap& values);
// The same with one placeholder.
std::wstring profile_text(const char* name, const wchar_t* key, const std::string& value);
// A path as the player knows it, whatever letters it has, with forward slashes.
std::wstring shown_path(std::string value);
// A farmer's name as the player knows it, whatever letters it has.
std::wstring shown_name(const std::string& name);

struct GameSession::Impl {
  explicit Impl(App* application, GameSession* owner) : app(application), session(owner) {}

  void start(const std::string& mode, bool new_game);
  void on_new_or_continue(const std::string& mode, NewOrContinueGameScreen::Result result);
  void run_starter(const std::string& mode);
  // Loads the saved game; one that cannot be read is set aside, the player is told and a new
  // game takes its place.
  void load_or_start_anew(const std::string& mode);
  void set_patches_address(const std::string& address);
  // The game of the current farmer held in memory in that mode (in play, or kept after a failed
  // save), or null.
  GameFile* game_in_memory(const std::string& mode) const;

  // --- saving (game_session_saving.cpp) ---
  // How a save came: as any save, by the player's Try again (a failure says it tried), or where
  // the question that follows tells a game that could not be saved (other failures are told).
  enum class Saving { usual, tried_again, quietly };
  // Writes the farmer's record and game (the list too while it is behind), notes in the record of
  // unsaved play what is still behind and tells the player of a failure.
  void save_for(const std::shared_ptr<User>& player, GameFile* file, Saving saving);
  // Writes again what is behind for the farmer of that folder, or the list for an empty folder.
  void save_again(const std::string& folder, Saving saving = Saving::tried_again);
  // Writes the list of farmers; a failure is behind and told.
  void save_list(Saving saving);
  // Takes the users list's failed writes: a failed list is behind and told (a list written and not
  // among them is no longer behind). The path of a farmer's record that failed, else empty.
  std::string take_failed_writes(bool wrote_the_list, Saving saving);
  // The current farmer's game is behind their play.
  bool current_game_behind() const;
  // The game of the farmer of that folder in memory: the current one's, or the one kept.
  GameFile* game_of(const std::string& folder) const;
  // A failed save is told each time it fails once the player answered the last box about the same
  // farmer (or the list); the box offers to save again, and says so when that was a try that
  // failed again.
  void tell_failed_save(std::wstring text, const std::string& about, int tries);
  // Acts on what the player answered in the boxes since, then shows the first notice that waits.
  void after_update();
  void act_on_answers();
  // Asks before what would drop the current farmer's game that cannot be saved.
  void ask_before_dropping(const std::function<void()>& go_on);
  void act_on_question(int answer);
  // The run's end: every farmer's play that is behind is written, or asked for until the player
  // lets it go.
  void save_at_the_end();
  // Tells the player once of a failed write of the settings file, naming its folder.
  void report_failed_settings();
  static std::string folder_not_written_(const std::string& file, const std::string& folder);

  // Members in this order: the destructor releases them backwards.
  App* app;
  PlayerNotices notices{app};
  std::unique_ptr<GameFile> game_file;
  std::shared_ptr<User> user;
  UsersList users;
  // What failed saves left behind, for each farmer.
  UnsavedPlay unsaved;
  boost::shared_ptr<quern::screens::Screen> choice_screen;
  // The question before dropping unsaved play, what the player asked for and their answer, acted on
  // once the box has gone (what follows may push screens of its own).
  boost::shared_ptr<quern::screens::Screen> question;
  std::function<void()> go_on;
  std::shared_ptr<int> question_answer = std::make_shared<int>(-1);
  std::unique_ptr<GameStarter> starter;
  std::shared_ptr<quern::loom::patches::PatchesDownloader> patches;
  std::string patches_address;
  std::shared_ptr<quern::loom::LoomPropertyHolder> patches_url_holder;
  // The farmer whose removal the list failed to write, while it is not written: its box tells
  // what becomes of them (kept out by their removal folder, or back at the next start).
  struct ListRemoval {
    std::string name;
    bool kept = true;
  };
  ListRemoval list_removal;
  bool leave_game_requested = false;
  bool patches_url_read = false;
  GameSession* session;
};

}  // namespace quern::fern_hollow
