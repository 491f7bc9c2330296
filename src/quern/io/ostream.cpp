#include "q/io/ostream.h"

#include <cstdint>
#include <cstring>

#include "q/io/stream_magic.h"
#include "q/log.h"

namespace quern {
namespace io {

OStream::OStream() = default;

OStream::OStream(std::streambuf* buffer, Registry* registry) { attach_(buffer, nullptr, registry); }

OStream::~OStream() = default;

void OStream::open(StreamBufEx* buffer, Registry* registry) { attach_(buffer, buffer, registry); }

void OStream::close() { close_(); }

void OStream::write_header() {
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
      if (put < static_cast<std::streamsize>(kStreamMagicSize)) add_state(eof | fail);
    }
  }
  const uint32_t word = static_cast<uint32_t>(flags());
  write_value_(&word, 4);
}

bool OStream::write_bytes(const void* data, unsigned n) {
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
  if (!good()) return false;
  if (!buffer()) {
    add_state(bad | fail);
    return false;
  }
  return write_bytes(value, n);
}

namespace {

const uint32_t kEmptyMarker = 0xFFFFFFFFu;

}  // namespace

// A length the format cannot carry: 0xFFFFFFFF would read back as an empty text.
void OStream::fail_too_long_() {
  if (!good()) return;
  io_log_error().record() << "String too long for an object stream." << std::endl;
  add_state(fail);
}

void OStream::write_string(const char* text, unsigned length) {
  if (length == kEmptyMarker) {
    fail_too_long_();
    return;
  }
  const uint32_t n = length;
  write_value_(&n, 4);
  if (good()) write_bytes(text, length);
}

void OStream::write_string(const std::string& text) {
  if (text.size() >= kEmptyMarker) {
    fail_too_long_();
    return;
  }
  write_string(text.data(), static_cast<unsigned>(text.size()));
}

void OStream::write_wstring(const wchar_t* text, unsigned length) {
  uint64_t units = 0;
  for (unsigned i = 0; i < length; ++i) {
    const uint32_t c = static_cast<uint32_t>(text[i]);
    units += (c > 0xFFFF && c <= 0x10FFFF) ? 2 : 1;
  }
  if (units >= kEmptyMarker) {
    fail_too_long_();
    return;
  }
  const uint32_t count = static_cast<uint32_t>(units);
  write_value_(&count, 4);
  if (!good()) return;
  // UTF-16 units through a small buffer, so wchar_t's own width never reaches the stream.
  uint16_t chunk[2048];
  unsigned used = 0;
  for (unsigned i = 0; i < length; ++i) {
    uint32_t c = static_cast<uint32_t>(text[i]);
    if (c > 0x10FFFF) c = 0xFFFD;
    if (c > 0xFFFF) {
      c -= 0x10000;
      chunk[used++] = static_cast<uint16_t>(0xD800 + (c >> 10));
      chunk[used++] = static_cast<uint16_t>(0xDC00 + (c & 0x3FF));
    } else {
      chunk[used++] = static_cast<uint16_t>(c);
    }
    if (used >= 2046) {
      if (!write_bytes(chunk, used * 2)) return;
      used = 0;
    }
  }
  write_bytes(chunk, used * 2);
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
