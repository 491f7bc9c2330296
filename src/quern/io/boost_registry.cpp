#include "q/io/boost_registry.h"

namespace quern {
namespace io {
namespace stream {

struct BoostRegistry::Entries {};

BoostRegistry::BoostRegistry() : entries_(new Entries) {}

BoostRegistry::~BoostRegistry() = default;

}  // namespace stream
}  // namespace io
}  // namespace quern
