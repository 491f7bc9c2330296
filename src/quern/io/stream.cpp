/*
 * Keeps what streams have in common: the state bits, the mask of bits that throw, the registry
 * pointer and the position in the buffer. State changes go through add_state or clear, which
 * compare the result with the mask and raise a Failure built by throw_failure_. The registry is
 * either lent by the caller or made on first need, and owns_registry_ decides whether it is
 * deleted here.
 */
#include "q/io/stream.h"

#include <sstream>
#include <string>
#include <typeinfo>

#include "q/exception.h"
#include "q/io/boost_registry.h"
#include "q/io/failure.h"
#include "q/io/registry.h"
#include "q/type_name.h"

namespace quern {
namespace io {

// Memory streams run over this buffer; failures name it as the system always did.
QUERN_REGISTER_TYPE_NAME(std::stringbuf,
                         "class std::basic_stringbuf<char,struct std::char_traits<char>,class std::allocator<char> >");

Stream::Stream() = default;

Stream::~Stream() {
  drop_boost_registry_();
  if (owns_registry_) delete registry_;
}

void Stream::add_state(int bits, const ErrorInfo* cause) {
  // Without a buffer the bad bit is set again on each change, so clear(0) cannot make a detached
  // stream look usable.
  state_ |= bits | (buffer_ ? 0 : bad);
  // The whole state is tested, not just the new bits, so a masked bit set earlier throws here too.
  if (state_ & exceptions_) throw_failure_(cause);
}

void Stream::clear(int state) {
  state_ = state | (buffer_ ? 0 : bad);
  if (state_ & exceptions_) throw_failure_();
}

void Stream::set_exceptions(int mask) {
  exceptions_ = mask;
  // Setting a mask throws at once when the stream is already in one of the masked states.
  if (state_ & exceptions_) throw_failure_();
}

Registry& Stream::ensure_registry() {
  if (!registry_) {
    registry_ = new Registry2;
    owns_registry_ = true;
  }
  return *registry_;
}

// The registry passed in stays the caller's to delete. It must not be the one the stream owns,
// which is deleted before the new pointer is stored.
void Stream::set_registry(Registry* registry) {
  drop_boost_registry_();
  if (owns_registry_) delete registry_;
  registry_ = registry;
  owns_registry_ = false;
}

stream::BoostRegistry* Stream::boost_registry() {
  if (!boost_registry_) boost_registry_ = new stream::BoostRegistry;
  return boost_registry_;
}

void Stream::drop_boost_registry_() {
  delete boost_registry_;
  boost_registry_ = nullptr;
}

void Stream::attach_(std::streambuf* buffer, StreamBufEx* named, Registry* registry) {
  drop_boost_registry_();
  // An owned registry would be lost with the pointer.
  if (owns_registry_) delete registry_;
  buffer_ = buffer;
  named_buffer_ = named;
  // Assigned directly and not through clear, so attaching a null buffer leaves the stream bad
  // without throwing.
  state_ = buffer ? 0 : bad;
  exceptions_ = 0;
  flags_ = object_lengths;
  owns_registry_ = false;
  registry_ = registry;
}

void Stream::close_() {
  drop_boost_registry_();
  // The registry object stays in place, whoever owns it; only its contents go.
  if (registry_) registry_->clear();
}

void Stream::throw_failure_(const ErrorInfo* cause) {
  TextualErrorInfo io_error("i/o error");
  const ErrorInfo* inner = cause ? cause : &io_error;
  std::string stream_name;
  // A cause with its own detail is wrapped without a stream name. Otherwise the name comes from
  // the named buffer, then from the buffer's type, then from name_.
  const bool names_itself = inner->detail && *inner->detail;
  if (!names_itself) {
    if (named_buffer_) {
      const char* n = named_buffer_->name();
      stream_name = n ? n : "";
    } else if (buffer_) {
      stream_name = type_name(typeid(*buffer_));
    } else {
      stream_name = name_;
    }
  }
  ErrorInfo outer(names_itself ? nullptr : stream_name.c_str(), const_cast<ErrorInfo*>(inner));
  QUERN_THROW(Failure(&outer));
}

int64_t Stream::tell_(std::ios_base::openmode side) {
  if (!buffer_) return -1;
  try {
    // Moving by 0 from the current place changes nothing and returns the position.
    return static_cast<int64_t>(buffer_->pubseekoff(0, std::ios_base::cur, side));
  } catch (...) {
    mark_broken_();
    throw;
  }
}

// Absolute moves go through seekoff too: some buffers answer only that one.
bool Stream::seek_to_(int64_t position, std::ios_base::openmode side) {
  if (!buffer_ || position < 0) return false;
  try {
    // The buffer must land exactly on the target; its failure value, -1, cannot match because
    // negative positions were refused above.
    return static_cast<int64_t>(buffer_->pubseekoff(position, std::ios_base::beg, side)) == position;
  } catch (...) {
    mark_broken_();
    throw;
  }
}

bool Stream::seek_by_(int64_t offset, std::ios_base::openmode side) {
  if (!buffer_) return false;
  try {
    // No target is known for a relative move, so just the -1 that reports failure is tested.
    return static_cast<int64_t>(buffer_->pubseekoff(offset, std::ios_base::cur, side)) != -1;
  } catch (...) {
    mark_broken_();
    throw;
  }
}

}  // namespace io
}  // namespace quern
