#pragma once
// Versioned io-blocks: a stretch of an object stream that begins with the writer's version
// of the block as a 4-byte int. Readers load every version up to the highest they know
// (older versions miss later fields, which keep their defaults) and refuse newer ones.
#include <string>

#include "q/exception.h"

namespace quern {
namespace io {

class IStream;
class OStream;

class IOVersionException : public Exception {
 public:
  explicit IOVersionException(const std::string& message);
};

// One block: its name (for messages only) and the highest version this program reads and
// writes.
class IoBlock {
 public:
  constexpr IoBlock(const char* name, int highest) : name_(name), highest_(highest) {}

  // The stored version (0 when it could not be read). A newer one throws
  // IOVersionException, without a report.
  int read_version(IStream& in) const;
  // The highest version, written before the block's fields.
  void write_version(OStream& out) const;

  const char* name() const { return name_; }
  int highest() const { return highest_; }

 private:
  const char* name_;
  int highest_;
};

}  // namespace io
}  // namespace quern
