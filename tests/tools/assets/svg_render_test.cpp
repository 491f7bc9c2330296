#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/imagecodecs/image_codecs.h"

namespace {

std::unique_ptr<ImageCodecs::Image> ReadMade(const std::string& name) {
  return std::unique_ptr<ImageCodecs::Image>(ImageCodecs::ReadPNG(std::string(FH_ASSET_MADE_DIR) + "/" + name));
}

uint32_t PixelAt(const ImageCodecs::Image& image, int x, int y) { return image.GetBits()[y * image.GetWidth() + x]; }

struct PixelCase {
  const char* file;
  int width, height;
  int x, y;
  uint32_t argb;
};

// Pictures come out at the size their SVG declares; sheets fill their grid row by row with the
// frame of each index, and an empty cell stays transparent.
TEST(SvgRender, PicturesAndSheetsHaveTheirDeclaredSizeAndPixels) {
  const PixelCase cases[] = {
      {"tiny.png", 5, 3, 0, 0, 0xFFFF0000},  {"tiny.png", 5, 3, 2, 2, 0xFFFF0000},
      {"tiny.png", 5, 3, 3, 1, 0xFF00FF00},  {"tiny.png", 5, 3, 3, 2, 0x00000000},
      {"tiny.png", 5, 3, 4, 0, 0x00000000},
      // spin: 3 x 2 frames of 4 x 4, frame i filled with rgb(40 i, 100 col, 200 row)
      {"spin.png", 12, 8, 1, 1, 0xFF000000},  {"spin.png", 12, 8, 5, 2, 0xFF286400},
      {"spin.png", 12, 8, 11, 3, 0xFF50C800}, {"spin.png", 12, 8, 0, 4, 0xFF7800C8},
      {"spin.png", 12, 8, 6, 7, 0xFFA064C8},  {"spin.png", 12, 8, 11, 7, 0xFFC8C8C8},
      // walk: three 2 x 3 frames from a folder in a 2 x 2 grid
      {"walk.png", 4, 6, 0, 0, 0xFF0000FF},   {"walk.png", 4, 6, 3, 2, 0xFF6400FF},
      {"walk.png", 4, 6, 1, 5, 0xFFC800FF},   {"walk.png", 4, 6, 3, 5, 0x00000000},
  };
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
    auto image = ReadMade(c.file);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), c.width);
    EXPECT_EQ(image->GetHeight(), c.height);
    const uint32_t pixel = PixelAt(*image, c.x, c.y);
    // A fully transparent pixel's colour means nothing.
    EXPECT_EQ(c.argb >> 24 ? pixel : pixel & 0xFF000000u, c.argb);
  }
}

TEST(SvgRender, MaskKeepsItsAlpha) {
  auto mask = ReadMade("mask.png");
  ASSERT_TRUE(mask);
  ASSERT_EQ(mask->GetWidth(), 4);
  ASSERT_EQ(mask->GetHeight(), 2);
  const int expected[] = {0, 64, 128, 255};
  for (int x = 0; x < 4; ++x) {
    const int alpha = static_cast<int>(PixelAt(*mask, x, 1) >> 24);
    EXPECT_NEAR(alpha, expected[x], 1) << "column " << x;
  }
}

}  // namespace
