#include "game/progress/unsaved_play.h"

#include "game/progress/game_file.h"
#include "game/progress/user.h"
#include "game/screens/app.h"
#include "win32/registry.h"

namespace quern::fern_hollow {

UnsavedPlay::UnsavedPlay() = default;
UnsavedPlay::~UnsavedPlay() = default;

void UnsavedPlay::note(const std::shared_ptr<User>& user, unsigned behind, bool tried_again) {
  if (user_ != user) {
    // A list alone behind is anybody's: the next save writes it again.
    if (any() && user_) return;
    kept_.reset();
    user_ = user;
  }
  tries_ = behind != 0 && tried_again ? tries_ + 1 : 0;
  behind_ = behind;
}

void UnsavedPlay::keep(std::unique_ptr<GameFile> file) { kept_ = std::move(file); }

GameFile* UnsavedPlay::kept_for(const User* user, const std::string& mode) const {
  return belongs_to(user) && kept_ && kept_->has_game() && kept_->name() == mode ? kept_.get() : nullptr;
}

std::unique_ptr<GameFile> UnsavedPlay::take_kept() { return std::move(kept_); }

void UnsavedPlay::clear() {
  user_.reset();
  behind_ = 0;
  tries_ = 0;
  kept_.reset();
}

namespace {

std::string unsaved_games_key() {
  return std::string("SOFTWARE\\") + kCompanyName + "\\" + kProductName + "\\UnsavedGames";
}

}  // namespace

void UnsavedPlay::mark_run_ended_unsaved(const std::string& folder) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, unsaved_games_key().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  const DWORD one = 1;
  RegSetValueExA(key, folder.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  RegCloseKey(key);
}

bool UnsavedPlay::run_ended_unsaved(const std::string& folder) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, unsaved_games_key().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, value = 0, size = sizeof value;
  const bool found = RegQueryValueExA(key, folder.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                         ERROR_SUCCESS &&
                     type == REG_DWORD && value == 1;
  RegCloseKey(key);
  return found;
}

void UnsavedPlay::forget_run_ended_unsaved(const std::string& folder) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, unsaved_games_key().c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  RegDeleteValueA(key, folder.c_str());
  RegCloseKey(key);
}

}  // namespace quern::fern_hollow
