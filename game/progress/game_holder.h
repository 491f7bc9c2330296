#pragma once
// The savable handle through which stored items reach the running game: the game keeps one, the
// storage items share it, and a saved game gives all of them the same holder back.
#include "q/io/object.h"

namespace quern::fern_hollow {

class Game;

class GameHolder : public quern::io::Object {
 public:
  GameHolder() = default;
  explicit GameHolder(Game* game) : game_(game) {}

  // Only a version word: the game pointer is set again by the load.
  void write(quern::io::OStream& stream) const override;
  void read(quern::io::IStream& stream) override;

  Game* game() const { return game_; }
  void set_game(Game* game) { game_ = game; }

 private:
  Game* game_ = nullptr;
};

}  // namespace quern::fern_hollow
