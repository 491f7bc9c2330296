#pragma once
// The per-stream table that keeps objects held by boost::shared_ptr shared across a stream.
// A stream makes it on first use and deletes it when it is closed or destroyed; the entries
// and their operations come with the shared pointers' stream support.
#include <memory>

namespace quern {
namespace io {
namespace stream {

class BoostRegistry {
 public:
  BoostRegistry();
  BoostRegistry(const BoostRegistry&) = delete;
  BoostRegistry& operator=(const BoostRegistry&) = delete;
  virtual ~BoostRegistry();

 private:
  struct Entries;
  std::unique_ptr<Entries> entries_;
};

}  // namespace stream
}  // namespace io
}  // namespace quern
