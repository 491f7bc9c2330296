/*
 * Builds, on first use, the lookup tables for turning YUV into RGB with 16-bit fixed-point
 * integers, and hands out one shared read-only copy.
 */
#include "platform/yuv_tables.h"

namespace platform {
namespace media {

namespace {

constexpr int kFix = 16;
constexpr int kHalf = 1 << (kFix - 1);

YuvTables build() {
  YuvTables t;
  for (int i = 0; i < 256; ++i) {
    const int c = i - 128;
    t.v_to_r[i] = static_cast<int16_t>((89858 * c + kHalf) >> kFix);
    // Only u_to_g carries the rounding half, so the sum of both green terms holds it once.
    t.u_to_g[i] = -22014 * c + kHalf;
    t.v_to_g[i] = -45773 * c;
    t.u_to_b[i] = static_cast<int16_t>((113618 * c + kHalf) >> kFix);
  }
  for (int j = YuvTables::kClipMin; j <= YuvTables::kClipMax; ++j) {
    // Luma 16 gives 0 and luma 235 gives 255; results outside 0 to 255 are clamped.
    const int k = (76283 * (j - 16) + kHalf) >> kFix;
    t.clip[j - YuvTables::kClipMin] = static_cast<uint8_t>(k < 0 ? 0 : k > 255 ? 255 : k);
  }
  return t;
}

}  // namespace

const YuvTables& yuv_tables() {
  static const YuvTables tables = build();
  return tables;
}

}  // namespace media
}  // namespace platform
