#pragma once
// A sprite sheet of ten trimmed frames in a 20 x 20 frame box, and its "_anim.dat" table typed
// by hand. Frame i is a bar 4 + i wide and 6 + i high standing on the box's bottom edge,
// centred; its colour moves from red to blue with i, and its left column is white so mirroring
// shows.
#include <cstdint>
#include <fstream>
#include <string>

namespace sprite_test {

constexpr int kBox = 20;
constexpr int kFrames = 10;
constexpr int kSheetWidth = 85;
constexpr int kSheetHeight = 15;

// left, top, right, bottom of the cut in the sheet; offset x, offset y in the box.
constexpr int kTable[kFrames][6] = {
    {0, 0, 4, 6, 8, 14},      {4, 0, 9, 7, 7, 13},      {9, 0, 15, 8, 7, 12},    {15, 0, 22, 9, 6, 11},
    {22, 0, 30, 10, 6, 10},   {30, 0, 39, 11, 5, 9},    {39, 0, 49, 12, 5, 8},   {49, 0, 60, 13, 4, 7},
    {60, 0, 72, 14, 4, 6},    {72, 0, 85, 15, 3, 5},
};

// The sheet's pixel at (x, y), ARGB.
inline uint32_t sheet_pixel(int x, int y) {
  for (int i = 0; i < kFrames; ++i) {
    const int* f = kTable[i];
    if (x < f[0] || x >= f[2]) continue;
    if (y >= f[3]) return 0;
    if (x == f[0]) return 0xFFFFFFFFu;
    const uint32_t red = uint32_t(255 - i * 25), blue = uint32_t(30 + i * 25);
    return 0xFF000000u | red << 16 | uint32_t(40 + (y * 10)) << 8 | blue;
  }
  return 0;
}

// The table as its file stores it: a version byte, the count, each frame as a version byte and
// left, top, right, bottom, offset x, offset y, then the box's width and height.
inline void write_table(const std::string& path) {
  std::string bytes(1, '\0');
  auto word = [&](int32_t v) {
    for (int i = 0; i < 4; ++i) bytes += char(uint32_t(v) >> (8 * i) & 0xFF);
  };
  word(kFrames);
  for (const auto& f : kTable) {
    bytes += '\0';
    for (int v : f) word(v);
  }
  word(kBox);
  word(kBox);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace sprite_test
