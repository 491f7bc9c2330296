#pragma once
// JPEG 2000 fixtures made with OpenJPEG's encoder, losslessly, so decoded samples are known.
#include <cstdint>
#include <vector>

namespace j2k_fixture {

struct Plane {
  int dx = 1, dy = 1;           // subsampling
  std::vector<int> samples;     // ceil(width / dx) by ceil(height / dy), row by row
};

enum class Colour { unspecified, srgb, grey, sycc };

// A codestream, or a JP2 file around it.
std::vector<uint8_t> encode(int width, int height, const std::vector<Plane>& planes, Colour colour, bool jp2);

}  // namespace j2k_fixture
