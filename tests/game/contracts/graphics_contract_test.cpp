// What the game's controls rely on from the framework's drawing: a rotated draw turns the
// picture about a pivot given from its top-left corner (the day pointer of the weather clock),
// and a font draws its text whatever clip rectangle it is handed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "framework/media/color.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/media/sys_font.h"

namespace {

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;

// Opaque and of the one colour, give or take the blend's rounding.
bool near(uint32_t pixel, uint32_t colour) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = static_cast<int>((pixel >> shift) & 0xFF), b = static_cast<int>((colour >> shift) & 0xFF);
    if (a - b > 4 || b - a > 4) return false;
  }
  return true;
}

std::vector<uint32_t> pixels_of(Loom::MemoryImage& image) {
  const uint32_t* bits = image.GetBits();
  return std::vector<uint32_t>(bits, bits + image.GetWidth() * image.GetHeight());
}

TEST(GraphicsContract, AHalfTurnTurnsThePictureAboutThePivotGivenFromItsCorner) {
  // 8 by 8, green with a red top-left quarter.
  Loom::MemoryImage picture;
  picture.Create(8, 8);
  uint32_t* bits = picture.GetBits();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) bits[y * 8 + x] = x < 4 && y < 4 ? kRed : kGreen;
  picture.MarkBitsChanged();

  // Drawn with its corner at (20, 20): a half turn sends the picture's point (u, v) to
  // (20 + 2 px - u, 20 + 2 py - v) for the pivot (px, py).
  struct Case {
    const char* what;
    float pivot;
    int red, green, empty;  // on the diagonal: the red quarter, the green rest, nothing
  } cases[] = {
      {"about the corner", 0.0f, 18, 14, 24},
      {"about the middle", 4.0f, 26, 22, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Loom::MemoryImage target;
    target.Create(40, 40);
    target.Clear();
    {
      Loom::Graphics g(&target);
      g.DrawImageRotatedFloat(&picture, 20.0f, 20.0f, M_PI, c.pivot, c.pivot, nullptr);
    }
    const std::vector<uint32_t> drawn = pixels_of(target);
    const auto at = [&](int i) { return drawn[static_cast<size_t>(i * 40 + i)]; };
    EXPECT_TRUE(near(at(c.red), kRed)) << std::hex << at(c.red);
    EXPECT_TRUE(near(at(c.green), kGreen)) << std::hex << at(c.green);
    EXPECT_EQ(at(c.empty), 0u);
  }
}

TEST(GraphicsContract, AFontDrawsItsTextWhateverClipRectangleItIsGiven) {
  Loom::SysFont font("Liberation Sans", 20, true, false, false);
  const Loom::Color white(255, 255, 255);
  const auto draw = [&](const Loom::Rect& clip) {
    Loom::MemoryImage target;
    target.Create(120, 40);
    target.Clear();
    {
      Loom::Graphics g(&target);
      font.DrawString(&g, 10, 30, L"WIDE", white, clip);
    }
    return pixels_of(target);
  };
  const std::vector<uint32_t> open = draw(Loom::Rect(0, 0, 120, 40));
  size_t lit = 0;
  for (uint32_t p : open) lit += p != 0;
  ASSERT_GT(lit, 20u) << "the text shows";
  // A clip that holds none of the text, and one that is empty.
  EXPECT_EQ(draw(Loom::Rect(0, 0, 2, 2)), open);
  EXPECT_EQ(draw(Loom::Rect(0, 0, 0, 0)), open);
}

}  // namespace
