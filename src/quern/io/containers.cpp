/*
 * Writes and reads container element counts as 32-bit words in an object stream.
 */
#include "q/io/containers.h"

#include "q/log.h"

namespace quern {
namespace io {
namespace detail {

bool write_count(OStream& out, uint64_t count) {
  if (count > kLargestCount) {
    // A stream that had already failed gets no second message.
    if (out.good()) {
      io_log_error().record() << "Container of " << count << " elements too large for an object stream."
                              << std::endl;
      out.add_state(Stream::fail);
    }
    return false;
  }
  const uint32_t word = static_cast<uint32_t>(count);
  out.write_int32(&word);
  return !failed(out);
}

uint32_t read_count(IStream& in, bool sequence) {
  uint32_t count = 0;
  in.read_int32(&count);
  if (failed(in)) return 0;
  // In a sequence this marker may precede the count, which is then the next word.
  if (sequence && count == kExtraCountMarker) {
    count = 0;
    in.read_int32(&count);
    if (failed(in)) return 0;
  }
  return count;
}

}  // namespace detail
}  // namespace io
}  // namespace quern
