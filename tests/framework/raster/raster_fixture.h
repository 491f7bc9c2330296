#pragma once
// Helpers of the rasterizer tests: records from whole or fractional pixels, a texture image, a
// fixture that gives each test the real table and puts it back afterwards, and span routines
// that record what reaches them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "framework/media/memory_image.h"
#include "framework/raster/triangle_rasterizer.h"

namespace raster_test {

using namespace TriangleRasterizer;

inline SpanVertex Fixed(double x, double y, double u = 0, double v = 0) {
  SpanVertex r = {};
  r.x = int32_t(x * 65536);
  r.y = int32_t(y * 65536);
  r.u = int32_t(u * 65536);
  r.v = int32_t(v * 65536);
  return r;
}

inline SpanVertex Colours(int32_t alpha, int32_t red, int32_t green, int32_t blue) {
  SpanVertex r = {};
  r.alpha = int32_t(uint32_t(alpha) << 16);
  r.red = int32_t(uint32_t(red) << 16);
  r.green = int32_t(uint32_t(green) << 16);
  r.blue = int32_t(uint32_t(blue) << 16);
  return r;
}

// Draws the one pixel at (0, 0) through a table entry, from a triangle around that sample point
// whose three records carry the colours and texel coordinates of `values`. A 16-bit entry gets
// the low half of `destination`. The pixel after it must stay untouched.
inline uint32_t DrawPixel(int entry, uint32_t destination, const SpanVertex& values,
                          const SpanTexture* texture = nullptr, const SpanTint* tint = nullptr) {
  SpanVertex records[3] = {values, values, values};
  records[0].x = records[0].y = records[1].y = records[2].x = 0;
  records[1].x = records[2].y = 0x10000;
  if (entry < kGroup565) {
    uint32_t pixels[2] = {destination, 0x5A5A5A5A};
    SpanFillTable[entry](records, pixels, 8, texture, tint);
    EXPECT_EQ(pixels[1], 0x5A5A5A5Au);
    return pixels[0];
  }
  uint16_t pixels[2] = {uint16_t(destination), 0x5A5A};
  SpanFillTable[entry](records, pixels, 4, texture, tint);
  EXPECT_EQ(pixels[1], 0x5A5A);
  return pixels[0];
}

// A memory image outside any application, with the given pixels.
struct TextureImage : Loom::MemoryImage {
  TextureImage(const std::vector<uint32_t>& pixels, int width, int height) : Loom::MemoryImage(nullptr) {
    SetBits(pixels.data(), width, height, true);
  }
};

// An opaque white texel.
constexpr uint32_t kWhite = 0xFFFFFFFF;

class RasterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::copy(SpanFillTable, SpanFillTable + kSpanFillEntries, saved_);
    InitDrawTable();
  }
  void TearDown() override { std::copy(saved_, saved_ + kSpanFillEntries, SpanFillTable); }

 private:
  SpanFillFn saved_[kSpanFillEntries] = {};
};

// One call of a span routine, with the table entry it was called through.
struct Call {
  int entry;
  SpanVertex records[3];
  void* destination;
  int32_t pitch;
  SpanTexture texture;
  SpanTint tint;
};
inline std::vector<Call> gCalls;

template <int kEntry>
void Record(const SpanVertex* r, void* destination, int32_t pitch, const SpanTexture* texture, const SpanTint* tint) {
  gCalls.push_back(Call{kEntry, {r[0], r[1], r[2]}, destination, pitch, *texture, *tint});
}

template <int... kEntries>
void InstallRecorders(std::integer_sequence<int, kEntries...>) {
  ((SpanFillTable[kEntries] = Record<kEntries>), ...);
}

// A recorder in every entry of the table, and no calls yet.
inline void InstallRecorders() {
  InstallRecorders(std::make_integer_sequence<int, kSpanFillEntries>());
  gCalls.clear();
}

}  // namespace raster_test
