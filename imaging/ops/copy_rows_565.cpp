#include "imaging/ops/copy_rows_565.h"

#include <cstring>

namespace quern::g {

namespace {

// The width tables' rounding in closed form, which a vector unit can run where it cannot look up
// a table: round(v * m / 255) = floor((2 m v + 255) / 510) = ((2 m v + 255) * 32897) >> 24 for
// every byte v and m = 31 or 63.
constexpr std::uint32_t narrow(std::uint32_t v, std::uint32_t m) { return ((2 * m * v + 255) * 32897) >> 24; }

static_assert(narrow(4, 31) == 0 && narrow(5, 31) == 1 && narrow(2, 63) == 0 && narrow(3, 63) == 1);
static_assert(narrow(255, 31) == 31 && narrow(255, 63) == 63 && narrow(128, 31) == 16);

}  // namespace

__attribute__((target_clones("avx2", "default"))) void copy_row_565_from_8888(std::uint8_t* dst,
                                                                              const std::uint8_t* src, int n) {
  for (int i = 0; i < n; ++i) {
    std::uint32_t p;
    std::memcpy(&p, src + 4 * i, 4);
    const std::uint16_t w = static_cast<std::uint16_t>(narrow(p >> 16 & 0xFF, 31) << 11 |
                                                       narrow(p >> 8 & 0xFF, 63) << 5 | narrow(p & 0xFF, 31));
    std::memcpy(dst + 2 * i, &w, 2);
  }
}

}  // namespace quern::g
