#pragma once
// YUV 4:2:0 to RGB tables, ITU-R BT.601 studio range in 16.16 fixed point (Y 16 is black, 235
// white), built once per process on first use. The video images and the Theora kit convert
// through the same tables.
#include <cstdint>

namespace platform {
namespace media {

struct YuvTables {
  // Offsets indexed by V or U: red (V), green (both, summed and shifted), blue (U).
  int16_t v_to_r[256];
  int32_t v_to_g[256];
  int32_t u_to_g[256];  // carries the rounding half
  int16_t u_to_b[256];
  // The scaled and clamped luma L(j) for j = kClipMin .. kClipMax, every Y plus offset.
  static constexpr int kClipMin = -227;
  static constexpr int kClipMax = 481;
  uint8_t clip[kClipMax - kClipMin + 1];

  uint8_t L(int j) const { return clip[j - kClipMin]; }
  int red(int y, int v) const { return L(y + v_to_r[v]); }
  int green(int y, int u, int v) const { return L(y + ((u_to_g[u] + v_to_g[v]) >> 16)); }
  int blue(int y, int u) const { return L(y + u_to_b[u]); }
};

const YuvTables& yuv_tables();

}  // namespace media
}  // namespace platform
