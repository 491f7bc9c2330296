#include "game/progress/game_session.h"
#include "game/progress/game_session_impl.h"

#include <stdexcept>
#include <mutex>

#include "game/progress/game.h"
#include "game/progress/game_file.h"
#include "platform/text.h"
#include "game/progress/game_starter.h"
#include "game/progress/high_scores.h"
#include "game/progress/profile_files.h"
#include "game/progress/profile_texts.h"
#include "game/progress/user.h"
#include "game/screens/app.h"
#include "game/screens/background_patches_downloader.h"
#include "game/screens/new_or_continue_game_screen.h"
#include "game/screens/paths.h"
#include "game/screens/screen_system_access.h"
#include "platform/fs.h"
#include "q/log.h"
#include "q/placeholder_map.h"
#include "q/text.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/flat_xml.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/value_updater.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace {
// No patch server is configured unless the common data names one.
constexpr char kDefaultPatchesAddress[] = "http://127.0.0.1/patches/patches.xml";

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

std::string& language_id_slot_() {
  static std::string id;
  return id;
}
}  // namespace

std::wstring shown_path(std::string value) {
  for (char& c : value)
    if (c == '\\') c = '/';
  return shown_name(value);
}

std::wstring shown_name(const std::string& name) { return platform::utf16_to_wide(platform::shown_utf16(name)); }

std::wstring profile_text(const char* name, const PlaceholderMap& values) {
  try {
    return quern::loom::skin().text_with_placeholders(std::string("root/profiles/@") + name, values);
  } catch (...) {
  }
  const wchar_t* words = profile_fallback(name);
  std::wstring text = words ? words : L"";
  values.apply(text);
  return text;
}

std::wstring profile_text(const char* name, const wchar_t* key, const std::string& value) {
  PlaceholderMap values;
  values.set(key, shown_path(value));
  return profile_text(name, values);
}

GameFile* GameSession::Impl::game_in_memory(const std::string& mode) const {
  return game_file && game_file->has_game() && game_file->name() == mode ? game_file.get() : nullptr;
}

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
      kept ? profile_text("save_damaged", L"%file%", game_file->damaged_aside())
           : profile_text("save_damaged_left", L"%file%", game_file->path(mode));
  // Told in the game's box, as the new game's map comes on top.
  notices.add_every_time("save_damaged", text);
  game_file->new_game(mode);
}

void GameSession::Impl::on_new_or_continue(const std::string& mode, NewOrContinueGameScreen::Result result) {
  switch (result) {
    case NewOrContinueGameScreen::new_game:
      ask_before_dropping([this, mode] { start(mode, true); });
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
  } else if (!users.recovered().empty()) {
    // Farmers made while the list could not be written: their folders hold them.
    impl_->notices.add("users_found", profile_text("users_found", L"%names%", joined(users.recovered())));
  }
  if (!users.dropped_as_removed().empty()) {
    // The list on the disk still named farmers the player had deleted: their removal holds.
    impl_->notices.add("users_dropped",
                       profile_text("users_dropped", L"%names%", joined(users.dropped_as_removed())));
  }
  // A list rebuilt from the folders is written at once: a failure there is the same as any, and
  // Try again writes the list.
  impl_->take_failed_writes(true, Impl::Saving::usual);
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
  impl_->save_at_the_end();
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

HighScores& GameSession::high_scores(const std::string& mode) {
  HighScores& table = HighScores::table(mode);
  const DamagedProfileFile damaged = table.take_damaged();
  if (!damaged.path.empty()) {
    impl_->notices.add_every_time("scores_damaged",
                                  damaged.copy.empty()
                                      ? profile_text("scores_damaged_left", L"%file%", damaged.path)
                                      : profile_text("scores_damaged", L"%file%", damaged.copy));
  }
  return table;
}

void GameSession::new_or_continue(const std::string& mode) {
  GameFile* in_memory = impl_->game_in_memory(mode);
  // The way back to a game that could not be saved saves it first, if the disk now allows; the
  // question says if it still does not.
  if (in_memory && impl_->current_game_behind()) impl_->save_for(impl_->user, in_memory, Impl::Saving::quietly);
  if (in_memory || (impl_->game_file && impl_->game_file->exists(mode))) {
    Impl* impl = impl_.get();
    NewOrContinueGameScreen::Callback callback = [impl, mode](NewOrContinueGameScreen::Result result) {
      impl->on_new_or_continue(mode, result);
    };
    NewOrContinueGameScreen::Farm farm = NewOrContinueGameScreen::saved;
    if (in_memory && impl_->current_game_behind())
      farm = NewOrContinueGameScreen::kept_unsaved;
    else if (!in_memory && impl_->unsaved.run_ended_unsaved(impl_->user->folder()))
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
                                  profile_text("save_unreachable", L"%folder%", linked));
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
