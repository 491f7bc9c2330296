#pragma once
// Small IVF files of VP8 frames made with libvpx's encoder: each frame one flat YUV colour.
#include <cstdint>
#include <string>
#include <vector>

namespace ivf_fixture {

struct Yuv {
  int y, u, v;
};

struct Options {
  int width = 16, height = 16;
  uint32_t rate = 30, scale = 1;  // written as they are; the encoder's time base is 1/30
};

// The whole file: the 32-byte header with the frame count, then each frame with its 12-byte
// header.
std::string encode(const std::vector<Yuv>& frames, const Options& options = Options());

// Little-endian patches of the header fields.
void set_rate(std::string& file, uint32_t rate, uint32_t scale);
void set_frame_count(std::string& file, uint32_t count);
void set_u32(std::string& file, size_t offset, uint32_t value);

// Where the frame headers start, in file order.
std::vector<size_t> frame_offsets(const std::string& file);

}  // namespace ivf_fixture
