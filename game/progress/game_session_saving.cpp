// The session's saving half: each farmer's play written, what failed saves left behind kept and
// written again for the farmer it failed for, the questions before such play is dropped, and the
// run's end.
#include <stdexcept>

#include "game/progress/game_file.h"
#include "game/progress/game_session_impl.h"
#include "game/progress/profile_files.h"
#include "game/progress/profile_texts.h"
#include "game/progress/user.h"
#include "game/screens/app.h"
#include "game/screens/fh_basic_screen.h"
#include "game/screens/message_screen.h"
#include "game/screens/paths.h"
#include "game/screens/screen_system_access.h"
#include "platform/fs.h"
#include "platform/registry.h"
#include "q/file.h"
#include "q/guest_run.h"
#include "q/log.h"
#include "src/quern/loom/gui/logo_fader_screen.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/string_button.h"
#include "win32/msgbox.h"

namespace quern::fern_hollow {

namespace {
// Boxes at the run's end asking to try again for one farmer, at most: a box that answers by itself
// never spins.
constexpr int kMostTriesAtTheEnd = 20;
// The failed-save notices; each is about a farmer's folder, or the list's (an empty folder).
constexpr char kSaveFailed[] = "save_failed";
constexpr char kList[] = "";

// The key of the words of a farm that could not be saved: the current farmer's or another's
// (named), never saved or saved before, and with the farmer's record that failed in the same folder
// or alone.
const char* failed_farm_words(bool current, bool first, bool with_record) {
  static const char* const keys[2][2][2] = {
      {{"save_failed_of", "save_and_record_failed_of"}, {"save_failed_of_first", "save_and_record_failed_of_first"}},
      {{"save_failed", "save_and_record_failed"}, {"save_failed_first", "save_and_record_failed_first"}},
  };
  return keys[current][first][with_record];
}

// No file of the game, nor a link standing for one: the play is all there is of it.
bool never_saved(const GameFile& file) {
  const std::string path = file.path(file.name());
  return !file.exists(file.name()) && platform::fs::link_folder(path).empty();
}

PlaceholderMap named(const User& user, const std::string& folder = std::string()) {
  PlaceholderMap values;
  values.set(L"%name%", shown_name(user.name()));
  if (!folder.empty()) values.set(L"%folder%", shown_path(folder));
  return values;
}

}  // namespace

bool GameSession::Impl::current_game_behind() const {
  return user && unsaved.behind(user->folder(), UnsavedPlay::game);
}

GameFile* GameSession::Impl::game_of(const std::string& folder) const {
  if (user && user->folder() == folder) return game_file.get();
  const UnsavedPlay::Farmer* farmer = unsaved.farmer(folder);
  return farmer ? farmer->kept.get() : nullptr;
}

std::string GameSession::Impl::take_failed_writes(bool wrote_the_list, Saving saving) {
  bool list_failed = false;
  std::string record;
  for (const std::string& path : users.take_failed_writes()) {
    if (path == users_id_path()) {
      list_failed = true;
    } else {
      record = path;
    }
  }
  if (wrote_the_list || list_failed) unsaved.note_list(list_failed, saving == Saving::tried_again);
  if (list_failed) {
    PlaceholderMap values;
    values.set(L"%folder%", shown_path(profiles_folder()));
    values.set(L"%name%", shown_name(list_removal.name));
    // After a removal: what keeps the farmer out at the next start, or that nothing does.
    const char* key = list_removal.name.empty() ? "list_failed"
                      : list_removal.kept       ? "list_failed_removed"
                                                : "list_failed_removal_lost";
    tell_failed_save(profile_text(key, values), kList, unsaved.list_tries());
  }
  // Written: a box still to come about the list would tell what is no longer so.
  if (wrote_the_list && !list_failed) {
    notices.withdraw(kSaveFailed, kList);
    list_removal = ListRemoval();
  }
  return record;
}

void GameSession::Impl::save_list(Saving saving) {
  users.save_list();
  take_failed_writes(true, saving);
}

void GameSession::Impl::save_for(const std::shared_ptr<User>& player, GameFile* file, Saving saving) {
  // The list is everybody's: while it is behind, any save writes it again.
  if (unsaved.list_behind()) save_list(Saving::usual);
  if (!player) return;
  users.save_user(*player);
  const bool game_saved = !file || file->save();
  const std::string record_failed = take_failed_writes(false, saving);
  const bool record_saved = record_failed.empty();
  const std::string folder = profiles_folder() + "/" + player->folder();
  const unsigned behind = (game_saved ? 0u : static_cast<unsigned>(UnsavedPlay::game)) |
                          (record_saved ? 0u : static_cast<unsigned>(UnsavedPlay::record));
  unsaved.note(player, behind, saving == Saving::tried_again);
  if (game_saved && file && file->has_game()) unsaved.forget_run_ended_unsaved(player->folder());
  report_failed_settings();
  if (game_saved && file && file->save_unflushed()) {
    // The new save is in place: the earlier one is not what the player has now.
    notices.add("save_unflushed", profile_text("save_unflushed", L"%folder%", folder));
  }
  if (behind == 0) {
    // All written: a box still to come about this farmer would tell what is no longer so.
    notices.withdraw(kSaveFailed, player->folder());
    return;
  }
  // One box for the farmer, saying all that is behind: the farm first, their record beside it. A
  // farm that could not be saved quietly is told by the question that follows, record and all.
  std::wstring told;
  bool record_told = record_saved;
  const bool held_back = !game_saved && file->save_held_back();
  if (held_back) {
    // Not saved over a damaged game that could not be set aside: the words say that, not a failure.
    told = profile_text("save_held_back", L"%file%", file->path(file->name()));
  } else if (!game_saved && saving != Saving::quietly) {
    const std::string where = folder_not_written_(file->path(file->name()), folder);
    // Both failing in one folder are told in one sentence.
    record_told = record_saved || folder_not_written_(record_failed, folder) == where;
    const char* words =
        failed_farm_words(user && player->folder() == user->folder(), never_saved(*file), !record_saved && record_told);
    told = profile_text(words, named(*player, where));
  } else if (!game_saved) {
    return;
  }
  if (!record_told) {
    const std::string record_in = folder_not_written_(record_failed, folder);
    const PlaceholderMap where = named(*player, record_in);
    // A held-back save's words name a file in the farmer's folder: a record failing there too does
    // not name it again.
    const char* beside = held_back && record_in == folder ? "record_failed_there" : "record_failed_too";
    told += told.empty() ? profile_text("record_failed", where) : L"\n" + profile_text(beside, where);
  }
  // (Without the game's texts a held-back save has no words: it is still a failure, logged.)
  const UnsavedPlay::Farmer* left = unsaved.farmer(player->folder());
  tell_failed_save(told, player->folder(), left ? left->tries : 0);
}

void GameSession::Impl::save_again(const std::string& folder, Saving saving) {
  if (quern::guest_run()) return;
  if (folder == kList) {
    if (unsaved.list_behind()) save_list(saving);
    return;
  }
  const UnsavedPlay::Farmer* farmer = unsaved.farmer(folder);
  if (!farmer) return;
  if (user && user->folder() == folder) {
    save_for(user, game_file.get(), saving);
    return;
  }
  // A farmer no longer current: their kept game, into their own folder. Held here while it is
  // written: a good save lets the record go.
  const std::shared_ptr<User> player = farmer->user;
  std::unique_ptr<GameFile> kept = unsaved.take_kept(folder);
  save_for(player, kept.get(), saving);
  if (unsaved.behind(folder, UnsavedPlay::game)) unsaved.keep(folder, std::move(kept));
}

void GameSession::Impl::tell_failed_save(std::wstring text, const std::string& about, int tries) {
  if (tries == 1) text += L"\n" + profile_text("save_tried", L"%count%", "1");
  if (tries > 1) text += L"\n" + profile_text("save_tried_more", L"%count%", std::to_string(tries));
  notices.add_until_answered(kSaveFailed, text, true, about);
}

void GameSession::Impl::act_on_answers() {
  for (const std::string& about : notices.take_try_again(kSaveFailed)) save_again(about);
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

void GameSession::Impl::ask_before_dropping(const std::function<void()>& then) {
  // What goes is saved first; a game that cannot be saved is told by the question.
  if (user && !quern::guest_run()) save_for(user, game_file.get(), Saving::quietly);
  if (!current_game_behind() || !game_file) {
    then();
    return;
  }
  go_on = then;
  const bool first = never_saved(*game_file);
  const std::wstring text =
      profile_text(first ? "unsaved_question_first" : "unsaved_question",
                   named(*user, folder_not_written_(game_file->path(game_file->name()), game_file->folder())));
  std::shared_ptr<int> answer = question_answer;
  *answer = -1;
  try {
    question = app && message_screen_maker().installed()
                   ? message_screen_maker().make(app, kMessageTryAgainDontSaveBack, text,
                                                 [answer](int button) { *answer = button; })
                   : nullptr;
  } catch (const std::exception& error) {
    quern::log_error << "No game box for the unsaved game's question: " << error.what() << std::endl;
    question.reset();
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
  if (!user) return;
  if (answer == MessageScreen::yes) {
    save_again(user->folder());
    // Still not saved: told again, and the player stays where they were.
    if (current_game_behind()) return;
  } else if (answer == MessageScreen::no) {
    // Let go as the words say: nothing saved, nothing kept, no mark for the next run.
    quern::log_warning << "The player goes on without the game that could not be saved" << std::endl;
    unsaved.let_go(user->folder());
    notices.withdraw(kSaveFailed, user->folder());
    if (game_file) game_file->close();
  } else {
    return;
  }
  if (then) then();
}

void GameSession::Impl::save_at_the_end() {
  if (quern::guest_run()) return;
  if (user) save_for(user, game_file.get(), Saving::usual);
  // Farmers no longer current whose play was kept, and the list.
  for (const std::string& folder : unsaved.folders())
    if (!user || folder != user->folder()) save_again(folder, Saving::usual);
  if (unsaved.list_behind()) save_again(kList, Saving::usual);
  // What still could not be saved: the player may mend the disk and try again before it goes. A
  // box that answers by itself (no one at the screen) is asked a bounded number of times.
  std::vector<std::string> abouts = unsaved.folders();
  abouts.push_back(kList);
  for (const std::string& about : abouts) {
    auto behind = [&] { return about == kList ? unsaved.list_behind() : unsaved.farmer(about) != nullptr; };
    auto words = [&](bool given_up) {
      const UnsavedPlay::Farmer* farmer = unsaved.farmer(about);
      if (!farmer || !(farmer->behind & UnsavedPlay::game)) {
        if (given_up) return profile_text("unsaved_given_up_files", PlaceholderMap());
        return farmer ? profile_text("unsaved_at_end_record", named(*farmer->user))
                      : profile_text("unsaved_at_end_files", PlaceholderMap());
      }
      const GameFile* file = game_of(about);
      const bool first = file && file->has_game() && never_saved(*file);
      if (given_up)
        return profile_text(first ? "unsaved_given_up_first" : "unsaved_given_up", named(*farmer->user));
      return profile_text(first ? "unsaved_at_end_first" : "unsaved_at_end", named(*farmer->user));
    };
    int asked = 0;
    for (; behind() && asked < kMostTriesAtTheEnd; ++asked) {
      if (!notices.ask_to_try_again(kSaveFailed, about, words(false))) break;
      save_again(about);
    }
    if (asked == kMostTriesAtTheEnd && behind()) notices.tell_last(kSaveFailed, about, words(true));
    // Ended with the game behind the play: the next run's question says Continue gives an older farm.
    if (about != kList && unsaved.behind(about, UnsavedPlay::game)) unsaved.mark_run_ended_unsaved(about);
  }
}

void GameSession::Impl::report_failed_settings() {
  const std::string folder = platform::registry::take_unwritten_folder();
  if (folder.empty()) return;
  notices.add("settings_failed", profile_text("settings_failed", L"%folder%", folder));
}

std::string GameSession::Impl::folder_not_written_(const std::string& file, const std::string& folder) {
  // A file kept as a link was written where the link leads: that folder is the one to mend.
  const std::string linked = platform::fs::link_folder(file);
  return linked.empty() ? folder : linked;
}

void GameSession::set_user(std::shared_ptr<User> user) {
  Impl& impl = *impl_;
  UnsavedPlay& unsaved = impl.unsaved;
  // A game that cannot be saved stays with its farmer, to be saved again (the menu asks before it
  // lets such a game go).
  if (impl.current_game_behind() && impl.game_file && impl.game_file->has_game())
    unsaved.keep(impl.user->folder(), std::move(impl.game_file));
  impl.user = std::move(user);
  impl.game_file.reset();
  if (!impl.user) return;
  const std::string folder = impl.user->folder();
  // The users list only hands out folder numbers; any other name could lead outside the profiles.
  if (!is_user_folder_name(folder)) {
    impl.user.reset();
    throw std::invalid_argument("not a user folder: \"" + folder + "\"");
  }
  // A farmer with play behind is the same farmer whichever object the list made: their newest
  // record, and the game kept for them, which is the one they go on with.
  if (const UnsavedPlay::Farmer* farmer = unsaved.farmer(folder)) {
    impl.user = farmer->user;
    if (farmer->kept) {
      impl.game_file = unsaved.take_kept(folder);
      return;
    }
  }
  const std::string old_path = legacy_profiles_folder() + "/" + folder + "/adventure.game";
  const std::string new_path = profiles_folder() + "/" + folder + "/adventure.game";
  if (!quern::guest_run() && !quern::file_exists(new_path) && quern::file_exists(old_path)) {
    quern::create_file_directories(new_path);
    quern::copy_file(old_path.c_str(), new_path.c_str(), true);
  }
  impl.game_file = std::make_unique<GameFile>(profiles_folder() + "/" + folder);
  const UsersList::DamagedFile record = impl.users.take_damaged_record();
  if (!record.path.empty()) {
    impl.notices.add_every_time("user_damaged", record.copy.empty()
                                                    ? profile_text("user_damaged_left", L"%file%", record.path)
                                                    : profile_text("user_damaged", L"%file%", record.copy));
  }
}

void GameSession::save() {
  // A guest run (a screen saver beside the game) leaves the player's files to the player's run.
  if (!impl_->user || quern::guest_run()) return;
  impl_->save_for(impl_->user, impl_->game_file.get(), Impl::Saving::usual);
}

void GameSession::end_game() {
  save();
  // A game that could not be saved stays in memory until it is saved (the box's Try again, Play,
  // the run's end) or the player lets it go when asked.
  if (impl_->game_file && !impl_->current_game_behind()) impl_->game_file->close();
}

const UnsavedPlay& GameSession::unsaved() const { return impl_->unsaved; }

void GameSession::ask_before_dropping(const std::function<void()>& go_on) { impl_->ask_before_dropping(go_on); }

void GameSession::remove_user(const std::string& name) {
  Impl& impl = *impl_;
  const std::string folder = impl.users.folder_of(name);
  const UsersList::Removal removal = impl.users.remove_user(name);
  PlaceholderMap values;
  values.set(L"%name%", shown_name(name));
  values.set(L"%folder%", shown_path(removal.folder));
  if (!removal.removed) {
    // Nothing of theirs went: their play, kept or behind, stays theirs.
    const char* key = removal.in_the_way ? "user_not_removed_in_the_way" : "user_not_removed";
    impl.notices.add_every_time(key, profile_text(key, values));
    impl.take_failed_writes(true, Impl::Saving::usual);
    return;
  }
  // The removed farmer's files go whole: nothing of theirs is to be written again, and no mark of
  // theirs waits for a farmer given the folder later.
  if (!folder.empty()) {
    impl.unsaved.let_go(folder);
    impl.unsaved.forget_run_ended_unsaved(folder);
    // Their box would offer a Try again that has no farmer left to write.
    impl.notices.withdraw(kSaveFailed, folder);
    // A removal the list alone could have kept is what the list's box tells, until it is written.
    if (impl.list_removal.name.empty() || impl.list_removal.kept) impl.list_removal = {name, removal.kept};
  }
  if (!removal.folder.empty()) {
    quern::log_warning << "The folder " << removal.folder << " of a removed farmer could not be deleted" << std::endl;
    impl.notices.add_every_time("user_folder_left", profile_text("user_folder_left", values));
  }
  impl.take_failed_writes(true, Impl::Saving::usual);
}

void GameSession::created_user(const std::shared_ptr<User>& user) {
  Impl& impl = *impl_;
  // A farmer made is what a list that cannot be written now loses, unless a removal would be lost.
  if (impl.list_removal.kept) impl.list_removal = Impl::ListRemoval();
  // The list was written as the farmer was made.
  if (!impl.take_failed_writes(true, Impl::Saving::usual).empty() && user) {
    impl.unsaved.note(user, UnsavedPlay::record);
    impl.tell_failed_save(
        profile_text("new_user_failed", L"%folder%", profiles_folder() + "/" + user->folder()),
        user->folder(), 0);
  }
}

void GameSession::show_notices() {
  impl_->act_on_answers();
  impl_->notices.show_next();
}

PlayerNotices& GameSession::notices() { return impl_->notices; }

}  // namespace quern::fern_hollow
