#include "game/progress/game_file.h"

#include <exception>
#include <string>

#include "game/progress/game.h"
#include "game/progress/profile_files.h"
#include "q/file.h"
#include "q/guest_run.h"
#include "q/io/file_stream.h"
#include "win32/debug.h"
#include "win32/files.h"

namespace quern::fern_hollow {

GameFile::GameFile(std::string folder) : folder_(std::move(folder)) {}

GameFile::~GameFile() = default;

bool GameFile::exists(const std::string& mode) const { return quern::file_exists(path(mode)); }

void GameFile::new_game(const std::string& mode) {
  name_ = mode;
  std::unique_ptr<Game> fresh = std::make_unique<Game>(mode);
  game_ = std::move(fresh);
}

bool GameFile::load(const std::string& mode) {
  name_ = mode;
  damaged_ = false;
  std::unique_ptr<Game> fresh = std::make_unique<Game>();
  game_ = std::move(fresh);
  const std::string file = path(mode);
  std::string failure;
  try {
    io::IFStream in(file.c_str(), kProfileReadMode, kProfileExceptions);
    if (in.good()) {
      game_->load(in);
      in.close();
    }
  } catch (const std::exception& error) {
    failure = error.what();
  } catch (...) {
    failure = "unknown error";
  }
  damaged_ = !failure.empty() && quern::file_exists(file);
  damaged_aside_.clear();
  if (!failure.empty()) {
    // The player's only copy of a damaged game is set aside, never deleted: under the first free
    // damaged name; where none can be had (every name taken, a read-only folder) it stays as it
    // is and the new game is not saved over it. The next play starts a new game.
    if (damaged_) damaged_aside_ = set_aside_(file);
    if (!damaged_aside_.empty()) {
      OutputDebugStringA(("\nUnreadable saved game (" + failure + ") kept as " + damaged_aside_ + "\n").c_str());
    } else {
      OutputDebugStringA(("\nUnreadable saved game (" + failure + ") left as it is: " + file + "\n").c_str());
      if (damaged_) unkept_.add(file);
    }
    close();
  }
  return has_game();
}

std::string GameFile::set_aside_(const std::string& file) {
  // A guest run moves none of the player's files: the damaged game stays where it is.
  if (quern::guest_run()) return std::string();
  // Never over anything: an older damaged game keeps its name and the move takes the next.
  for (int n = 1; n <= kDamagedNames; ++n) {
    const std::string aside = damaged_name(file, n);
    if (MoveFileExA(file.c_str(), aside.c_str(), 0)) return aside;
    if (!quern::file_exists(file)) return std::string();
  }
  return std::string();
}

bool GameFile::save() {
  unflushed_ = false;
  if (!game_) return true;
  if (save_held_back()) {
    OutputDebugStringA(("\nThe game is not saved over the unreadable " + path(name_) + "\n").c_str());
    return false;
  }
  const Game& game = *game_;
  if (write_profile_file(path(name_), [&game](io::OStream& out) { game.save(out); }, &unflushed_)) return true;
  OutputDebugStringA(("\nThe game could not be saved to " + path(name_) + "\n").c_str());
  return false;
}

void GameFile::close() {
  name_.clear();
  game_.reset();
}

void GameFile::discard() {
  quern::delete_file(path(name_).c_str());
  close();
}

}  // namespace quern::fern_hollow
