/*
 * Writes object and block records: a header made by the registry, then the body. The registry
 * decides whether a body follows; for a null, an identity already written or a failed stream it
 * says no and the record ends there. With object_lengths set, an object's body is preceded by its
 * length in bytes, which is filled in once the body is out. Objects are also traced as nested tags
 * in a dump log.
 */
#include <cstdint>
#include <string>

#include "q/io/object.h"
#include "q/io/ostream.h"
#include "q/io/registry.h"
#include "q/log.h"

namespace quern {
namespace io {

namespace {

std::string escaped_tag(const char* name) {
  std::string text;
  // A null name gives an empty tag. Angle brackets, as in the names of template classes, would
  // otherwise read as tags in the dump.
  for (const char* c = name ? name : ""; *c; ++c) {
    if (*c == '<')
      text += "&lt;";
    else if (*c == '>')
      text += "&gt;";
    else
      text += *c;
  }
  return text;
}

}  // namespace

void OStream::write_object(const Object* object, const char* factory_name, bool unique) {
  if (!ensure_registry().write_object_header(*this, object, factory_name, unique)) {
    object_dump_log().record() << "<reference/>" << std::endl;
    return;
  }
  object_dump_log().record() << "<object tag=\"" << escaped_tag(factory_name) << "\">" << std::endl;
  try {
    if (flags() & object_lengths)
      write_body_with_length_(object);
    else
      object->write(*this);
  } catch (...) {
    // The registry already counts this object as written, so a later reference would point at a
    // body that was cut short.
    mark_broken_();
    throw;
  }
  object_dump_log().record() << "</object>" << std::endl;
}

void OStream::write_body_with_length_(const Object* object) {
  const int64_t start = tell_(std::ios_base::out);
  // Holds the place of the length. It stays when the length cannot be filled in, and a reader that
  // has to skip the object then reports a failure.
  const uint32_t unknown = 0xFFFFFFFFu;
  if (!write_value_(&unknown, 4)) return;
  object->write(*this);
  const int64_t end = tell_(std::ios_base::out);
  // A length that cannot be told or does not fit the word stays unknown, like a failed patch.
  if (start < 0 || end < start + 4 || end - start - 4 >= 0xFFFFFFFFll ||
      !seek_to_(start, std::ios_base::out)) {
    add_state(skipped);
    return;
  }
  // The length word does not count itself: a start of 100 and an end of 150 store 46.
  const uint32_t length = static_cast<uint32_t>(end - start - 4);
  // The position has to go back to the end, or the next record would overwrite this body.
  if (write_value_(&length, 4) && !seek_to_(end, std::ios_base::out)) add_state(fail);
}

void OStream::write_block(const void* data, unsigned size, const char* type_name, bool unique) {
  // The address is the identity: writing the same data again without unique leaves only a
  // reference, even if its bytes have changed since.
  if (!ensure_registry().write_object_header(*this, data, type_name, unique)) return;
  const uint32_t n = size;
  write_value_(&n, 4);
  if (good()) write_bytes(data, size);
}

}  // namespace io
}  // namespace quern
