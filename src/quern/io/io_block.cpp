/*
 * Writes a block's highest supported version as a 4-byte integer and reads it back, throwing when
 * the stored number is higher.
 */
#include "q/io/io_block.h"

#include <cstdint>

#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "q/type_name.h"

namespace quern {
namespace io {

QUERN_REGISTER_TYPE_NAME(IOVersionException, "class quern::io::IOVersionException");

IOVersionException::IOVersionException(const std::string& message) : Exception(message) {}

int IoBlock::read_version(IStream& in) const {
  int32_t version = 0;
  in.read_int32(&version);
  // Only newer versions are refused: with highest_ at 3, a stored 4 throws, while a 2 is returned
  // for the caller to handle.
  if (version > highest_) {
    throw IOVersionException("Attempt to load a newer version (" + std::to_string(version) + ") of io-block " +
                             name_ + ". The maximum supported loadable version: " + std::to_string(highest_));
  }
  return version;
}

void IoBlock::write_version(OStream& out) const {
  const int32_t version = highest_;
  out.write_int32(&version);
}

}  // namespace io
}  // namespace quern
