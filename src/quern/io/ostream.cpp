/*
 * Writes the basic parts of an object stream: the header, longs stored in 4 bytes, raw bytes and
 * texts behind their length. Values go through write_value_(), which writes nothing once the
 * stream is not good, and on to write_bytes(), which turns a short write into eof and fail. A long
 * or text the format cannot hold is logged and fails the stream before any of its bytes go out.
 */
#include "q/io/ostream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "q/io/stream_magic.h"
#include "q/log.h"
#include "platform/text.h"

namespace quern {
namespace io {

OStream::OStream() = default;

OStream::OStream(std::streambuf* buffer, Registry* registry) { attach_(buffer, nullptr, registry); }

OStream::~OStream() = default;

void OStream::open(StreamBufEx* buffer, Registry* registry) { attach_(buffer, buffer, registry); }

void OStream::close() { close_(); }

void OStream::write_header() {
  // Object lengths are filled in later by seeking back, so an output that cannot tell its position
  // goes without them. The flag has to be cleared before the word is written below, as the reader
  // takes it from there.
  if (!buffer() || (state() & fail) || tell_(std::ios_base::out) == -1)
    set_flags(flags() & ~object_lengths);
  if (good()) {
    if (!buffer()) {
      add_state(bad | fail);
    } else {
      std::streamsize put = 0;
      try {
        put = buffer()->sputn(kStreamMagic, kStreamMagicSize);
      } catch (...) {
        mark_broken_();
        throw;
      }
      // A short magic leaves the stream not good, so the flag word after it is not written either.
      if (put < static_cast<std::streamsize>(kStreamMagicSize)) add_state(eof | fail);
    }
  }
  const uint32_t word = static_cast<uint32_t>(flags());
  write_value_(&word, 4);
}

bool OStream::write_bytes(const void* data, unsigned n) {
  // Tested before the buffer, so an empty write succeeds even on a stream without one.
  if (n == 0) return true;
  if (!buffer()) {
    add_state(eof | fail);
    return false;
  }
  std::streamsize put = 0;
  try {
    put = buffer()->sputn(static_cast<const char*>(data), static_cast<std::streamsize>(n));
  } catch (...) {
    mark_broken_();
    throw;
  }
  if (put < static_cast<std::streamsize>(n)) {
    add_state(eof | fail);
    return false;
  }
  return true;
}

bool OStream::write_value_(const void* value, unsigned n) {
  // No fail is added here, unlike in IStream::read_value_(); the caller learns of it from the
  // result and the state already set.
  if (!good()) return false;
  if (!buffer()) {
    add_state(bad | fail);
    return false;
  }
  return write_bytes(value, n);
}

void OStream::write_long_(long value) {
  // Where long has 8 bytes, 2147483647 is stored and 2147483648 fails.
  if (value < INT32_MIN || value > INT32_MAX) {
    fail_long_too_wide_(std::to_string(value).c_str());
    return;
  }
  const int32_t stored = static_cast<int32_t>(value);
  write_value_(&stored, 4);
}

void OStream::write_long_(unsigned long value) {
  if (value > UINT32_MAX) {
    fail_long_too_wide_(std::to_string(value).c_str());
    return;
  }
  const uint32_t stored = static_cast<uint32_t>(value);
  write_value_(&stored, 4);
}

// A stored long is 4 bytes: cutting the value would write a different number.
void OStream::fail_long_too_wide_(const char* value_text) {
  // A stream that is no longer good would not take the value anyway, so the log is not filled with
  // follow-up errors.
  if (!good()) return;
  io_log_error().record() << "Value " << value_text << " does not fit the 4 bytes of a stored long."
                          << std::endl;
  add_state(fail);
}

// A length the format cannot carry: 0xFFFFFFFF would read back as an empty text.
void OStream::fail_too_long_() {
  if (!good()) return;
  io_log_error().record() << "String too long for an object stream." << std::endl;
  add_state(fail);
}

void OStream::write_string(const char* text, unsigned length) {
  // Equality is enough for a 4-byte length, which cannot exceed the marker; the std::string
  // overload compares a wider size and needs the range test.
  if (length == kEmptyMarker) {
    fail_too_long_();
    return;
  }
  const uint32_t n = length;
  write_value_(&n, 4);
  if (good()) write_bytes(text, length);
}

void OStream::write_string(const std::string& text) {
  // Tested before the cast below, which would cut a size of 4294967296 to 0.
  if (text.size() >= kEmptyMarker) {
    fail_too_long_();
    return;
  }
  write_string(text.data(), static_cast<unsigned>(text.size()));
}

void OStream::write_wstring(const wchar_t* text, unsigned length) {
  // wchar_t's own width never reaches the stream: a code point above U+FFFF is a pair of units.
  const std::u16string units = platform::wide_to_utf16(std::wstring_view(text, length));
  // Tested on the converted text, because one wchar_t can turn into two units and the caller's own
  // check counted wchar_t.
  if (units.size() >= kEmptyMarker) {
    fail_too_long_();
    return;
  }
  // The count is in 16-bit units, not in bytes or characters: a single character above U+FFFF
  // stores 2 and is followed by 4 bytes.
  const uint32_t count = static_cast<uint32_t>(units.size());
  write_value_(&count, 4);
  if (!good()) return;
  // In pieces: the byte count of a long text does not fit the write's unsigned length.
  const size_t kPieceUnits = 1u << 20;
  for (size_t done = 0; done < units.size(); done += kPieceUnits) {
    // A piece is at most 1048576 units, or 2 MiB: 2500000 units go out as 1048576, 1048576 and
    // 402848.
    const size_t piece = std::min(kPieceUnits, units.size() - done);
    if (!write_bytes(units.data() + done, static_cast<unsigned>(piece * 2))) return;
  }
}

void OStream::write_wstring(const std::wstring& text) {
  if (text.size() >= kEmptyMarker) {
    fail_too_long_();
    return;
  }
  write_wstring(text.data(), static_cast<unsigned>(text.size()));
}

}  // namespace io
}  // namespace quern
