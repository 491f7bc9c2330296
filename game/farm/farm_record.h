#pragma once
// A farm's record inside the saved game. It is no object of its own in the stream: the game
// writes and reads it in place, and the farm's parts write and read their own records inside
// it. What the record does not hold (the walk grid, the obstacles, the dynamic obstacles and
// the bouquet definitions) comes again from the location's data after reading.
namespace quern::io {
class IStream;
class OStream;
}  // namespace quern::io

namespace quern::fern_hollow {

class Farm;

// Version 6.
void write(quern::io::OStream& out, const Farm& farm);
// Versions 0 to 6 (a later one is read as 6) into an empty farm made from the game alone,
// which is then rebuilt from the location's data. A farm read from a failed stream is not
// fit for play.
void read(quern::io::IStream& in, Farm& farm);

}  // namespace quern::fern_hollow
