/*
 * Reads the basic parts of an object stream: the header, single values, raw bytes and counted
 * texts. read_header() chooses between the current format and the legacy one, for which the stream
 * owns a registry of its own. Values go through read_value_(), which reads nothing from a stream
 * that is not good, and on to read_bytes(), which takes a short read as failure. Text lengths come
 * from the stream itself, so storage grows only as the bytes arrive.
 */
#include "q/io/istream.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "q/exception.h"
#include "q/io/registry.h"
#include "q/io/stream_magic.h"

namespace quern {
namespace io {

namespace {

// Texts longer than this arrive in pieces that grow with what has arrived.
const size_t kFirstPiece = 64 * 1024;
// The most a stored count may reserve before its elements are read.
const size_t kReserveBytes = 1024 * 1024;

}  // namespace

IStream::IStream() = default;

IStream::IStream(std::streambuf* buffer, Registry* registry) { attach_(buffer, nullptr, registry); }

IStream::~IStream() { drop_legacy_registry_(); }

void IStream::open(StreamBufEx* buffer, Registry* registry) { attach_(buffer, buffer, registry); }

void IStream::close() { close_(); }

void IStream::drop_legacy_registry_() {
  if (!legacy_registry_) return;
  // The stream must not keep pointing at the registry about to be deleted; one set by somebody
  // else in the meantime is left alone.
  if (registry() == legacy_registry_) set_registry(nullptr);
  delete legacy_registry_;
  legacy_registry_ = nullptr;
}

void IStream::read_header() {
  // The place to return to when the magic is missing; -1 stands for a stream without a buffer,
  // already failed or unable to tell its position.
  const int64_t start = (!buffer() || (state() & fail)) ? -1 : tell_(std::ios_base::in);
  if (start == -1) set_flags(flags() & ~object_lengths);
  drop_legacy_registry_();
  set_registry(nullptr);

  // The probe throws only for a stream that is bad; the caller's mask comes back either way.
  const int saved_state = state();
  const int saved_mask = exceptions();
  char head[4] = {0, 0, 0, 0};
  bool probe_read = false;
  try {
    set_exceptions(bad);
    if (!buffer()) add_state(bad);
    read_value_(head, 4);
    probe_read = !(state() & fail);
  } catch (...) {
    set_exceptions_quietly_(saved_mask);
    throw;
  }
  // Undoes what the probe raised, so that a stream shorter than 4 bytes does not trip the caller's
  // mask before the legacy format is tried.
  set_state_quietly_(saved_state | (buffer() ? 0 : bad));
  set_exceptions(saved_mask);

  if (probe_read && std::memcmp(head, kStreamMagic, 4) == 0) {
    char rest[kStreamMagicSize - 4];
    if (read_some_(rest, sizeof rest) == sizeof rest &&
        std::memcmp(rest, kStreamMagic + 4, sizeof rest) == 0) {
      uint32_t word = 0;
      if (read_value_(&word, 4)) {
        // The caller's other flags stay and the stored word's bits are added, except bit 0.
        // object_lengths is cleared first, so the caller's own setting of it never survives.
        set_flags((flags() & ~object_lengths) | static_cast<int>(word & ~1u));
        return;
      }
    }
  }

  // Reached for a wrong magic and for a header cut short alike. The legacy format has no header to
  // skip, so reading starts again where the probe began.
  clear();
  legacy_registry_ = new Registry1;
  set_registry(legacy_registry_);
  set_flags(flags() & ~object_lengths);
  if (!seek_to_(start, std::ios_base::in)) {
    TextualErrorInfo cause("Failed to open legacy stream.");
    add_state(bad | fail, &cause);
  }
}

bool IStream::read_bytes(void* data, unsigned n) {
  // Unlike read_some_(), a shortfall of even one byte is a failure: 9 bytes out of 10 set eof and
  // fail, though the 9 stay in data.
  if (read_some_quietly_(data, n) == n) return true;
  add_state(eof | fail);
  return false;
}

unsigned IStream::read_some_quietly_(void* data, unsigned n) {
  if (n == 0) return 0;
  if (!buffer()) return 0;
  try {
    const std::streamsize got = buffer()->sgetn(static_cast<char*>(data), static_cast<std::streamsize>(n));
    return got > 0 ? static_cast<unsigned>(got) : 0;
  } catch (...) {
    // After a throw nobody knows how far the buffer got, so the stream is marked before the
    // exception goes on.
    mark_broken_();
    throw;
  }
}

unsigned IStream::read_some_(void* data, unsigned n) {
  const unsigned got = read_some_quietly_(data, n);
  // Getting nothing is a failure, getting less than asked is only the end of the data: 0 of 8
  // bytes set eof and fail, 3 of 8 set eof alone.
  if (got == 0 && n > 0)
    add_state(eof | fail);
  else if (got < n)
    add_state(eof);
  return got;
}

bool IStream::read_value_(void* value, unsigned n) {
  // The value is left untouched here, so callers give it a start value or check the state before
  // using it.
  if (!good()) {
    add_state(fail);
    return false;
  }
  if (!buffer()) {
    add_state(bad | fail);
    return false;
  }
  return read_bytes(value, n);
}

void IStream::read_string(std::string& text) {
  text.clear();
  uint32_t length = 0;
  read_value_(&length, 4);
  // The marker means an empty text with no bytes after it. A stored length of 0 ends the same way,
  // by never entering the loop.
  if ((state() & fail) || length == kEmptyMarker) return;
  size_t done = 0;
  while (done < length) {
    // Pieces start at 64 KiB and then at most double the text: a length of 200 KiB arrives as 64,
    // 64 and 72. A corrupt length therefore cannot claim gigabytes before the data runs out.
    const size_t piece = std::min<size_t>(length - done, std::max(kFirstPiece, done));
    text.resize(done + piece);
    const unsigned got = read_some_quietly_(&text[done], static_cast<unsigned>(piece));
    done += got;
    if (got < piece) {
      text.resize(done);
      add_state(eof | fail);
      return;
    }
  }
}

void IStream::read_wstring(std::wstring& text) {
  text.clear();
  uint32_t length = 0;
  read_value_(&length, 4);
  if ((state() & fail) || length == kEmptyMarker) return;
  std::vector<uint16_t> units;
  size_t done = 0;
  while (done < length) {
    const size_t piece = std::min<size_t>(length - done, std::max(kFirstPiece, done));
    units.resize(piece);
    const unsigned bytes = static_cast<unsigned>(piece * 2);
    const unsigned got = read_some_quietly_(units.data(), bytes);
    // An odd byte at a cut-off end is dropped: 5 bytes give 2 units.
    text.append(units.begin(), units.begin() + got / 2);
    done += got / 2;
    if (got < bytes) {
      add_state(eof | fail);
      return;
    }
  }
}

size_t IStream::reservable(uint32_t count, size_t element_size) {
  // For 8-byte elements the bound is 131072, so a count of 1000000 reserves 131072 and a count of
  // 10 reserves 10. The inner max avoids dividing by zero; the outer one still allows one element
  // when it is larger than the whole limit.
  const size_t bound = std::max<size_t>(1, kReserveBytes / std::max<size_t>(1, element_size));
  return std::min<size_t>(count, bound);
}

}  // namespace io
}  // namespace quern
