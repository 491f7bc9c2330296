// Rotated, fractional and stretched blits of memory images, against pixels worked out by hand from
// the fixed-point rules: 16.16 bilinear weights with odd fractions, 257-based filter weights.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/media/memory_image.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/recording_services.h"
#include "memory_image_fixture.h"

using Loom::Color;
using Loom::DoubleRect;
using Loom::MemoryImage;
using Loom::Rect;
using media_test::Bits;
using media_test::Expected;
using media_test::Loose;

namespace {

uint32_t Grey(uint32_t v, uint32_t alpha = 0xFF) { return alpha << 24 | v << 16 | v << 8 | v; }

// A w x h opaque source whose red is red(x, y); green and blue fixed.
template <class Red>
std::vector<uint32_t> Reds(int w, int h, Red red, uint32_t green = 0, uint32_t blue = 0) {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels.push_back(0xFF000000u | uint32_t(red(x, y)) << 16 | green << 8 | blue);
  return pixels;
}

using AdditiveBlit = media_test::WithApp;

}  // namespace

TEST(RotatedBlit, BoundsAreTheTurnedRectangleInsideTheClip) {
  struct Case {
    const char* name;
    float x, y;
    Rect source, clip;
    double angle;
    float cx, cy;
    bool drawn;
    DoubleRect box;
  };
  const Case cases[] = {
      {"unturned", 2.5f, 1, Rect(7, 7, 4, 3), Rect(0, 0, 5, 10), 0.0, 0, 0, true, DoubleRect(2.5, 1, 2.5, 3)},
      {"quarter turn about the middle", 2, 2, Rect(0, 0, 4, 2), Rect(0, 0, 50, 50), M_PI / 2, 2, 1, true,
       DoubleRect(3, 1, 2, 4)},
      {"outside the clip", 20, 0, Rect(0, 0, 4, 3), Rect(0, 0, 10, 10), 0.0, 0, 0, false, DoubleRect(-1, -1, -1, -1)},
  };
  for (const Case& c : cases) {
    DoubleRect box(-1, -1, -1, -1);
    EXPECT_EQ(MemoryImage::RotatedBounds(c.x, c.y, c.source, c.clip, c.angle, &box, c.cx, c.cy), c.drawn) << c.name;
    EXPECT_NEAR(box.mX, c.box.mX, 1e-5) << c.name;
    EXPECT_NEAR(box.mY, c.box.mY, 1e-5) << c.name;
    EXPECT_NEAR(box.mWidth, c.box.mWidth, 1e-5) << c.name;
    EXPECT_NEAR(box.mHeight, c.box.mHeight, 1e-5) << c.name;
  }
}

TEST(RotatedBlit, HalfPixelPositionMixesNeighbouringColumnsHalfAndHalf) {
  // Reds 0, 100, 200, 40 with blue 10, two rows alike. The fraction 0x8000 + 1 weighs the columns
  // 32766 and 32768 (alpha 127 each, 254 in all, so opaque); the bottom row has no row below it.
  Loose source(Reds(4, 2, [](int x, int) { return (const int[]){0, 100, 200, 40}[x]; }, 0, 10), 4, 2);
  Loose dest(std::vector<uint32_t>(20 * 3, 0xFF000000u), 20, 3);
  const int before = dest.mChangeCount;
  dest.BlitF(&source, 10.5f, 0, Rect(0, 0, 4, 2), Rect(0, 0, 20, 3), Color::White, 0);
  EXPECT_EQ(Bits(dest), Expected(20, 3, 0xFF000000u,
                                 {{11, 0, 0xFF310009u}, {12, 0, 0xFF940009u}, {13, 0, 0xFF770009u}}));
  EXPECT_EQ(dest.mChangeCount, before + 1);
}

TEST(RotatedBlit, AtAnIntegerPositionTheOuterColumnsAndTheBottomRowAreLeftOut) {
  // Red 10 (x + 1) + 40 y; the fraction 1 gives the pixel weight 65534, alpha 254: red c becomes
  // (c x 254) >> 8.
  Loose source(Reds(4, 3, [](int x, int y) { return 10 * (x + 1) + 40 * y; }), 4, 3);
  Loose dest(std::vector<uint32_t>(8 * 5, 0xFF000000u), 8, 5);
  dest.BlitF(&source, 2, 1, Rect(0, 0, 4, 3), Rect(0, 0, 8, 5), Color::White, 0);
  EXPECT_EQ(Bits(dest), Expected(8, 5, 0xFF000000u,
                                 {{3, 1, 0xFF130000u}, {4, 1, 0xFF1D0000u}, {3, 2, 0xFF3B0000u}, {4, 2, 0xFF450000u}}));
}

TEST(RotatedBlit, AQuarterTurnIsCounterClockwise) {
  // Source red 10 (u + 1) + 40 v, turned about its middle: destination (X, Y) reads source
  // (4 - Y, X), and only the pixels whose whole footprint is inside the source are drawn.
  Loose source(Reds(4, 4, [](int x, int y) { return 10 * (x + 1) + 40 * y; }), 4, 4);
  Loose dest(std::vector<uint32_t>(4 * 4, 0xFF000000u), 4, 4);
  dest.BlitRotated(&source, 0, 0, Rect(0, 0, 4, 4), Rect(0, 0, 4, 4), Color::White, 0, M_PI / 2, 2, 2);
  EXPECT_EQ(Bits(dest), Expected(4, 4, 0xFF000000u,
                                 {{1, 2, 0xFF450000u}, {2, 2, 0xFF6D0000u}, {1, 3, 0xFF3B0000u}, {2, 3, 0xFF630000u}}));
}

TEST(RotatedBlit, TranslucentSamplesBlendInThe256Scale) {
  // One source pixel of alpha 128 and red 200 weighs A = 127, red sum 200 x 127 >> 8 = 99.
  struct Case {
    const char* name;
    uint32_t under;
    uint32_t expected;
  };
  const Case cases[] = {
      {"opaque black", 0xFF000000u, 0xFF630000u},
      // n = 256 - (256 x 129 >> 8) = 127: red 99 x 256 / 127, alpha 126.
      {"clear", 0x00000000u, 0x7EC70000u},
      // channel ((255 x 255 >> 8) x 129 + c x 256) / 256.
      {"opaque white", 0xFFFFFFFFu, 0xFFE27F7Fu},
  };
  for (const Case& c : cases) {
    Loose source(std::vector<uint32_t>(9, 0x80C80000u), 3, 3);
    Loose dest(std::vector<uint32_t>(3 * 3, c.under), 3, 3);
    dest.BlitF(&source, 0, 0, Rect(0, 0, 3, 3), Rect(0, 0, 3, 3), Color::White, 0);
    EXPECT_EQ(Bits(dest), Expected(3, 3, c.under, {{1, 0, c.expected}, {1, 1, c.expected}})) << c.name;
  }
}

TEST(RotatedBlit, TintScalesTheAlphaWeightsAndTheChannels) {
  // A = (254 x 128) >> 8 = 127; red (200 x 127 x 256) >> 16 = 99, green ((100 x 127) >> 8) x 129 >> 8
  // = 24, blue ((50 x 127) >> 8) x 1 >> 8 = 0. Over opaque black n is 256.
  Loose source(std::vector<uint32_t>(9, 0xFFC86432u), 3, 3);
  Loose dest(std::vector<uint32_t>(3 * 3, 0xFF000000u), 3, 3);
  dest.BlitF(&source, 0, 0, Rect(0, 0, 3, 3), Rect(0, 0, 3, 3), Color(255, 128, 0, 128), 0);
  EXPECT_EQ(Bits(dest)[1], 0xFF631800u);
}

TEST_F(AdditiveBlit, RotatedInAnyOtherModeAddsAndKeepsTheAlpha) {
  // Samples 254/256 of red 200, green 50: 198 and 49.
  struct Case {
    const char* name;
    int mode;
    Color colour;
    uint32_t expected;
  };
  const Case cases[] = {
      {"mode 1", 1, Color::White, 0x40FF4505u},
      {"mode 7", 7, Color::White, 0x40FF4505u},
      // fr = 128: (198 x 128) >> 8 = 99; green (50 x 254 x 255) >> 16 = 49; blue factor 0.
      {"tinted", 1, Color(128, 255, 0, 255), 0x40C74505u},
  };
  for (const Case& c : cases) {
    Loose source(std::vector<uint32_t>(9, 0xFFC83200u), 3, 3, app.get());
    Loose dest(std::vector<uint32_t>(3 * 3, 0x40641405u), 3, 3, app.get());
    dest.BlitF(&source, 0, 0, Rect(0, 0, 3, 3), Rect(0, 0, 3, 3), c.colour, c.mode);
    EXPECT_EQ(Bits(dest), Expected(3, 3, 0x40641405u, {{1, 0, c.expected}, {1, 1, c.expected}})) << c.name;
  }
}

TEST(RotatedBlit, PaletteSourcesAndAtlasWindowsAreSampled) {
  Loose parent(Reds(6, 4, [](int x, int y) { return 10 * (x + 1) + 40 * y; }), 6, 4);
  ASSERT_TRUE(parent.Palletize());
  auto shared = std::shared_ptr<MemoryImage>(&parent, [](MemoryImage*) {});
  MemoryImage window;
  const int rect[4] = {1, 1, 4, 3};
  window.SetAtlasParent(shared, rect);
  Loose dest(std::vector<uint32_t>(8 * 5, 0xFF000000u), 8, 5);
  // As the integer-position case, from parent (2, 1) and (3, 1), (2, 2), (3, 2).
  dest.BlitF(&window, 2, 1, Rect(0, 0, 4, 3), Rect(0, 0, 8, 5), Color::White, 0);
  EXPECT_EQ(Bits(dest), Expected(8, 5, 0xFF000000u,
                                 {{3, 1, 0xFF450000u}, {4, 1, 0xFF4F0000u}, {3, 2, 0xFF6D0000u}, {4, 2, 0xFF770000u}}));
}

TEST(StretchedBlit, ClipGivesTheMatchingPartOfTheSource) {
  struct Case {
    const char* name;
    Rect source, clip, dest;
    bool drawn;
    DoubleRect from;
    Rect to;
  };
  const Case cases[] = {
      {"right and bottom clipped", Rect(0, 0, 10, 10), Rect(0, 0, 5, 5), Rect(0, 0, 20, 20), true,
       DoubleRect(0, 0, 2.5, 2.5), Rect(0, 0, 5, 5)},
      {"left clipped", Rect(2, 3, 10, 5), Rect(0, 0, 100, 100), Rect(-10, 0, 20, 10), true, DoubleRect(7, 3, 5, 5),
       Rect(0, 0, 10, 10)},
      {"outside", Rect(0, 0, 4, 4), Rect(0, 0, 10, 10), Rect(20, 0, 4, 4), false, DoubleRect(), Rect()},
      {"empty destination", Rect(0, 0, 4, 4), Rect(0, 0, 10, 10), Rect(2, 2, 0, 4), false, DoubleRect(), Rect()},
  };
  for (const Case& c : cases) {
    DoubleRect from;
    Rect to;
    EXPECT_EQ(MemoryImage::StretchedClip(c.source, c.clip, c.dest, &from, &to), c.drawn) << c.name;
    if (!c.drawn) continue;
    EXPECT_EQ(from, c.from) << c.name;
    EXPECT_EQ(to, c.to) << c.name;
  }
}

TEST(StretchedBlit, FastDoublesByReadingEachColumnTwice) {
  // Opaque over opaque: the composite's weights are 255 and 1, so 255 comes out 254.
  Loose source({0xFFFF0000u, 0xFF0000FFu}, 2, 1);
  Loose dest(std::vector<uint32_t>(5, 0xFF000000u), 5, 1);
  dest.BlitStretched(&source, Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), Rect(0, 0, 5, 1), Color::White, 0, true);
  EXPECT_EQ(Bits(dest), (std::vector<uint32_t>{0xFFFE0000u, 0xFFFE0000u, 0xFF0000FEu, 0xFF0000FEu, 0xFF000000u}));
}

TEST(StretchedBlit, FastWithAColourDrawsNothingButMarksTheChange) {
  Loose source({0xFFFF0000u, 0xFF0000FFu}, 2, 1);
  Loose dest(std::vector<uint32_t>(4, 0xFF000000u), 4, 1);
  const int before = dest.mChangeCount;
  dest.BlitStretched(&source, Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), Rect(0, 0, 4, 1), Color(255, 255, 254), 0, true);
  EXPECT_EQ(Bits(dest), std::vector<uint32_t>(4, 0xFF000000u));
  EXPECT_EQ(dest.mChangeCount, before + 1);
}

TEST(StretchedBlit, FastSamplesStayInsideTheSource) {
  // A source rectangle reaching past the image's last column and row reads the last ones again.
  Loose source({0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu}, 2, 2);
  Loose dest(std::vector<uint32_t>(3 * 3, 0xFF000000u), 3, 3);
  dest.BlitStretched(&source, Rect(0, 0, 3, 3), Rect(0, 0, 3, 3), Rect(0, 0, 3, 3), Color::White, 0, true);
  EXPECT_EQ(Bits(dest), (std::vector<uint32_t>{0xFF0000FEu, 0xFF00FE00u, 0xFF00FE00u, 0xFFFE0000u, 0xFFFEFEFEu,
                                               0xFFFEFEFEu, 0xFFFE0000u, 0xFFFEFEFEu, 0xFFFEFEFEu}));
}

TEST(StretchedBlit, SmoothKeepsAnEvenValueWhenShrinkingAndAtOneToOne) {
  // 4 -> 2: every source column weighs 128, the row 256: v x 65536 >> 16 = v.
  for (uint32_t v : {0u, 1u, 77u, 128u, 254u, 255u}) {
    Loose source(std::vector<uint32_t>(4, Grey(v, v)), 4, 1);
    Loose dest(std::vector<uint32_t>(2, 0x12345678u), 2, 1);
    dest.BlitStretched(&source, Rect(0, 0, 2, 1), Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), Color::White, 3, false);
    EXPECT_EQ(Bits(dest), std::vector<uint32_t>(2, Grey(v, v))) << v;
  }
  // 1:1: 257 x 256 x v >> 16 = v for every v.
  std::vector<uint32_t> all;
  for (uint32_t v = 0; v < 256; ++v) all.push_back(Grey(v, 255 - v));
  Loose source(all, 256, 1);
  Loose dest(std::vector<uint32_t>(256, 0x12345678u), 256, 1);
  dest.BlitStretched(&source, Rect(0, 0, 256, 1), Rect(0, 0, 256, 1), Rect(0, 0, 256, 1), Color::White, 3, false);
  EXPECT_EQ(Bits(dest), all);
}

TEST(StretchedBlit, SmoothEnlargingInterpolatesBetweenNeighbours) {
  // 2 -> 4 across: step 1/3, left weights 257, 171, 85, 257 (the last has no right neighbour).
  Loose source({0xFF000000u, 0xFFFF0000u}, 2, 1);
  Loose dest(std::vector<uint32_t>(4, 0u), 4, 1);
  dest.BlitStretched(&source, Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), Rect(0, 0, 4, 1), Color::White, 3, false);
  EXPECT_EQ(Bits(dest), (std::vector<uint32_t>{0xFF000000u, 0xFF550000u, 0xFFAB0000u, 0xFFFF0000u}));
}

TEST(StretchedBlit, SmoothBlendsInEveryModeButACopyOfAFullColourSource) {
  // Alpha 128 at 1:1: copied as it is, or laid over opaque black with weight 128.
  struct Case {
    const char* name;
    int mode;
    bool palette;
    uint32_t expected;
  };
  const Case cases[] = {
      {"mode 3 copies", 3, false, 0x80C86432u},
      {"mode 0 blends", 0, false, 0xFF643219u},
      {"mode 3 from a palette blends", 3, true, 0xFF643219u},
  };
  for (const Case& c : cases) {
    Loose source(std::vector<uint32_t>(2, 0x80C86432u), 2, 1);
    if (c.palette) { ASSERT_TRUE(source.Palletize()); }
    Loose dest(std::vector<uint32_t>(2, 0xFF000000u), 2, 1);
    dest.BlitStretched(&source, Rect(0, 0, 2, 1), Rect(0, 0, 2, 1), Rect(0, 0, 2, 1), Color::White, c.mode, false);
    EXPECT_EQ(Bits(dest), std::vector<uint32_t>(2, c.expected)) << c.name;
  }
}

TEST(StretchedBlit, SmoothStaysInsideTheBuffersForSourcesOutsideTheImage) {
  // Source rectangles far past and wholly left of the image: the window is cut to the image,
  // weights aimed beyond the filter's cells are dropped and samples are kept inside the window,
  // so the second (each cell one source pixel at full weight) covers everything the first drew.
  Loose source(std::vector<uint32_t>(4, 0xFF808080u), 2, 2);
  Loose dest(std::vector<uint32_t>(4 * 4, 0xFF000000u), 4, 4);
  const int before = dest.mChangeCount;
  dest.BlitStretched(&source, Rect(0, 0, 4, 4), Rect(-6, -6, 40, 40), Rect(0, 0, 4, 4), Color::White, 0, false);
  dest.BlitStretched(&source, Rect(0, 0, 4, 4), Rect(-3, -3, 3, 3), Rect(0, 0, 4, 4), Color::White, 0, false);
  EXPECT_EQ(Bits(dest), std::vector<uint32_t>(4 * 4, 0xFF7F7F7Fu));
  EXPECT_EQ(dest.mChangeCount, before + 2);
}
