// Software fills, lines and blits of memory images, against pixels worked out by hand from the
// integer rules: composite weights out of 256, lanes truncated as they are written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "framework/media/memory_image.h"
#include "framework/media/trunc_int.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/recording_services.h"
#include "memory_image_fixture.h"

using Loom::Color;
using Loom::MemoryImage;
using Loom::Rect;
using media_test::Bits;
using media_test::Expected;
using media_test::Loose;
using media_test::Plot;
using media_test::WithApp;

namespace {

std::vector<uint32_t> Filled(int count, uint32_t pixel) { return std::vector<uint32_t>(count, pixel); }

}  // namespace

TEST(MemoryImageFill, CompositeOfEveryKindOfDestination) {
  struct Case {
    const char* name;
    uint32_t under;
    Color colour;
    uint32_t expected;
  };
  const Case cases[] = {
      {"clear colour over clear pixel gives 0", 0x00FFFFFF, Color(10, 20, 30, 0), 0x00000000},
      {"clear colour over opaque pixel changes nothing", 0xFF112233, Color(10, 20, 30, 0), 0xFF112233},
      {"opaque colour is stored", 0x80112233, Color(1, 2, 3, 255), 0xFF010203},
      // newA 255, sw 128, dw 128
      {"half over opaque black", 0xFF000000, Color(200, 100, 50, 128), 0xFF643219},
      // newA 128, sw 255, dw 1
      {"half over clear white", 0x00FFFFFF, Color(200, 100, 50, 128), 0x80C86432},
      // newA 128 + 127 * 128 / 255 = 191, sw 32640 / 191 = 170, dw 86
      {"half over half", 0x80204060, Color(200, 100, 50, 128), 0xBF8F5741},
  };
  for (const Case& c : cases) {
    for (int mode : {0, 1, 2}) {
      SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(mode));
      Loose image(Filled(6, 0xFF0000FF), 3, 2);
      image.GetBits()[1] = c.under;
      image.GetBits()[4] = c.under;
      image.FillRect(Rect(1, 0, 1, 2), c.colour, mode);
      EXPECT_EQ(Bits(image), Expected(3, 2, 0xFF0000FF, {{1, 0, c.expected}, {1, 1, c.expected}}));
    }
  }
}

TEST(MemoryImageFill, EmptyRectanglesDrawNothingButCountAsChanges) {
  Loose image(Filled(4, 0xFF123456), 2, 2);
  const Rect empties[] = {Rect(0, 0, 0, 2), Rect(0, 0, 2, 0), Rect(0, 0, -1, 2), Rect(0, 0, 2, -3)};
  for (const Rect& r : empties) {
    image.GetRLAlphaData();
    const int changes = image.mChangeCount;
    image.FillRect(r, Color(1, 2, 3, 255), 0);
    image.ClearRect(r);
    EXPECT_EQ(image.mChangeCount, changes + 2);
    EXPECT_EQ(image.mRLAlphaData, nullptr) << "the caches go";
    EXPECT_EQ(Bits(image), Filled(4, 0xFF123456));
  }
}

TEST(MemoryImageFill, PurgedPixelsAreRestoredBeforeDrawing) {
  std::vector<uint32_t> pixels(64);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | uint32_t(i / 8);
  Loose image(pixels, 8, 8);
  image.PurgeBits();
  ASSERT_EQ(image.mBits, nullptr);
  image.ClearRect(Rect(2, 3, 2, 1));
  pixels[3 * 8 + 2] = pixels[3 * 8 + 3] = 0;
  EXPECT_EQ(Bits(image), pixels);
  EXPECT_EQ(image.mPackedBits, nullptr) << "the packed copy is stale";
}

TEST(MemoryImageFill, CoverageScalesTheColourAlpha) {
  // The mask's origin is (1, 2) with 4 bytes a row; the span (y 3, x 2) starts at byte 5.
  const uint8_t mask[8] = {9, 9, 9, 9, 9, 255, 0, 255};
  const Loom::Span spans[] = {{3, 2, 3}};
  Loose image(Filled(20, 0xFF000000), 5, 4);
  image.FillSpansWithCoverage(spans, 1, Color(200, 100, 50, 255), 1, mask, 1, 2, 4, 77);
  // a = 255 * 256 >> 8 = 255 over opaque: sw 255, dw 1; the middle byte 0 gives a = 0.
  EXPECT_EQ(Bits(image), Expected(5, 4, 0xFF000000, {{2, 3, 0xFFC76331}, {4, 3, 0xFFC76331}}));

  // Alpha 128 under mask byte 127: a = 128 * 128 >> 8 = 64.
  const uint8_t half[1] = {127};
  const Loom::Span one[] = {{0, 0, 1}};
  image.FillSpansWithCoverage(one, 1, Color(200, 100, 50, 128), 0, half, 0, 0, 1, 0);
  EXPECT_EQ(image.GetBits()[0], 0xFF32190Cu);
}

TEST(MemoryImageLines, PlainLines) {
  struct Case {
    const char* name;
    double x1, y1, x2, y2;
    Color colour;
    int mode;
    std::vector<Plot> plots;
  };
  const uint32_t white254 = 0xFFFEFEFE;
  // Translucent red (255, 0, 0, 128) over 0xFF204060: the colour scaled to 128 then to 127; the
  // destination kept at 128/256 rounded; alpha replaced by 255.
  const uint32_t halfRed = 0xFF8F2030;
  const Case cases[] = {
      {"x-major white", 0, 0, 4, 2, Color(255, 255, 255, 255), 0,
       {{0, 0, white254}, {1, 0, white254}, {2, 1, white254}, {3, 1, white254}, {4, 2, white254}}},
      {"ends swapped", 4, 2, 0, 0, Color(255, 255, 255, 255), 0,
       {{0, 0, white254}, {1, 0, white254}, {2, 1, white254}, {3, 1, white254}, {4, 2, white254}}},
      {"a fractional start moves the first step", 0, 0.5, 4, 2.5, Color(255, 255, 255, 255), 0,
       {{0, 0, white254}, {1, 1, white254}, {2, 1, white254}, {3, 2, white254}, {4, 2, white254}}},
      {"a minor step out of the ends' box ends the line", 0, 0, 3, 0.9, Color(255, 255, 255, 255), 0,
       {{0, 0, white254}, {1, 0, white254}, {2, 0, white254}}},
      {"y-major upwards", 1, 3, 0, 0, Color(255, 255, 255, 255), 0,
       {{0, 0, white254}, {0, 1, white254}, {1, 2, white254}, {1, 3, white254}}},
      {"translucent", 0, 0, 2, 1, Color(255, 0, 0, 128), 0, {{0, 0, halfRed}, {1, 0, halfRed}, {2, 1, halfRed}}},
      {"horizontal is a fill", 2, 3, 4.9, 3, Color(1, 2, 3, 255), 0,
       {{2, 3, 0xFF010203}, {3, 3, 0xFF010203}, {4, 3, 0xFF010203}}},
      {"vertical is a fill in any mode", 3.7, 4.0, 3.7, 1.0, Color(1, 2, 3, 255), 2,
       {{3, 1, 0xFF010203}, {3, 2, 0xFF010203}, {3, 3, 0xFF010203}, {3, 4, 0xFF010203}}},
      {"mode 2 draws nothing", 0, 0, 4, 2, Color(255, 255, 255, 255), 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loose image(Filled(48, 0xFF204060), 8, 6);
    const int changes = image.mChangeCount;
    image.DrawLine(c.x1, c.y1, c.x2, c.y2, c.colour, c.mode);
    EXPECT_EQ(Bits(image), Expected(8, 6, 0xFF204060, c.plots));
    EXPECT_EQ(image.mChangeCount, changes + 1);
  }
  // (2, 5) to (7, 5) fills (2, 5, 6, 1).
  Loose image(Filled(80, 0), 10, 8);
  image.DrawLine(2.0, 5.0, 7.0, 5.0, Color(9, 8, 7, 255), 0);
  std::vector<Plot> row;
  for (int x = 2; x <= 7; ++x) row.push_back({x, 5, 0xFF090807});
  EXPECT_EQ(Bits(image), Expected(10, 8, 0, row));
}

TEST_F(WithApp, AdditiveLinesSaturateAndTakeTheIntegerStart) {
  Loose image(Filled(48, 0x10643C00), 8, 6, app.get());
  // (0, 0.5) to (4, 2.5) starts its decision at 2 * 2 - 4 = 0, not from the fraction.
  image.DrawLine(0, 0.5, 4, 2.5, Color(200, 0, 255, 255), 1);
  const uint32_t added = 0xFFFF3CFF;
  EXPECT_EQ(Bits(image), Expected(8, 6, 0x10643C00,
                                  {{0, 0, added}, {1, 0, added}, {2, 1, added}, {3, 1, added}, {4, 2, added}}));

  // The colour is weighted by its alpha: 200 * 51 / 255 = 40.
  Loose faint(Filled(4, 0xFF000000), 2, 2, app.get());
  faint.DrawLine(0, 0, 1, 1, Color(200, 0, 0, 51), 1);
  EXPECT_EQ(Bits(faint), Expected(2, 2, 0xFF000000, {{0, 0, 0xFF280000}, {1, 1, 0xFF280000}}));
}

TEST(MemoryImageLines, SmoothLines) {
  // White over opaque black at coverage w: every channel is 255 w >> 8 (w 255 gives 254).
  Loose image(Filled(24, 0xFF000000), 6, 4);
  image.DrawLineSmooth(0.0, 0.0, 4.0, 2.0, Color::White, 0);
  // Gradient 32768: the accumulator alternates between half and a carry into the next row;
  // the pixel under each half-covered one takes the other half, and coverage 0 changes nothing.
  EXPECT_EQ(Bits(image), Expected(6, 4, 0xFF000000,
                                  {{0, 0, 0xFFFEFEFE},
                                   {1, 0, 0xFF7E7E7E},
                                   {1, 1, 0xFF7F7F7F},
                                   {2, 1, 0xFFFEFEFE},
                                   {3, 1, 0xFF7E7E7E},
                                   {3, 2, 0xFF7F7F7F},
                                   {4, 2, 0xFF7E7E7E}}));

  // Both ends in pixel (1, 1): the start offsets give 0.2 * 0.2 * 65536 = 2621, coverage 245,
  // and the pixel is drawn twice: red 255 * 245 >> 8 = 244, then (255 * 245 + 244 * 11) >> 8.
  Loose one(Filled(16, 0xFF000000), 4, 4);
  one.DrawLineSmooth(1.2, 1.2, 1.7, 1.6, Color(255, 0, 0, 255), 0);
  EXPECT_EQ(Bits(one), Expected(4, 4, 0xFF000000, {{1, 1, 0xFFFE0000}}));

  Loose additive(Filled(16, 0xFF000000), 4, 4);
  const int changes = additive.mChangeCount;
  additive.DrawLineSmooth(0.0, 0.0, 3.0, 2.0, Color::White, 1);
  EXPECT_EQ(Bits(additive), Filled(16, 0xFF000000)) << "smooth lines are normal only";
  EXPECT_EQ(additive.mChangeCount, changes + 1);
}

TEST(MemoryImageLines, SmoothLinesStayInsideTheImage) {
  // Lines inside an 8 x 4 image along its last row or column. The walk may only touch the
  // allowed pixels; anything past the last pixel is the guard word (and AddressSanitizer's).
  struct Case {
    const char* name;
    double x1, y1, x2, y2;
    bool row;  // allowed: the last row, else the last column
  };
  const Case cases[] = {
      {"last row, falling back up", 0.5, 3.9, 7.5, 3.1, true},
      {"last row, going down", 0.5, 3.1, 7.5, 3.9, true},
      {"last column, falling back left", 7.9, 0.5, 7.1, 3.5, false},
      {"last column, going right", 7.1, 0.5, 7.9, 3.5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loose image(Filled(32, 0xFF000000), 8, 4);
    image.DrawLineSmooth(c.x1, c.y1, c.x2, c.y2, Color::White, 0);
    const std::vector<uint32_t> after = Bits(image);
    int drawn = 0;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool allowed = c.row ? y == 3 : x == 7;
        const uint32_t p = after[size_t(y) * 8 + x];
        if (!allowed) {
          EXPECT_EQ(p, 0xFF000000u) << "pixel " << x << "," << y;
        }
        drawn += p != 0xFF000000u;
      }
    EXPECT_GE(drawn, 2);
    EXPECT_EQ(image.mBits.load()[32], MemoryImage::kGuardWord);
  }
}

TEST(MemoryImageLines, SteepGradientsAreClampedBeforeConversion) {
  EXPECT_EQ(Loom::TruncToInt64(5.3e20), INT64_MAX);
  EXPECT_EQ(Loom::TruncToInt64(-1e300), INT64_MIN);
  EXPECT_EQ(Loom::TruncToInt64(std::nan("")), 0);
  EXPECT_EQ(Loom::TruncToInt64(-65536.9), -65536);
  // Ends 2^-53 apart across a column boundary: the gradient is 0.9 / 1.1e-16 * 65536. Without
  // steps it is never added; both ends are drawn fully covered.
  Loose image(Filled(4, 0xFF000000), 2, 2);
  image.DrawLineSmooth(0.99999999999999989, 0.0, 1.0, 0.9, Color::White, 0);
  EXPECT_EQ(Bits(image), Expected(2, 2, 0xFF000000, {{0, 0, 0xFFFEFEFE}, {1, 0, 0xFFFEFEFE}}));
}

TEST(MemoryImageBlit, AlphaBlendOntoEachKindOfDestination) {
  struct Case {
    const char* name;
    uint32_t source;
    uint32_t dest;
    bool destHasAlpha;
    Color colour;
    uint32_t expected;
  };
  const Case cases[] = {
      {"opaque copies", 0xFFC86432, 0xFF204060, false, Color::White, 0xFFC86432},
      {"clear skips", 0x00C86432, 0xFF204060, false, Color::White, 0xFF204060},
      // lerp(d, s, 128, 128)
      {"half over opaque", 0x80C86432, 0xFF204060, false, Color::White, 0xFF745249},
      // newA 128, sw 255, dw 1: lerp(d, s, 255, 1)
      {"half over clear", 0x80C86432, 0x00204060, true, Color::White, 0x80C76331},
      // grey: a = 255 * 128 / 255 = 128
      {"grey tint", 0xFFC86432, 0xFF204060, false, Color(255, 255, 255, 128), 0xFF735148},
      // grey with r = 0: only (d dw) >> 8 stays
      {"black tint, opaque source", 0xFFC86432, 0xFF204060, false, Color(0, 0, 0, 255), 0xFF000000},
      {"black tint, half source", 0x80C86432, 0xFF204060, false, Color(0, 0, 0, 255), 0xFF102030},
      {"colour tint", 0xFFC86432, 0xFF204060, false, Color(255, 0, 128, 255), 0xFFC60018},
      {"colour tint, half source", 0x80C86432, 0xFF204060, false, Color(255, 0, 128, 255), 0xFF73203C},
      {"tint of alpha 0", 0xFFC86432, 0x00204060, true, Color(255, 0, 128, 0), 0x00204060},
  };
  for (const Case& c : cases) {
    for (bool palette : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (palette ? ", palette source" : ""));
      Loose source({c.source, 0xFF000000}, 2, 1);
      if (palette) {
        ASSERT_TRUE(source.Palletize());
      }
      Loose dest(Filled(4, c.dest), 2, 2);
      if (c.destHasAlpha) dest.SetForcedAlphaMode(true, true);
      ASSERT_EQ(dest.mHasAlpha || dest.mHasTrans, c.destHasAlpha);
      const int changes = dest.mChangeCount;
      dest.Blit(&source, 1, 1, Rect(0, 0, 1, 1), c.colour, 0);
      EXPECT_EQ(Bits(dest), (std::vector<uint32_t>{c.dest, c.dest, c.dest, c.expected}));
      EXPECT_EQ(dest.mChangeCount, changes + 1);
    }
  }
}

TEST(MemoryImageBlit, OpaqueSourceCopiesExactly) {
  std::vector<uint32_t> pixels(16);
  for (size_t i = 0; i < 16; ++i) pixels[i] = 0xFF000000u | uint32_t(i * 0x0F1F2F);
  Loose source(pixels, 4, 4);
  Loose dest(Filled(16, 0xFF808080), 4, 4);
  dest.Blit(&source, 0, 0, Rect(0, 0, 4, 4), Color::White, 0);
  EXPECT_EQ(Bits(dest), pixels);

  // Purged pixels on either side are restored first.
  std::vector<uint32_t> plain = Filled(16, 0xFF112233);
  plain[2] = 0xFF445566;
  Loose packed(plain, 4, 4), purged(Filled(16, 0xFF808080), 4, 4);
  purged.PurgeBits();
  packed.PurgeBits();
  ASSERT_EQ(purged.mBits, nullptr);
  ASSERT_EQ(packed.mBits, nullptr);
  purged.Blit(&packed, 2, 3, Rect(1, 0, 2, 1), Color::White, 0);
  EXPECT_EQ(Bits(purged), Expected(4, 4, 0xFF808080, {{2, 3, 0xFF112233}, {3, 3, 0xFF445566}}));
}

TEST(MemoryImageBlit, ClippingMovesTheSourceOrigin) {
  // A 12 x 13 source of distinct opaque pixels; its rectangle (1, 1, 10, 10) drawn at (-2, -3)
  // onto a 10 x 10 image writes the 8 x 7 pixels from (0, 0), read from source (3, 4) on.
  std::vector<uint32_t> pixels(12 * 13);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | uint32_t(i);
  Loose source(pixels, 12, 13);
  for (bool mirror : {false, true}) {
    SCOPED_TRACE(mirror ? "mirrored" : "plain");
    Loose dest(Filled(100, 0xFF808080), 10, 10);
    if (mirror) {
      dest.BlitMirrored(&source, -2, -3, Rect(1, 1, 10, 10), Color::White, 0);
    } else {
      dest.Blit(&source, -2, -3, Rect(1, 1, 10, 10), Color::White, 0);
    }
    std::vector<Plot> plots;
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 8; ++x) {
        // A clipped mirrored row is not re-mirrored: source column 3 lands in the last column.
        const int sx = mirror ? 3 + (7 - x) : 3 + x;
        plots.push_back({x, y, pixels[size_t(4 + y) * 12 + sx]});
      }
    EXPECT_EQ(Bits(dest), Expected(10, 10, 0xFF808080, plots));
  }
}

TEST(MemoryImageBlit, MirroredRowsRunBackwards) {
  const uint32_t a = 0xFF0000AA, b = 0x800000BB, c = 0xFF0000CC;
  Loose source({a, b, c}, 3, 1);
  for (bool destHasAlpha : {false, true}) {
    SCOPED_TRACE(destHasAlpha ? "per pixel" : "run length");
    Loose dest(Filled(3, 0xFF000000), 3, 1);
    if (destHasAlpha) dest.SetForcedAlphaMode(false, true);
    dest.BlitMirrored(&source, 0, 0, Rect(0, 0, 3, 1), Color::White, 0);
    // The composite weighs an opaque pixel 255/256 and the destination 1/256: 204 gives 203.
    const std::vector<uint32_t> expected =
        destHasAlpha ? std::vector<uint32_t>{0xFF0000CB, 0xFF00005D, 0xFF0000A9} : std::vector<uint32_t>{c, 0xFF00005D, a};
    EXPECT_EQ(Bits(dest), expected);
  }
}

TEST(MemoryImageBlit, RunsGiveThePixelByPixelRule) {
  // Rows of a sprite with clear, opaque and translucent runs, one longer than a table byte
  // holds, drawn whole and from the middle of runs, plain and mirrored, onto an opaque image.
  // Each pixel must come out as the rule for its own alpha says, whatever run it sits in:
  // opaque copied, clear skipped, translucent lerp(d, s, sa, 256 - sa) made opaque.
  const int w = 300, h = 3;
  std::mt19937 random(7);
  std::vector<uint32_t> sprite(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int band = (x + 13 * y) / (x < 280 ? 7 : 1);
      const uint32_t alpha = x < 260 && y == 1 ? 0 : band % 3 == 0 ? 0 : band % 3 == 1 ? 255 : random() % 254 + 1;
      sprite[size_t(y) * w + x] = alpha << 24 | (random() & 0xFFFFFF);
    }
  const int dw = w + 20, dh = h + 2;
  std::vector<uint32_t> under(size_t(dw) * dh);
  for (auto& p : under) p = 0xFF000000u | (random() & 0xFFFFFF);
  Loose source(sprite, w, h);
  const Rect parts[] = {Rect(0, 0, w, h), Rect(5, 1, 290, 2)};
  for (const Rect& part : parts)
    for (bool mirror : {false, true}) {
      SCOPED_TRACE(std::to_string(part.mX) + (mirror ? " mirrored" : ""));
      std::vector<uint32_t> expected = under;
      for (int y = 0; y < part.mHeight; ++y)
        for (int x = 0; x < part.mWidth; ++x) {
          const uint32_t s = sprite[size_t(part.mY + y) * w + part.mX + x];
          uint32_t& d = expected[size_t(1 + y) * dw + 3 + (mirror ? part.mWidth - 1 - x : x)];
          const uint32_t sa = s >> 24;
          const uint32_t rb = (((d & 0xFF00FF) * (256 - sa) >> 8) + ((s & 0xFF00FF) * sa >> 8)) & 0xFF00FF;
          const uint32_t g = (((d & 0xFF00) * (256 - sa) >> 8) + ((s & 0xFF00) * sa >> 8)) & 0xFF00;
          if (sa == 255) d = s;
          if (sa != 0 && sa != 255) d = 0xFF000000u | rb | g;
        }
      Loose dest(under, dw, dh);
      ASSERT_FALSE(dest.mHasAlpha || dest.mHasTrans);
      if (mirror) {
        dest.BlitMirrored(&source, 3, 1, part, Color::White, 0);
      } else {
        dest.Blit(&source, 3, 1, part, Color::White, 0);
      }
      EXPECT_EQ(Bits(dest), expected);
    }
}

TEST(MemoryImageBlit, WhatDrawsNothing) {
  Loose source(Filled(4, 0xFFFFFFFF), 2, 2);
  Loom::Image notMemory;
  notMemory.mWidth = notMemory.mHeight = 2;
  struct Case {
    const char* name;
    Loom::Image* source;
    int x;
    int mode;
  };
  const Case cases[] = {
      {"mode 2", &source, 0, 2},
      {"not a memory image", &notMemory, 0, 0},
      {"not a memory image, additive", &notMemory, 0, 1},
      {"clipped away", &source, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loose dest(Filled(4, 0xFF000000), 2, 2);
    const int changes = dest.mChangeCount;
    dest.Blit(c.source, c.x, 0, Rect(0, 0, 2, 2), Color::White, c.mode);
    dest.BlitMirrored(c.source, c.x, 0, Rect(0, 0, 2, 2), Color::White, c.mode);
    EXPECT_EQ(Bits(dest), Filled(4, 0xFF000000));
    EXPECT_EQ(dest.mChangeCount, changes);
  }
}

TEST(MemoryImageBlit, AtlasWindowsDrawFromTheirParent) {
  auto parent = std::make_shared<Loose>(std::vector<uint32_t>{1, 2, 3, 0xFF000004, 5, 0xFF000006}, 3, 2);
  Loom::Image window;
  const int rect[4] = {1, 1, 2, 1};
  window.SetAtlasParent(parent, rect);
  Loose dest(Filled(2, 0xFF000000), 2, 1);
  dest.Blit(&window, 0, 0, Rect(0, 0, 2, 1), Color::White, 0);
  EXPECT_EQ(Bits(dest), (std::vector<uint32_t>{0xFF000000, 0xFF000006}));
}

TEST_F(WithApp, AdditiveBlits) {
  struct Case {
    const char* name;
    uint32_t source;
    Color colour;
    uint32_t expected;  // over 0x40C81E0A
  };
  const Case cases[] = {
      // 200 + 100 saturates; the destination alpha stays
      {"white, opaque source", 0xFF641414, Color::White, 0x40FF321E},
      // (100 * 128) >> 8 = 50 each
      {"white, translucent source", 0x80646464, Color::White, 0x40FA503C},
      // factors 255, 128, 0: (255 * 100) >> 8 = 99, (100 * 128) >> 8 = 50
      {"tinted, opaque source", 0xFF646464, Color(255, 128, 0, 255), 0x40FF500A},
      // (255 * 100 * 128) >> 16 = 49, (128 * 100 * 128) >> 16 = 25; the blue factor is 0
      {"tinted, translucent source", 0x80646464, Color(255, 128, 0, 255), 0x40F9370A},
  };
  for (const Case& c : cases) {
    for (bool palette : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (palette ? ", palette source" : ""));
      // A translucent pixel beside it makes the source's has-alpha flag follow the case.
      const uint32_t neighbour = (c.source >> 24) == 255 ? 0xFF000000 : 0x80000000;
      Loose source({neighbour, c.source}, 2, 1, app.get());
      if (palette) {
        ASSERT_TRUE(source.Palletize());
      }
      Loose dest(Filled(3, 0x40C81E0A), 3, 1, app.get());
      dest.Blit(&source, 1, 0, Rect(0, 0, 2, 1), c.colour, 1);
      EXPECT_EQ(Bits(dest)[2], c.expected);
      Loose mirrored(Filled(3, 0x40C81E0A), 3, 1, app.get());
      mirrored.BlitMirrored(&source, 1, 0, Rect(0, 0, 2, 1), c.colour, 1);
      EXPECT_EQ(Bits(mirrored)[1], c.expected) << "source column 1 lands in the first column";
    }
  }
  // Only clear and opaque pixels: added without alpha weighting, transparent colour included.
  Loose keyed({0x00102030}, 1, 1, app.get());
  ASSERT_TRUE(keyed.mHasTrans && !keyed.mHasAlpha);
  Loose dest(Filled(1, 0xFF010101), 1, 1, app.get());
  dest.Blit(&keyed, 0, 0, Rect(0, 0, 1, 1), Color::White, 1);
  EXPECT_EQ(Bits(dest)[0], 0xFF112131u);
}
