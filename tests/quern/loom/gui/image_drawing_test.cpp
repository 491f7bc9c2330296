// The image drawing helpers: their alpha and scale clamps, the clipped blit with its source
// offset, additive drawing, the quadrilateral's corners, and hue, saturation and intensity
// shading.
#include "src/quern/loom/gui/image_drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/raster/triangle_rasterizer.h"
#include "framework/shell/app_fixture.h"
#include "support/recording_image.h"
#include "support/triangle_image.h"

namespace {

namespace ql = quern::loom;
using Loom::Color;
using Log = std::vector<std::string>;

class ImageDrawingTest : public ::testing::Test {
 protected:
  // What the destination was asked to do by the call.
  Log drawn(const std::function<void(Loom::Graphics&)>& call) {
    // The log is emptied once the context exists, so entries from building it do not count. The
    // inner block ends the context, which adds the last entry, and that one is removed. An empty
    // result therefore means that the call drew nothing.
    test_support::RecordingImage dest(100, 100, "dest");
    {
      Loom::Graphics g(&dest);
      dest.log.clear();
      call(g);
    }
    dest.log.pop_back();  // the context's end_draw
    return dest.log;
  }

  test_support::RecordingImage source{20, 10, "img"};
};

TEST_F(ImageDrawingTest, AlphaAndScaleClamps) {
  // In the log lines m1 is the draw mode passed as 1, a the angle with its sign turned round and c
  // the centre, half of 20 by 10. Alpha 0.5 gives 127.5, rounded to 128. Scale 2 keeps the corner
  // and doubles the size to 40 by 20, while scale 1 takes the plain blit. An empty list means that
  // the helper must return without drawing.
  Loom::Image* img = &source;
  struct Case {
    const char* what;
    std::function<void(Loom::Graphics&)> call;
    Log expected;
  } cases[] = {
      {"alpha 1.5 is opaque", [&](Loom::Graphics& g) { ql::blit_alpha(img, &g, 3, 4, 1.5f, 0); },
       {"Blit img 3,4 src 0,0,20,10 rgba(255,255,255,255)"}},
      {"alpha 0.5 rounds", [&](Loom::Graphics& g) { ql::blit_alpha(img, &g, 3, 4, 0.5f, 1); },
       {"Blit img 3,4 src 0,0,20,10 rgba(255,255,255,128) m1"}},
      {"alpha 0", [&](Loom::Graphics& g) { ql::blit_alpha(img, &g, 3, 4, 0.0f, 0); }, {}},
      {"alpha below 0", [&](Loom::Graphics& g) { ql::blit_alpha(img, &g, 3, 4, -2.0f, 0); }, {}},
      {"rotated alpha 0", [&](Loom::Graphics& g) { ql::blit_rotated_alpha(img, &g, 3, 4, 0.0f, 1, 2, 2, 0); }, {}},
      {"rotated, centred, alpha 3",
       [&](Loom::Graphics& g) { ql::blit_rotated_centred_alpha(img, &g, 3, 4, 3.0f, 0.5f, 0); },
       {"BlitRotated img 3,4 src 0,0,20,10 a-0.5 c10,5"}},
      {"scaled alpha with scale 0", [&](Loom::Graphics& g) { ql::blit_scaled_alpha(img, &g, 3, 4, 1.0f, 0.0f, 0); },
       {}},
      {"scaled alpha 0", [&](Loom::Graphics& g) { ql::blit_scaled_alpha(img, &g, 3, 4, 0.0f, 2.0f, 0); }, {}},
      {"scale 2 stretches", [&](Loom::Graphics& g) { ql::blit_scaled_alpha(img, &g, 3, 4, 1.0f, 2.0f, 0); },
       {"BlitStretched img 3,4,40,20 src 0,0,20,10 clip 0,0,100,100"}},
      {"scale 1 blits", [&](Loom::Graphics& g) { ql::blit_scaled(img, &g, 3, 4, Color(1, 2, 3, 4), 1.0f, 1); },
       {"Blit img 3,4 src 0,0,20,10 rgba(1,2,3,4) m1"}},
      {"scale below 0", [&](Loom::Graphics& g) { ql::blit_scaled(img, &g, 3, 4, Color(1, 2, 3, 4), -1.0f, 0); }, {}},
      {"quad alpha 0", [&](Loom::Graphics& g) { ql::draw_quad_alpha(img, &g, {0, 0}, {1, 0}, {1, 1}, {0, 1}, 0, 0); },
       {}},
      {"no image", [&](Loom::Graphics& g) { ql::draw_image(nullptr, &g, 3, 4); }, {}},
      {"stretched to no width", [&](Loom::Graphics& g) { ql::draw_image_stretched(img, &g, 3, 4, 0, 5); }, {}},
      {"draw_image", [&](Loom::Graphics& g) { ql::draw_image(img, &g, 3, 4); },
       {"Blit img 3,4 src 0,0,20,10 rgba(255,255,255,255)"}},
  };
  for (const Case& c : cases) EXPECT_EQ(drawn(c.call), c.expected) << c.what;
}

TEST_F(ImageDrawingTest, BlitDrawsOnlyThePartInsideTheClipFromTheMatchingSourcePlace) {
  // Translated by 2: the image at (2, 30) meets the clip's left edge at 10.
  EXPECT_EQ(drawn([&](Loom::Graphics& g) {
              // The clip is set before the translation and keeps its left edge at 10. The image
              // lands at 0 + 2 = 2, so 10 - 2 = 8 columns fall away: drawing starts at source x 8
              // and is 20 - 8 = 12 wide.
              g.SetClipRect(10, 10, 50, 50);
              g.Translate(2, 0);
              ql::blit(&source, &g, 0, 30, Color::White, 0);
            }),
            Log{"Blit img 10,30 src 8,0,12,10 rgba(255,255,255,255)"});
  // Past the destination's top-left corner.
  EXPECT_EQ(drawn([&](Loom::Graphics& g) { ql::blit(&source, &g, -7, -3, Color::White, 0); }),
            Log{"Blit img 0,0 src 7,3,13,7 rgba(255,255,255,255)"});
  // Past the clip's far corner.
  EXPECT_EQ(drawn([&](Loom::Graphics& g) {
              g.SetClipRect(0, 0, 50, 50);
              ql::blit(&source, &g, 40, 45, Color::White, 0);
            }),
            Log{"Blit img 40,45 src 0,0,10,5 rgba(255,255,255,255)"});
  // Wholly outside.
  EXPECT_EQ(drawn([&](Loom::Graphics& g) { ql::blit(&source, &g, 100, 0, Color::White, 0); }), Log{});
}

// Each pixel its own colour, so a wrong source offset shows.
std::unique_ptr<Loom::MemoryImage> numbered(int width, int height, uint32_t alpha) {
  auto image = std::make_unique<Loom::MemoryImage>(nullptr);
  // Red is 10 * x and green 10 * y, so neither coordinate may pass 25; a larger image would spill
  // into the next byte.
  std::vector<uint32_t> bits;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bits.push_back(alpha << 24 | uint32_t(x * 10) << 16 | uint32_t(y * 10) << 8 | 7u);
  image->SetBits(bits.data(), width, height, true);
  return image;
}

// Memory images of an application, which holds the additive blits' table.
class ImageDrawingPixelsTest : public app_test::AppTest {
 protected:
  // The base fixture comes first, and TearDown() goes the opposite way, so the application is gone
  // before the base cleans up. Images that take the application's pointer are locals of the tests
  // and are destroyed before it.
  void SetUp() override {
    AppTest::SetUp();
    app = std::make_unique<app_test::TestApp>();
    TriangleRasterizer::InitDrawTable();
  }
  void TearDown() override {
    app.reset();
    AppTest::TearDown();
  }
  std::unique_ptr<app_test::TestApp> app;
};

// Channel by channel within one, as blending may take one off.
bool near(uint32_t a, uint32_t b) {
  // Bytes are compared one at a time, alpha included, since a difference of one in red is 0x10000
  // in the whole word.
  for (int shift = 0; shift < 32; shift += 8)
    if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 1) return false;
  return true;
}

TEST_F(ImageDrawingPixelsTest, APartlyClippedBlitCopiesTheMatchingPixels) {
  const auto image = numbered(8, 6, 0xFF);
  Loom::MemoryImage dest(app.get());
  dest.Create(10, 10);
  {
    Loom::Graphics g(&dest);
    // The clip covers 2 to 7 both ways, the image -1 to 6 across and 1 to 6 down, so they share 2
    // to 6. Subtracting the image's corner, destination (2, 2) is image (2 + 1, 2 - 1) = (3, 1):
    // red 30 is 0x1E, green 10 is 0x0A.
    g.SetClipRect(2, 2, 6, 6);
    ql::blit(image.get(), &g, -1, 1, Color::White, 0);
  }
  const uint32_t* bits = dest.GetBits();
  // Destination (2, 2) shows image pixel (3, 1); nothing left of the clip.
  EXPECT_TRUE(near(bits[2 * 10 + 2], 0xFF1E0A07u));
  EXPECT_EQ(bits[2 * 10 + 1], 0u);
  EXPECT_TRUE(near(bits[6 * 10 + 6], 0xFF463207u));  // image pixel (7, 5)
  EXPECT_EQ(bits[7 * 10 + 7], 0u);
}

TEST_F(ImageDrawingPixelsTest, ScaleOneInAdditiveModeAdds) {
  auto image = std::make_unique<Loom::MemoryImage>(app.get());
  // Four pixels of 50 in each colour channel: enough to carry the blue of 220 past 255 while red
  // and green stay below.
  const uint32_t grey[4] = {0xFF323232u, 0xFF323232u, 0xFF323232u, 0xFF323232u};
  image->SetBits(grey, 2, 2, true);
  Loom::MemoryImage dest(app.get());
  dest.Create(4, 4);
  {
    Loom::Graphics g(&dest);
    g.SetColor(Color(100, 50, 220, 255));
    g.FillRect(0, 0, 4, 4);
    ql::blit_scaled(image.get(), &g, 1, 1, Color::White, 1.0f, 1);
  }
  const uint32_t* bits = dest.GetBits();
  EXPECT_EQ(bits[1 * 4 + 1] & 0xFFFFFF, 0x9664FFu);  // (150, 100, 270 held at 255)
  EXPECT_EQ(bits[0] & 0xFFFFFF, 0x6432DCu);
}

TEST_F(ImageDrawingTest, AQuadTakesTheImagesCornersInOrderAndPutsTheModeBack) {
  test_support::TriangleImage dest(100, 100);
  Loom::Graphics g(&dest);
  g.SetDrawMode(0);
  ql::draw_quad_alpha(&source, &g, {10, 10}, {50, 12}, {48, 40}, {8, 38}, 0.5f, 1);
  EXPECT_EQ(g.GetDrawMode(), 0);
  // An ASSERT, because the loop below indexes both triangles. They share the diagonal from corner
  // 0 to corner 2.
  ASSERT_EQ(dest.triangles.size(), 2u);
  EXPECT_EQ(dest.modes, std::vector<int>{1});
  struct Corner {
    float x, y, u, v;
  } corners[4] = {{10, 10, 0, 0}, {50, 12, 1, 0}, {48, 40, 1, 1}, {8, 38, 0, 1}};
  const int order[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (int t = 0; t < 2; ++t)
    for (int i = 0; i < 3; ++i) {
      const Loom::TriVertex& v = dest.triangles[t][i];
      const Corner& c = corners[order[t][i]];
      EXPECT_EQ(v.x, c.x);
      EXPECT_EQ(v.y, c.y);
      EXPECT_EQ(v.u, c.u);
      EXPECT_EQ(v.v, c.v);
      EXPECT_EQ(v.color, 0x80FFFFFFu);
    }
  // Alpha above 1 is opaque white, not wrapped into the colour's other bytes.
  ql::draw_quad_alpha(&source, &g, {10, 10}, {50, 12}, {48, 40}, {8, 38}, 1.5f, 0);
  EXPECT_EQ(dest.triangles.back()[0].color, 0xFFFFFFFFu);
}

TEST_F(ImageDrawingPixelsTest, ScaledDrawingKeepsTheCornerAndPutsTheContextsStateBack) {
  const auto image = numbered(20, 10, 0xFF);
  Loom::MemoryImage dest(app.get());
  dest.Create(80, 60);
  Loom::Graphics g(&dest);
  // State unlike what the call passes, so a value left over from the drawing would show.
  g.SetDrawMode(1);
  g.SetColor(Color(1, 2, 3, 4));
  g.SetTintImages(false);
  ql::draw_image_scaled(image.get(), &g, 10, 20, 2, 2, Color::White, 0);
  EXPECT_EQ(g.GetDrawMode(), 1);
  EXPECT_EQ(g.GetColor(), Color(1, 2, 3, 4));
  EXPECT_FALSE(g.GetTintImages());
  // Twice the size with the top-left corner at (10, 20): (10, 20) to (49, 39).
  const uint32_t* bits = dest.GetBits();
  // The points lie one or two pixels away from the border, so the exact edge is not tested.
  // Scaling about the centre would cover x 0 to 39 and y 15 to 34, which (8, 21) and (48, 38)
  // would both reveal.
  const auto at = [&](int x, int y) { return bits[y * 80 + x]; };
  EXPECT_NE(at(11, 21), 0u);
  EXPECT_NE(at(48, 38), 0u);
  EXPECT_EQ(at(8, 21), 0u);
  EXPECT_EQ(at(11, 18), 0u);
  EXPECT_EQ(at(51, 38), 0u);
  EXPECT_EQ(at(48, 41), 0u);
}

TEST(HsiTest, BlackStaysBlackAndTheColoursComeBack) {
  // Black has an intensity of 0, and the usual saturation formula divides by it; the exact zeros
  // rule out NaN, which equals nothing.
  const ql::Hsi black = ql::rgb_to_hsi(0, 0, 0);
  EXPECT_EQ(black.h, 0.0);
  EXPECT_EQ(black.s, 0.0);
  EXPECT_EQ(black.i, 0.0);
  const ql::Rgb back = ql::hsi_to_rgb(black.h, black.s, black.i);
  EXPECT_EQ(back.r, 0.0);
  EXPECT_EQ(back.g, 0.0);
  EXPECT_EQ(back.b, 0.0);

  // The pure colours sit a third of a turn apart, the two mixtures fall in different parts of the
  // circle, and the grey has no hue of its own yet must come back unchanged.
  const double colours[][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {200, 120, 40}, {40, 90, 230}, {7, 7, 7}};
  for (const auto& c : colours) {
    const ql::Hsi hsi = ql::rgb_to_hsi(c[0], c[1], c[2]);
    EXPECT_GE(hsi.h, 0.0);
    EXPECT_LE(hsi.h, 1.0);
    const ql::Rgb rgb = ql::hsi_to_rgb(hsi.h, hsi.s, hsi.i);
    EXPECT_NEAR(rgb.r, c[0], 1e-3) << c[0] << "," << c[1] << "," << c[2];
    EXPECT_NEAR(rgb.g, c[1], 1e-3);
    EXPECT_NEAR(rgb.b, c[2], 1e-3);
  }
  // Hue is the fraction of the turn: green a third, blue two thirds.
  EXPECT_NEAR(ql::rgb_to_hsi(0, 255, 0).h, 1.0 / 3, 1e-6);
  EXPECT_NEAR(ql::rgb_to_hsi(0, 0, 255).h, 2.0 / 3, 1e-6);
}

TEST(ShadeImageTest, NoShiftKeepsThePixelsAndHalfATurnMakesRedCyan) {
  // One case per pixel: two mixed colours, half-transparent red, a fully transparent colour, black
  // and white. The checks below pick them by index, so the order matters.
  const uint32_t bits[6] = {0xFFC87828u, 0xFF285AE6u, 0x80FF0000u, 0x00123456u, 0xFF000000u, 0xFFFFFFFFu};
  Loom::MemoryImage image(nullptr);
  image.SetBits(bits, 3, 2, true);
  const auto same = ql::shade_image(&image, 0, 0, 0);
  ASSERT_EQ(same->GetWidth(), 3);
  ASSERT_EQ(same->GetHeight(), 2);
  const uint32_t* out = same->GetBits();
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(out[i] >> 24, bits[i] >> 24) << i;
    for (int shift = 0; shift < 24; shift += 8)
      EXPECT_LE(std::abs(int(out[i] >> shift & 0xFF) - int(bits[i] >> shift & 0xFF)), 1) << i;
  }
  // Transparent pixels exactly, black (no NaN on the way) exactly.
  EXPECT_EQ(out[3], 0x00123456u);
  EXPECT_EQ(out[4], 0xFF000000u);

  const auto cyan = ql::shade_image(&image, 0.5f, 0, 0);
  // Red has the intensity 255 / 3 = 85. Half a turn keeps the sum of 255 and splits it between
  // green and blue, 127.5 each, cut to 0x7F; the alpha of 0x80 stays.
  EXPECT_EQ(cyan->GetBits()[2], 0x80007F7Fu);
  // A fully transparent pixel keeps its colour even when the hue is shifted.
  EXPECT_EQ(cyan->GetBits()[3], 0x00123456u);

  // Brighter by 100 intensity: white is held at 255, black greys (up to rounding).
  const auto brighter = ql::shade_image(&image, 0, 0, 100);
  for (int shift = 0; shift < 24; shift += 8) {
    EXPECT_GE(int(brighter->GetBits()[5] >> shift & 0xFF), 254);
    EXPECT_NEAR(int(brighter->GetBits()[4] >> shift & 0xFF), 100, 1);
  }
}

}  // namespace
