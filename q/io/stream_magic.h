#pragma once
// The bytes every object stream with a header begins with, and the marks its records share.
#include <cstdint>

namespace quern {
namespace io {

constexpr char kStreamMagic[] = "quern::io::Stream";
constexpr unsigned kStreamMagicSize = 17;
static_assert(sizeof(kStreamMagic) == kStreamMagicSize + 1, "magic without terminator is 17 bytes");

// A text length that reads as an empty text; no text that long can be written.
constexpr uint32_t kEmptyMarker = 0xFFFFFFFFu;

}  // namespace io
}  // namespace quern
