/*
 * Saves and restores the finished flag behind a version number; derived controllers call these
 * after their own version, so both methods must keep one field order.
 */
#include "game/farm/controller.h"

#include <cstdint>

#include "q/io/istream.h"
#include "q/io/ostream.h"

namespace quern::fern_hollow {

void Controller::write(io::OStream& stream) const {
  const int32_t version = 0;
  stream.write_int32(&version);
  stream.write_int8(&finished_);
}

void Controller::read(io::IStream& stream) {
  int32_t version = 0;
  stream.read_int32(&version);
  stream.read_int8(&finished_);
}

}  // namespace quern::fern_hollow
