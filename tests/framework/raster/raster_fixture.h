#pragma once
// Helpers of the rasterizer tests: records from whole or fractional pixels, a texture image, and
// a fixture that gives each test the real table and puts it back afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

// A memory image outside any application, with the given pixels.
struct TextureImage : Loom::MemoryImage {
  TextureImage(const std::vector<uint32_t>& pixels, int width, int height) : Loom::MemoryImage(nullptr) {
    SetBits(pixels.data(), width, height, true);
  }
};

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

}  // namespace raster_test
