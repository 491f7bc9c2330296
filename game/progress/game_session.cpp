#include "game/progress/game_session.h"

#include <stdexcept>
#include <mutex>

#include "game/progress/game.h"
#include "game/progress/game_file.h"
#include "platform/text.h"
#include "game/progress/game_starter.h"
#include "game/progress/high_scores.h"
#include "game/progress/player_notices.h"
#include "game/progress/profile_files.h"
#include "game/progress/unsaved_play.h"
#include "game/progress/user.h"
#include "game/progress/users_list.h"
#include "game/screens/app.h"
#include "game/screens/background_patches_downloader.h"
#include "game/screens/fh_basic_screen.h"
#include "game/screens/message_screen.h"
#include "game/screens/new_or_continue_game_screen.h"
#include "game/screens/paths.h"
#include "game/screens/screen_system_access.h"
#include "platform/fs.h"
#include "platform/registry.h"
#include "q/file.h"
#include "q/guest_run.h"
#include "q/log.h"
#include "q/placeholder_map.h"
#include "q/text.h"
#include "win32/msgbox.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/flat_xml.h"
#include "src/quern/loom/gui/logo_fader_screen.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/value_updater.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace {
// No patch server is configured unless the common data names one.
constexpr char kDefaultPatchesAddress[] = "http://127.0.0.1/patches/patches.xml";
// The words of a damaged save when the game's texts lack them: the player is told all the same.
constexpr wchar_t kDamagedSaveText[] = L"The saved game could not be read and is kept as %file%. A new game starts.";
// The high-score tables are told likewise.
constexpr wchar_t kDamagedScoresText[] =
    L"The high scores could not be read and are kept as %file%. The table starts afresh.";
constexpr wchar_t kDamagedScoresLeftText[] =
    L"The high scores could not be read. They stay as they are at %file%, and new scores are not stored there.";
constexpr wchar_t kDamagedSaveLeftText[] =
    L"The saved game could not be read. It stays as it is at %file%; a new game starts, and it is not saved while "
    L"that file is there.";
// A save in place that may not last a power cut: not the failure the player would otherwise hear.
constexpr wchar_t kUnflushedSaveText[] =
    L"The game is saved in %folder%, but the disk has not confirmed it yet: a power cut now could bring back your "
    L"last save.";
// A save kept as a link whose target is gone: the folder it leads into is the one to mend.
constexpr wchar_t kUnreachableSaveText[] =
    L"The saved game is a link into %folder%, and no saved game is there to read. A new game starts.";
// And a write that failed, naming the folder that could not be written.
constexpr wchar_t kSaveFailedText[] = L"The game could not be saved in %folder%. Your last save stays as it was.";
constexpr wchar_t kFirstSaveFailedText[] = L"The game could not be saved in %folder%. It has not been saved before.";
constexpr wchar_t kTriedText[] = L"Tried again: still not saved.";
constexpr wchar_t kTriedMoreText[] = L"Tried again %count% times: still not saved.";
constexpr wchar_t kUnsavedQuestionText[] =
    L"%name%'s farm could not be saved in %folder%. Without saving, what was played since the last save is lost.";
constexpr wchar_t kUnsavedQuestionFirstText[] =
    L"%name%'s farm could not be saved in %folder%. Without saving, the farm is lost: it has never been saved.";
constexpr wchar_t kUnsavedAtEndText[] =
    L"Retry saves the game again. Cancel quits without what was played since the last save.";
constexpr wchar_t kUnsavedAtEndFirstText[] = L"Retry saves the game again. Cancel quits, and the farm, never saved, is lost.";
constexpr wchar_t kUnsavedFilesAtEndText[] = L"Retry saves again. Cancel quits without saving.";
// Boxes at the run's end asking to try again, at most: a box that answers by itself never spins.
constexpr int kMostTriesAtTheEnd = 20;
constexpr wchar_t kNewUserFailedText[] = L"The new farmer could not be stored in %folder%.";
constexpr wchar_t kSettingsFailedText[] =
    L"The game's settings (mute, the window's place) could not be saved in %folder%.";

// A skin text of the profile notices with one placeholder filled; without the game's texts, the
// fallback's words, else empty (the notice is then only logged). Paths show as the system writes
// them, with forward slashes.
std::wstring profile_text(const char* name, const wchar_t* key, std::string value, const wchar_t* fallback = nullptr) {
  for (char& c : value)
    if (c == '\\') c = '/';
  PlaceholderMap values;
  // A folder's name as the player knows it, whatever letters it has.
  values.set(key, platform::utf16_to_wide(platform::shown_utf16(value)));
  try {
    return quern::loom::skin().text_with_placeholders(std::string("root/profiles/@") + name, values);
  } catch (...) {
  }
  std::wstring text = fallback ? fallback : L"";
  values.apply(text);
  return text;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

// No file of the game, nor a link standing for one: the play is all there is of it.
bool never_saved(const GameFile& file) {
  const std::string path = file.path(file.name());
  return !file.exists(file.name()) && platform::fs::link_folder(path).empty();
}

std::string& language_id_slot_() {
  static std::string id;
  return id;
}
}  // namespace

struct GameSession::Impl {
  explicit Impl(App* application, GameSession* owner) : app(application), session(owner) {}

  void start(const std::string& mode, bool new_game);
  void on_new_or_continue(const std::string& mode, NewOrContinueGameScreen::Result result);
  void run_starter(const std::string& mode);
  // Loads the saved game; one that cannot be read is set aside, the player is told and a new
  // game takes its place.
  void load_or_start_anew(const std::string& mode);
  void set_patches_address(const std::string& address);

  // How a save came: as any save, by the player's Try again (a failure says it tried), or on the
  // way back to a game that could not be saved, where the question tells what failed.
  enum class Saving { usual, tried_again, quietly };
  // Writes the player's record and game (the list too while it is behind), notes in the record
  // what is still behind and tells the player of a failure.
  void save_for(const std::shared_ptr<User>& player, GameFile* file, Saving saving);
  // Writes again what the record holds behind, for the player it was for.
  void save_again();
  // Tells the player of a failed write of the list or the user record, naming its folder: a new
  // farmer's once a run, a save's each time (see tell_failed_save). True when one failed.
  bool report_failed_writes(const char* kind, const std::string& folder, unsigned* behind = nullptr);
  // A failed save is told each time it fails once the player answered the last box of it; the box
  // offers to save again, and says so when that was a try that failed again.
  void tell_failed_save(std::wstring text);
  // The one place that shows the notices, once the screens are settled (a screen on its way out
  // would take the box with it), over any screen that waits for the player. Acts first on what
  // the player answered in the boxes since.
  void after_update();
  void act_on_answers();
  // Asks before what would drop the player's game that cannot be saved.
  void ask_before_dropping(const std::function<void()>& go_on);
  void act_on_question(int answer);
  // The game of the current player held in memory in that mode (in play, or kept after a failed
  // save), or null.
  GameFile* game_in_memory(const std::string& mode) const;
  // Tells the player once of a failed write of the settings file, naming its folder.
  void report_failed_settings();
  static std::string folder_not_written_(const std::string& file, const std::string& folder);

  // Members in this order: the destructor releases them backwards.
  App* app;
  PlayerNotices notices{app};
  std::unique_ptr<GameFile> game_file;
  std::shared_ptr<User> user;
  UsersList users;
  // What the last failed save left behind, and for whom.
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
  bool leave_game_requested = false;
  bool patches_url_read = false;
  GameSession* session;
};

// The lazy patch set-up, the address edits and the language id are reached from the background
// patch check too. Recursive: the address arrives through the updater while the lookup holds it.
std::recursive_mutex& session_patches_mutex_() {
  static std::recursive_mutex mutex;
  return mutex;
}

void GameSession::Impl::run_starter(const std::string& mode) {
  Game* game = game_file->game();
  game->set_session(session);
  std::unique_ptr<GameStarter> made = GameStarterRegistry::instance().make(mode);
  if (!made) quern::log_warning << "No game starter for the mode \"" << mode << "\"" << std::endl;
  starter = std::move(made);
  if (starter) starter->start(*session);
}

void GameSession::Impl::start(const std::string& mode, bool new_game) {
  if (!game_file) return;
  if (new_game) {
    session->high_scores(mode).save();
    game_file->new_game(mode);
  } else {
    load_or_start_anew(mode);
  }
  if (!game_file->has_game()) return;
  run_starter(mode);
}

void GameSession::Impl::load_or_start_anew(const std::string& mode) {
  if (game_file->load(mode) || !game_file->load_damaged()) return;
  quern::log_warning << "The saved game of " << game_file->folder() << " could not be read; a new game starts"
                     << std::endl;
  const bool kept = !game_file->damaged_aside().empty();
  const std::wstring text =
      kept ? profile_text("save_damaged", L"%file%", game_file->damaged_aside(), kDamagedSaveText)
           : profile_text("save_damaged_left", L"%file%", game_file->path(mode), kDamagedSaveLeftText);
  // Told in the game's box, as the new game's map comes on top.
  notices.add_every_time("save_damaged", text);
  game_file->new_game(mode);
}

void GameSession::Impl::save_for(const std::shared_ptr<User>& player, GameFile* file, Saving saving) {
  // The list is everybody's: while it is behind, any save writes it again.
  if (unsaved.behind(UnsavedPlay::list)) users.save_list();
  if (player) users.save_user(*player);
  const bool game_saved = !file || file->save();
  unsigned behind = game_saved ? 0u : static_cast<unsigned>(UnsavedPlay::game);
  const std::string folder = profiles_folder() + (player ? "/" + player->folder() : std::string());
  // The record first: what the box says counts it as a try that failed again.
  std::vector<std::string> failed = users.take_failed_writes();
  for (const std::string& path : failed) behind |= path == users_id_path() ? UnsavedPlay::list : UnsavedPlay::record;
  unsaved.note(player, behind, saving == Saving::tried_again);
  if (game_saved && player && file && file->has_game()) UnsavedPlay::forget_run_ended_unsaved(player->folder());
  report_failed_settings();
  if (saving == Saving::quietly) return;
  // Not saved over a damaged game that could not be set aside: the words say that, not a failure.
  if (!game_saved && file->save_held_back()) {
    tell_failed_save(profile_text("save_held_back", L"%file%", file->path(file->name())));
  } else if (!game_saved) {
    const std::string game = file->path(file->name());
    const bool first = never_saved(*file);
    tell_failed_save(profile_text(first ? "save_failed_first" : "save_failed", L"%folder%",
                                  folder_not_written_(game, folder), first ? kFirstSaveFailedText : kSaveFailedText));
  } else if (file && file->save_unflushed()) {
    // The new save is in place: the earlier one is not what the player has now.
    notices.add("save_unflushed", profile_text("save_unflushed", L"%folder%", folder, kUnflushedSaveText));
  }
  if (!failed.empty())
    tell_failed_save(profile_text("save_failed", L"%folder%", folder_not_written_(failed.front(), folder), kSaveFailedText));
}

void GameSession::Impl::save_again() {
  if (!unsaved.any() || quern::guest_run()) return;
  if (unsaved.user() && unsaved.user() != user) {
    // A player no longer current: their kept game, where it is.
    save_for(unsaved.user(), unsaved.kept(), Saving::tried_again);
    if (!unsaved.any()) unsaved.clear();
    return;
  }
  save_for(user, game_file.get(), Saving::tried_again);
}

bool GameSession::Impl::report_failed_writes(const char* kind, const std::string& folder, unsigned* behind) {
  const std::vector<std::string> failed = users.take_failed_writes();
  if (failed.empty()) return false;
  const bool new_user = std::string(kind) == "new_user_failed";
  for (const std::string& path : failed)
    if (behind) *behind |= path == users_id_path() ? UnsavedPlay::list : UnsavedPlay::record;
  const std::wstring text = profile_text(kind, L"%folder%", folder_not_written_(failed.front(), folder),
                                         new_user ? kNewUserFailedText : kSaveFailedText);
  if (new_user) {
    notices.add(kind, text);
  } else {
    tell_failed_save(text);
  }
  return true;
}

void GameSession::Impl::tell_failed_save(std::wstring text) {
  if (unsaved.tries() == 1) text += L"\n" + profile_text("save_tried", L"%count%", "1", kTriedText);
  if (unsaved.tries() > 1)
    text += L"\n" + profile_text("save_tried_more", L"%count%", std::to_string(unsaved.tries()), kTriedMoreText);
  notices.add_until_answered("save_failed", text, true);
}

void GameSession::Impl::act_on_answers() {
  if (notices.take_try_again("save_failed")) save_again();
  const int answer = *question_answer;
  if (answer < 0) return;
  *question_answer = -1;
  question.reset();
  act_on_question(answer);
}

void GameSession::Impl::after_update() {
  quern::loom::ScreenSystem* system = screen_system();
  if (!system || system->is_empty() || !system->has_no_pending_requests()) return;
  act_on_answers();
  // (A box taken away unseen gives its notice back in show_next.)
  if (!system->has_no_pending_requests()) return;
  // Not over a screen that leaves by itself (a loading screen, the logos): it would take the box.
  const quern::screens::Screen* top = system->top().get();
  if (dynamic_cast<const quern::loom::LogoFaderScreen*>(top)) return;
  if (const auto* screen = dynamic_cast<const FHBasicScreen*>(top))
    if (screen->leaves_by_itself()) return;
  notices.show_next();
}

GameFile* GameSession::Impl::game_in_memory(const std::string& mode) const {
  return game_file && game_file->has_game() && game_file->name() == mode ? game_file.get() : nullptr;
}

void GameSession::Impl::ask_before_dropping(const std::function<void()>& then) {
  // The disk may allow it now.
  if (unsaved.belongs_to(user.get()) && unsaved.behind(UnsavedPlay::game))
    save_for(user, game_file.get(), Saving::quietly);
  if (!unsaved.belongs_to(user.get()) || !unsaved.behind(UnsavedPlay::game)) {
    then();
    return;
  }
  go_on = then;
  PlaceholderMap values;
  values.set(L"%name%", platform::utf16_to_wide(platform::shown_utf16(user->name())));
  std::string folder = folder_not_written_(game_file->path(game_file->name()), game_file->folder());
  for (char& c : folder)
    if (c == '\\') c = '/';
  values.set(L"%folder%", platform::utf16_to_wide(platform::shown_utf16(folder)));
  const bool first = never_saved(*game_file);
  std::wstring text;
  try {
    text = quern::loom::skin().text_with_placeholders(
        std::string("root/profiles/@") + (first ? "unsaved_question_first" : "unsaved_question"), values);
  } catch (...) {
    text = first ? kUnsavedQuestionFirstText : kUnsavedQuestionText;
    values.apply(text);
  }
  std::shared_ptr<int> answer = question_answer;
  *answer = -1;
  try {
    question = app && message_screen_maker().installed()
                   ? message_screen_maker().make(app, kMessageYesNoBack, text, [answer](int button) { *answer = button; })
                   : nullptr;
  } catch (const std::exception& error) {
    quern::log_error << "No game box for the unsaved game's question: " << error.what() << std::endl;
    question.reset();
  }
  if (auto* box = dynamic_cast<MessageScreen*>(question.get())) {
    quern::loom::Skin& skin = quern::loom::skin();
    box->yes_button().set_text(skin.text("root/button/try_again/@label"));
    box->no_button().set_text(skin.text("root/button/dont_save/@label"));
  }
  quern::loom::ScreenSystem* system = screen_system();
  if (question && system) {
    system->push_popup(question);
    return;
  }
  // No game box: the system's asks the same, Try again first.
  question.reset();
  const int chosen = PlayerNotices::ask_in_system_box(text, MB_CANCELTRYCONTINUE | MB_ICONWARNING | MB_DEFBUTTON2);
  act_on_question(chosen == IDTRYAGAIN ? MessageScreen::yes
                                       : chosen == IDCONTINUE ? MessageScreen::no : MessageScreen::back);
}

void GameSession::Impl::act_on_question(int answer) {
  std::function<void()> then;
  then.swap(go_on);
  if (answer == MessageScreen::yes) {
    save_again();
    // Still not saved: told again, and the player stays where they were.
    if (unsaved.belongs_to(user.get()) && unsaved.behind(UnsavedPlay::game)) return;
  } else if (answer == MessageScreen::no) {
    quern::log_warning << "The player goes on without the game that could not be saved" << std::endl;
    unsaved.clear();
  } else {
    return;
  }
  if (then) then();
}

void GameSession::Impl::report_failed_settings() {
  const std::string folder = platform::registry::take_unwritten_folder();
  if (folder.empty()) return;
  notices.add("settings_failed", profile_text("settings_failed", L"%folder%", folder, kSettingsFailedText));
}

std::string GameSession::Impl::folder_not_written_(const std::string& file, const std::string& folder) {
  // A file kept as a link was written where the link leads: that folder is the one to mend.
  const std::string linked = platform::fs::link_folder(file);
  return linked.empty() ? folder : linked;
}

void GameSession::Impl::on_new_or_continue(const std::string& mode, NewOrContinueGameScreen::Result result) {
  switch (result) {
    case NewOrContinueGameScreen::new_game:
      ask_before_dropping([this, mode] {
        unsaved.clear();
        start(mode, true);
      });
      break;
    case NewOrContinueGameScreen::continue_game:
      if (!game_file) return;
      // The game in memory is the player's newest: it goes on, not the save before it.
      if (!game_in_memory(mode)) load_or_start_anew(mode);
      if (game_file->has_game()) run_starter(mode);
      break;
    case NewOrContinueGameScreen::cancel:
      break;
    default:
      throw "Unknown new_or_continue_game_result";
  }
}

void GameSession::Impl::set_patches_address(const std::string& address) {
  std::lock_guard<std::recursive_mutex> lock(session_patches_mutex_());
  if (patches && address == patches_address) return;
  std::shared_ptr<quern::loom::patches::PatchesDownloader> made(
      quern::loom::patches::make_patches_downloader(address, publisher_folder_name(), "ne", language_id()));
  patches = std::move(made);
  patches_address = address;
}

GameSession::GameSession(App* app) : impl_(std::make_unique<Impl>(app, this)) {
  quern::loom::patches::install_default_patches_downloader_maker();
  const UsersList& users = impl_->users;
  if (users.damaged()) {
    // The words name the file that holds the list's bytes, and no copy that was not made.
    const UsersList::DamagedFile& list = users.damaged_list();
    std::wstring text = list.copy.empty() ? profile_text("users_damaged_left", L"%file%", list.path)
                                          : profile_text("users_damaged", L"%file%", list.copy);
    if (!users.recovered().empty()) text += L"\n" + profile_text("users_back", L"%names%", joined(users.recovered()));
    if (!users.set_aside().empty())
      text += L"\n" + profile_text("users_left_out", L"%names%", joined(users.set_aside()));
    impl_->notices.add("users_damaged", text);
  }
  // A list rebuilt from the folders is written at once: a failure there is the same as any, and
  // Try again writes the list.
  unsigned behind = 0;
  if (impl_->report_failed_writes("save_failed", profiles_folder(), &behind)) impl_->unsaved.note(nullptr, behind);
  if (app) {
    Impl* impl = impl_.get();
    app->set_after_update(this, [impl] { impl->after_update(); });
  }
  // The start marks the run in the settings before the session is made.
  impl_->report_failed_settings();
}

GameSession::~GameSession() {
  // The background patch check works through this session: it ends first.
  if (BackgroundPatchesDownloader* running = background_patches()) {
    if (&running->session() == this) stop_background_patches();
  }
  if (impl_->app) impl_->app->clear_after_update(this);
  if (impl_->user) save();
  // Kept for a player no longer current.
  if (impl_->unsaved.any() && !impl_->unsaved.belongs_to(impl_->user.get())) impl_->save_again();
  // What could not be saved: the player may mend the disk and try again before it goes. A box
  // that answers by itself (no one at the screen) is asked a bounded number of times.
  for (int asked = 0; impl_->unsaved.any() && asked < kMostTriesAtTheEnd; ++asked) {
    const bool first = impl_->unsaved.behind(UnsavedPlay::game) && impl_->game_file &&
                       impl_->game_file->has_game() && never_saved(*impl_->game_file);
    const bool game = impl_->unsaved.behind(UnsavedPlay::game);
    const std::wstring words = profile_text(game ? (first ? "unsaved_at_end_first" : "unsaved_at_end") : "unsaved_at_end_files",
                                            L"%none%", "",
                                            game ? (first ? kUnsavedAtEndFirstText : kUnsavedAtEndText) : kUnsavedFilesAtEndText);
    if (!impl_->notices.ask_to_try_again("save_failed", words)) break;
    impl_->save_again();
  }
  // Ended with the game behind the play: the next run's question says Continue gives an older farm.
  if (impl_->unsaved.behind(UnsavedPlay::game) && impl_->unsaved.user() && !quern::guest_run())
    UnsavedPlay::mark_run_ended_unsaved(impl_->unsaved.user()->folder());
  // The run's end writes the settings before the session goes: among the run's last notices.
  impl_->report_failed_settings();
  std::lock_guard<std::recursive_mutex> lock(session_patches_mutex_());
  // The holder's updater reaches into the implementation: it goes first.
  impl_->patches_url_holder.reset();
  impl_->patches.reset();
  impl_->starter.reset();
  impl_->choice_screen.reset();
  impl_->question.reset();
}

App* GameSession::app() const { return impl_->app; }
UsersList& GameSession::users() { return impl_->users; }
User* GameSession::user() const { return impl_->user.get(); }
bool GameSession::has_user() const { return static_cast<bool>(impl_->user); }
Game* GameSession::game() const { return impl_->game_file ? impl_->game_file->game() : nullptr; }
GameFile* GameSession::game_file() const { return impl_->game_file.get(); }

void GameSession::set_user(std::shared_ptr<User> user) {
  UnsavedPlay& unsaved = impl_->unsaved;
  // A game that cannot be saved stays with its player, to be saved again (see ask_before_dropping:
  // the menu asks before it lets such a game go).
  if (unsaved.any() && unsaved.belongs_to(impl_->user.get()) && user.get() != impl_->user.get() &&
      unsaved.behind(UnsavedPlay::game) && impl_->game_file && impl_->game_file->has_game())
    unsaved.keep(std::move(impl_->game_file));
  if (!unsaved.any()) unsaved.clear();
  impl_->user = std::move(user);
  if (!impl_->user) {
    impl_->game_file.reset();
    return;
  }
  const std::string& folder = impl_->user->folder();
  // The users list only hands out folder numbers; any other name could lead outside the profiles.
  if (!is_user_folder_name(folder)) {
    impl_->user.reset();
    impl_->game_file.reset();
    throw std::invalid_argument("not a user folder: \"" + folder + "\"");
  }
  // Back to the player whose game was kept: it is the one they go on with.
  if (unsaved.user() && unsaved.user()->folder() == folder && unsaved.kept()) {
    impl_->user = unsaved.user();
    impl_->game_file = unsaved.take_kept();
    return;
  }
  const std::string old_path = legacy_profiles_folder() + "/" + folder + "/adventure.game";
  const std::string new_path = profiles_folder() + "/" + folder + "/adventure.game";
  if (!quern::guest_run() && !quern::file_exists(new_path) && quern::file_exists(old_path)) {
    quern::create_file_directories(new_path);
    quern::copy_file(old_path.c_str(), new_path.c_str(), true);
  }
  std::unique_ptr<GameFile> file = std::make_unique<GameFile>(profiles_folder() + "/" + folder);
  impl_->game_file = std::move(file);
  const UsersList::DamagedFile record = impl_->users.take_damaged_record();
  if (!record.path.empty()) {
    impl_->notices.add_every_time("user_damaged", record.copy.empty()
                                                      ? profile_text("user_damaged_left", L"%file%", record.path)
                                                      : profile_text("user_damaged", L"%file%", record.copy));
  }
}

void GameSession::save() {
  // A guest run (a screen saver beside the game) leaves the player's files to the player's run.
  if (!impl_->user || quern::guest_run()) return;
  impl_->save_for(impl_->user, impl_->game_file.get(), Impl::Saving::usual);
}

void GameSession::created_user(const User& user) {
  unsigned behind = 0;
  if (impl_->report_failed_writes("new_user_failed", profiles_folder() + "/" + user.folder(), &behind))
    impl_->unsaved.note(nullptr, behind & UnsavedPlay::list);
}

void GameSession::show_notices() {
  impl_->act_on_answers();
  impl_->notices.show_next();
}
PlayerNotices& GameSession::notices() { return impl_->notices; }
const UnsavedPlay& GameSession::unsaved() const { return impl_->unsaved; }

HighScores& GameSession::high_scores(const std::string& mode) {
  HighScores& table = HighScores::table(mode);
  const DamagedProfileFile damaged = table.take_damaged();
  if (!damaged.path.empty()) {
    impl_->notices.add_every_time("scores_damaged",
                                  damaged.copy.empty()
                                      ? profile_text("scores_damaged_left", L"%file%", damaged.path, kDamagedScoresLeftText)
                                      : profile_text("scores_damaged", L"%file%", damaged.copy, kDamagedScoresText));
  }
  return table;
}

void GameSession::end_game() {
  save();
  // A game that could not be saved stays in memory until it is saved (the box's Try again, Play,
  // the run's end) or the player lets it go when asked.
  const bool kept = impl_->unsaved.belongs_to(impl_->user.get()) && impl_->unsaved.behind(UnsavedPlay::game);
  if (impl_->game_file && !kept) impl_->game_file->close();
}

void GameSession::ask_before_dropping(const std::function<void()>& go_on) { impl_->ask_before_dropping(go_on); }

void GameSession::remove_user(const std::string& name) {
  // The removed player's files go whole: nothing of theirs is to be written again.
  if (impl_->unsaved.user() && impl_->unsaved.user()->name() == name) impl_->unsaved.clear();
  impl_->users.remove_user(name);
}

void GameSession::new_or_continue(const std::string& mode) {
  GameFile* in_memory = impl_->game_in_memory(mode);
  // The way back to a game that could not be saved saves it first, if the disk now allows; the
  // question says if it still does not.
  if (in_memory && impl_->unsaved.belongs_to(impl_->user.get()) && impl_->unsaved.behind(UnsavedPlay::game))
    impl_->save_for(impl_->user, in_memory, Impl::Saving::quietly);
  if (in_memory || (impl_->game_file && impl_->game_file->exists(mode))) {
    Impl* impl = impl_.get();
    NewOrContinueGameScreen::Callback callback = [impl, mode](NewOrContinueGameScreen::Result result) {
      impl->on_new_or_continue(mode, result);
    };
    NewOrContinueGameScreen::Farm farm = NewOrContinueGameScreen::saved;
    if (in_memory && impl_->unsaved.belongs_to(impl_->user.get()) && impl_->unsaved.behind(UnsavedPlay::game))
      farm = NewOrContinueGameScreen::kept_unsaved;
    else if (!in_memory && UnsavedPlay::run_ended_unsaved(impl_->user->folder()))
      farm = NewOrContinueGameScreen::older_save;
    impl_->choice_screen =
        impl_->app ? new_or_continue_game_screen_maker().make(*impl_->app, farm, callback) : nullptr;
    quern::loom::ScreenSystem* system = screen_system();
    if (impl_->choice_screen && system) system->push_popup(impl_->choice_screen);
    return;
  }
  // No save to be read, though the player keeps one as a link: told as the new game's map comes,
  // as a damaged save is, not first when the new game cannot be saved there.
  const std::string linked = impl_->game_file ? platform::fs::link_folder(impl_->game_file->path(mode)) : "";
  if (!linked.empty()) {
    quern::log_warning << "The saved game " << impl_->game_file->path(mode) << " leads into " << linked
                       << ", where there is none; a new game starts" << std::endl;
    impl_->notices.add_every_time("save_unreachable",
                                  profile_text("save_unreachable", L"%folder%", linked, kUnreachableSaveText));
  }
  start(mode, true);
}

void GameSession::start(const std::string& mode, bool new_game) { impl_->start(mode, new_game); }

void GameSession::on_new_or_continue(const std::string& mode, NewOrContinueGameScreen::Result result) {
  impl_->on_new_or_continue(mode, result);
}

bool GameSession::leave_game_requested() const { return impl_->leave_game_requested; }
void GameSession::set_leave_game_requested(bool requested) { impl_->leave_game_requested = requested; }

std::shared_ptr<quern::loom::patches::PatchesDownloader> GameSession::patches_downloader() {
  std::lock_guard<std::recursive_mutex> lock(session_patches_mutex_());
  if ((impl_->patches_url_holder && impl_->patches) || impl_->patches_url_read) return impl_->patches;
  impl_->patches_url_holder = std::make_shared<quern::loom::LoomPropertyHolder>(
      "root/common/url_for_patches", quern::loom::kCommonPropertyManagerId);
  impl_->patches_url_holder->property_text(
      "url", kDefaultPatchesAddress,
      properties::make_property_value_updater(impl_.get(), &Impl::set_patches_address));
  impl_->patches_url_read = true;
  return impl_->patches;
}

std::string GameSession::language_id() {
  std::lock_guard<std::recursive_mutex> lock(session_patches_mutex_());
  std::string& id = language_id_slot_();
  if (id.empty()) {
    quern::loom::xml::FlatXml file;
    if (file.load(std::string(xml_folder()) + "/language_id.xml")) id = file.get("language/@lang");
  }
  return id;
}

void GameSession::reset_language_id() {
  std::lock_guard<std::recursive_mutex> lock(session_patches_mutex_());
  language_id_slot_().clear();
}

}  // namespace quern::fern_hollow
