/*
 * Stores the holder as a single int32, leaving its game pointer out.
 */
#include "game/progress/game_holder.h"

#include <cstdint>

#include "q/io/istream.h"
#include "q/io/ostream.h"

namespace quern::fern_hollow {

void GameHolder::write(quern::io::OStream& stream) const {
  const int32_t version = 0;
  stream.write_int32(&version);
}

void GameHolder::read(quern::io::IStream& stream) {
  int32_t version = 0;
  // Moves the stream past the word; any value is accepted.
  stream.read_int32(&version);
}

}  // namespace quern::fern_hollow
