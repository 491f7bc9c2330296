// A seeded sweep: random strips of triangles, textures, tints and destinations drawn through
// every entry of the table and through the reference, which must agree byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "raster_fixture.h"
#include "reference.h"

namespace raster_test {
namespace {

constexpr int kSweepSide = 24;
constexpr int kTextureSide = 8;

TEST_F(RasterTest, EveryEntryEqualsTheReferenceOnRandomStrips) {
  std::mt19937 random(20261212);
  auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
  // Alphas at and around every threshold, more often than chance would give them.
  static const uint32_t kAlphas[] = {0, 1, 2, 8, 9, 10, 128, 239, 240, 241, 254, 255};
  auto byte = [&] { return pick(3) ? pick(256) : kAlphas[pick(12)]; };

  for (int round = 0; round < 64; ++round) {
    SCOPED_TRACE(round);
    std::vector<uint32_t> texels(kTextureSide * kTextureSide);
    for (uint32_t& t : texels) t = byte() << 24 | pick(0x1000000);
    // Some rounds sample past the texels: a texture shorter than its rows claim.
    const SpanTexture texture = {texels.data(), kTextureSide, round % 4 == 3 ? 40 : kTextureSide * kTextureSide};
    const SpanTint tint = {int32_t(byte()), int32_t(byte()), int32_t(byte()), int32_t(byte())};

    std::vector<SpanVertex> strip(6);
    for (SpanVertex& v : strip) {
      v.x = int32_t(pick(kSweepSide << 16));
      v.y = int32_t(pick(kSweepSide << 16));
      v.u = int32_t(pick((kTextureSide + 2) << 16)) - (1 << 16);
      v.v = int32_t(pick((kTextureSide + 2) << 16)) - (1 << 16);
      // Channels of 0 at two vertices give edges along which the walk rounds below zero.
      int32_t* channel[4] = {&v.alpha, &v.red, &v.green, &v.blue};
      for (int32_t* c : channel) *c = int32_t((pick(2) ? byte() : 0) << 16);
    }
    std::vector<uint32_t> background(kSweepSide * kSweepSide);
    for (uint32_t& p : background) p = byte() << 24 | pick(0x1000000);

    for (int entry = 0; entry < kSpanFillEntries; ++entry) {
      const raster_reference::Routine routine = raster_reference::RoutineOf(entry);
      const int pitch = kSweepSide * raster_reference::PixelSize(routine.format);
      std::vector<uint8_t> actual(size_t(pitch) * kSweepSide);
      std::memcpy(actual.data(), background.data(), actual.size());
      std::vector<uint8_t> expected = actual;
      for (size_t t = 0; t + 2 < strip.size(); ++t) {
        SpanFillTable[entry](&strip[t], actual.data(), pitch, &texture, &tint);
        raster_reference::FillTriangle(routine, &strip[t], expected.data(), pitch, texture, &tint);
      }
      ASSERT_EQ(actual, expected) << "entry " << entry;
    }
  }
}

}  // namespace
}  // namespace raster_test
