#pragma once
// One user's saved games: the folder of the user and the game of one mode, kept in the file
// "<folder>/<mode>.game". Owns the running game.
#include <memory>
#include <string>

#include "game/progress/profile_files.h"

namespace quern::fern_hollow {

class Game;

// A mode's saved game: "<folder>/<mode>.game".
constexpr const char* kGameFileExtension = ".game";

class GameFile {
 public:
  explicit GameFile(std::string folder);
  ~GameFile();
  GameFile(const GameFile&) = delete;
  GameFile& operator=(const GameFile&) = delete;

  const std::string& folder() const { return folder_; }
  // The mode of the game held; empty when none.
  const std::string& name() const { return name_; }
  std::string path(const std::string& mode) const { return folder_ + "/" + mode + kGameFileExtension; }

  bool exists(const std::string& mode) const;
  // The old game goes once the new one is built.
  void new_game(const std::string& mode);
  // A file that cannot be read is moved to the first free damaged name ("<file>.damaged", then
  // ".damaged.2" ... ; anything in the way, an older copy too, stays) and no game is held; where
  // it cannot be moved it stays as it is, never deleted, and no save of this file object writes
  // over it while it lies there. True when a game was read.
  bool load(const std::string& mode);
  // The last load found a file it could not read (rather than no file).
  bool load_damaged() const { return damaged_; }
  // Where the last load set the damaged file aside; empty when it stayed where it was.
  const std::string& damaged_aside() const { return damaged_aside_; }
  // A failed write leaves the previous file and the running game as they were; false then. A
  // damaged file that could not be set aside is not written over: false too.
  bool save();
  // The last save put the new file in place, but its folder could not be flushed: a power cut may
  // still bring the earlier save back.
  bool save_unflushed() const { return unflushed_; }
  // The next save would write over a damaged file that could not be set aside.
  bool save_held_back() { return !name_.empty() && unkept_.holds_back(path(name_)); }
  void close();
  // Deletes the file, then closes.
  void discard();

  bool has_game() const { return static_cast<bool>(game_); }
  Game* game() const { return game_.get(); }

 private:
  std::string folder_;
  std::unique_ptr<Game> game_;
  std::string name_;
  std::string set_aside_(const std::string& file);

  bool damaged_ = false;
  bool unflushed_ = false;
  std::string damaged_aside_;
  UnkeptFiles unkept_;
};

}  // namespace quern::fern_hollow
