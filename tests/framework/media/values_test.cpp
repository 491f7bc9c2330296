#include <gtest/gtest.h>

#include "framework/media/color.h"

using Loom::Color;
using Loom::DoubleRect;
using Loom::Rect;

TEST(ColorTest, ConstructorsAndPackedForm) {
  EXPECT_EQ(Color(), Color(0, 0, 0, 255));
  EXPECT_EQ(Color(1, 2, 3), Color(1, 2, 3, 255));
  // A zero top byte is transparent, not opaque.
  EXPECT_EQ(Color(0x00FF0000u), Color(255, 0, 0, 0));
  // The alpha is masked after the shift, never -1.
  EXPECT_EQ(Color(0xFF102030u), Color(0x10, 0x20, 0x30, 255));
  EXPECT_EQ(Color(Color(9, 8, 7, 6), true), Color(9, 8, 7, 255));
  EXPECT_EQ(Color::White, Color(255, 255, 255, 255));
}

TEST(ColorTest, ToIntIsUnmasked) {
  struct Case {
    Color color;
    uint32_t packed;
  } cases[] = {
      {Color(255, 255, 255, 255), 0xFFFFFFFFu},
      {Color(0x12, 0x34, 0x56, 0x78), 0x78123456u},
      {Color(0, 0, 0, 0), 0u},
      // Blue 256 spills into green's lowest bit; green 0x1FF into red's.
      {Color(0, 0, 256, 0), 0x00000100u},
      {Color(0, 0x1FF, 0, 0), 0x0001FF00u},
  };
  for (const auto& c : cases) EXPECT_EQ(c.color.ToInt(), c.packed) << std::hex << c.packed;
  EXPECT_NE(Color(1, 2, 3, 4), Color(1, 2, 3, 5));
}

TEST(RectTest, IntersectionTable) {
  struct Case {
    Rect a, b, result;
  } cases[] = {
      {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}},
      {{0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}},  // touching: zero width at the edge
      {{0, 0, 10, 10}, {11, 0, 5, 5}, {0, 0, 0, 0}},   // apart
      {{0, 0, 10, 10}, {0, 0, 10, 10}, {0, 0, 10, 10}},
      {{0, 0, 10, 10}, {2, 2, -5, 3}, {0, 0, 0, 0}},
      {{3, 4, 2, 2}, {0, 0, 100, 100}, {3, 4, 2, 2}},
      // Edges past the int range do not wrap.
      {{2147483000, 0, 2000, 5}, {2147483500, 0, 2000, 5}, {2147483500, 0, 1500, 5}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a.Intersection(c.b), c.result);
    EXPECT_EQ(c.b.Intersection(c.a), c.result);
  }
}

TEST(RectTest, DoubleIntersection) {
  EXPECT_EQ(DoubleRect(0, 0, 1.5, 1.5).Intersection(DoubleRect(0.5, 1.5, 4, 4)), DoubleRect(0.5, 1.5, 1, 0));
  EXPECT_EQ(DoubleRect(0, 0, 1, 1).Intersection(DoubleRect(1.25, 0, 1, 1)), DoubleRect());
}
