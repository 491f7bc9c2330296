/*
 * Reads an object only to get past it, and moves the read position back by a number of bytes.
 */
#include "q/exception.h"
#include "q/io/istream.h"
#include "q/io/object.h"
#include "q/io/registry.h"

namespace quern {
namespace io {

void IStream::read_and_drop_object() {
  Object* object = read_object();
  // A back reference yields an object that was made by an earlier read, so only one made by this
  // call may be deleted.
  if (!object || !last_made_()) return;
  // Later references to the key now read as null instead of pointing at the deleted object.
  ensure_registry().register_object(nullptr, last_key_(), RecordKind::object(nullptr));
  last_made_value_ = false;
  delete object;
}

bool IStream::step_back(unsigned n) {
  if (!buffer() || (state() & bad)) return false;
  if (seek_by_(-static_cast<int64_t>(n), std::ios_base::in)) return true;
  TextualErrorInfo cause("Seek failed while stepping back.");
  add_state(fail, &cause);
  return false;
}

}  // namespace io
}  // namespace quern
