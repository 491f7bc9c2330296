#pragma once
// The framework's colour and rectangle values. Plain data: nothing clamps or checks the members.
#include <cstdint>

namespace Loom {

class Color {
public:
  Color() = default;
  Color(int red, int green, int blue) : mRed(red), mGreen(green), mBlue(blue) {}
  Color(int red, int green, int blue, int alpha) : mRed(red), mGreen(green), mBlue(blue), mAlpha(alpha) {}
  // Alpha in bits 24 to 31, red 16 to 23, green 8 to 15, blue 0 to 7; a zero top byte is transparent.
  explicit Color(uint32_t packed)
      : mRed(int((packed >> 16) & 0xFF)),
        mGreen(int((packed >> 8) & 0xFF)),
        mBlue(int(packed & 0xFF)),
        mAlpha(int((packed >> 24) & 0xFF)) {}
  // The other colour made opaque.
  Color(const Color& other, bool /*opaque*/) : mRed(other.mRed), mGreen(other.mGreen), mBlue(other.mBlue) {}

  // Channels are not masked: one above 255 spills into its neighbour's bits.
  uint32_t ToInt() const {
    return ((((uint32_t(mAlpha) << 8) | uint32_t(mRed)) << 8 | uint32_t(mGreen)) << 8) | uint32_t(mBlue);
  }

  int GetRed() const { return mRed; }
  int GetGreen() const { return mGreen; }
  int GetBlue() const { return mBlue; }
  int GetAlpha() const { return mAlpha; }

  bool operator==(const Color& o) const {
    return mRed == o.mRed && mGreen == o.mGreen && mBlue == o.mBlue && mAlpha == o.mAlpha;
  }
  bool operator!=(const Color& o) const { return !(*this == o); }

  static const Color White;

  int mRed = 0;
  int mGreen = 0;
  int mBlue = 0;
  int mAlpha = 255;
};

// Covers columns x to x + width - 1 and rows y to y + height - 1.
struct Rect {
  int mX = 0;
  int mY = 0;
  int mWidth = 0;
  int mHeight = 0;

  Rect() = default;
  Rect(int x, int y, int width, int height) : mX(x), mY(y), mWidth(width), mHeight(height) {}

  // Rectangles that only touch give a zero width or height at the touching edge; apart, all zero.
  Rect Intersection(const Rect& other) const;

  bool operator==(const Rect& o) const {
    return mX == o.mX && mY == o.mY && mWidth == o.mWidth && mHeight == o.mHeight;
  }
  bool operator!=(const Rect& o) const { return !(*this == o); }
};

struct DoubleRect {
  double mX = 0;
  double mY = 0;
  double mWidth = 0;
  double mHeight = 0;

  DoubleRect() = default;
  DoubleRect(double x, double y, double width, double height) : mX(x), mY(y), mWidth(width), mHeight(height) {}

  DoubleRect Intersection(const DoubleRect& other) const;

  bool operator==(const DoubleRect& o) const {
    return mX == o.mX && mY == o.mY && mWidth == o.mWidth && mHeight == o.mHeight;
  }
};

}  // namespace Loom
