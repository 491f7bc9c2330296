#pragma once
// Feeds a file through a hash in chunks of the system page size.
#include "q/crypt/hash.h"

namespace quern {
namespace crypt {

// Hashes the whole file (length 0) or at most its first `length` bytes, then finishes the
// hash. True when every read succeeded and the file closed cleanly; on false the digest covers
// only what was read. A file that cannot be opened throws quern::Exception.
bool calculate_hash(const char* path, Hash& hash, unsigned length = 0);

}  // namespace crypt
}  // namespace quern
