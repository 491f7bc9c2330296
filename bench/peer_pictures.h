#pragma once
// What the benchmarks against a peer share: the sample picture both sides draw, pixman's
// premultiplied rounding, and the check that both sides drew the same picture before a time
// is reported.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>

namespace bench {

// A deterministic picture with every kind of alpha a sprite has: clear, opaque and in between,
// in blocks of 16 pixels as sprites have them.
inline std::uint32_t sample_pixel(int x, int y) {
  const std::uint32_t colour = (static_cast<std::uint32_t>(x * 7 + y * 3) & 0xFF) << 16 |
                               (static_cast<std::uint32_t>(x ^ y) & 0xFF) << 8 |
                               (static_cast<std::uint32_t>(x + y * 5) & 0xFF);
  const int band = (x / 16 + y / 16) % 4;
  const std::uint32_t alpha = band == 0 ? 0 : band == 1 ? 255 : static_cast<std::uint32_t>((x * 3 + y) & 0xFF);
  return alpha << 24 | colour;
}

// a * c / 255 rounded, as pixman's premultiplied pixels hold it.
inline int premultiplied(int c, int a) { return (c * a + 127) / 255; }

inline void count_pixels(benchmark::State& state, int w, int h) {
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(w) * h);
}

// A ratio means something only when both sides drew the same picture: draw() draws once on each
// side and gives the largest channel difference. Checked once per key; false, with the reason
// given to the benchmark, when it is beyond bound.
template <class Draw>
bool same_picture(benchmark::State& state, const std::string& key, int bound, Draw draw) {
  static std::map<std::string, int> checked;
  auto it = checked.find(key);
  if (it == checked.end()) it = checked.emplace(key, draw()).first;
  state.counters["largest_difference"] = it->second;
  if (it->second <= bound) return true;
  state.SkipWithError(("the pictures differ by " + std::to_string(it->second) + " steps: not the same work").c_str());
  return false;
}

}  // namespace bench
