#pragma once
// The bytes every object stream with a header begins with.
namespace quern {
namespace io {

constexpr char kStreamMagic[] = "quern::io::Stream";
constexpr unsigned kStreamMagicSize = 17;
static_assert(sizeof(kStreamMagic) == kStreamMagicSize + 1, "magic without terminator is 17 bytes");

}  // namespace io
}  // namespace quern
