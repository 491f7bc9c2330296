#pragma once
// What every binary pair body shares: its arguments, its two locks and its row loop. A body
// locks the destination at (x, y) with the source rectangle's size, then the source rectangle,
// and walks both row by row; the size comes from the source rectangle alone.
#include <climits>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "q/g/image.h"
#include "q/g/op.h"
#include "q/g/pixel_types.h"

namespace quern::g {

struct PairArgs {
  Image* dst;
  int x;
  int y;
  Image* src;
  Rect source;
};

// A null source rectangle stands for the whole source.
inline PairArgs pair_args(const BOp& op) {
  if (!op.src) throw std::invalid_argument("binary operation without a source image");
  return PairArgs{op.image, op.rect->left, op.rect->top, op.src, op.src_rect ? *op.src_rect : op.src->rect()};
}

// Destination lock first, then the source's; an exception from the second releases the first.
struct PairLocks {
  explicit PairLocks(const PairArgs& a)
      : w(a.source.width()),
        h(a.source.height()),
        target{a.x, a.y, a.x + w, a.y + h},
        dst_lock(*a.dst, &target, Image::read_write),
        src_lock(*a.src, &a.source, Image::read_only) {}

  // A lock without pixels (a lost device) reads and writes nothing.
  bool empty() const { return w <= 0 || h <= 0 || !dst_lock.bits || !src_lock.bits; }

  int w;
  int h;
  Rect target;
  Image::Lock dst_lock;
  Image::Lock src_lock;
};

// Source pixels read in their own format.
template <class S>
struct PixelSource {
  using Pixel = S;
  static constexpr int size = sizeof(S);
  S read(const std::uint8_t* p) const { return load_pixel<S>(p); }
  bool is_key(const std::uint8_t* p, std::uint32_t key) const { return equals_key(load_pixel<S>(p), key); }
};

// Index bytes read as their palette entries, already converted to the destination's format D.
// The key is compared with the whole index as a 32-bit value, so a key above 255 never matches.
template <class D>
struct PaletteSource {
  using Pixel = D;
  static constexpr int size = 1;
  D read(const std::uint8_t* p) const { return load_pixel<D>(table + *p * sizeof(D)); }
  bool is_key(const std::uint8_t* p, std::uint32_t key) const { return *p == key; }

  const std::uint8_t* table;
};

// row(destination row, source row) for each of the locks' rows, top to bottom.
template <class RowFn>
void pair_rows(const PairLocks& locks, RowFn row) {
  std::uint8_t* d = locks.dst_lock.bits;
  const std::uint8_t* s = locks.src_lock.bits;
  for (int j = 0; j < locks.h; ++j, d += locks.dst_lock.pitch, s += locks.src_lock.pitch) row(d, s);
}

// pixel(destination address, source pixel) for every source pixel that is not the key.
template <class D, bool Keyed, class Source, class PixelFn>
void pair_loop(const PairLocks& locks, const Source& source, std::uint32_t key, PixelFn pixel) {
  pair_rows(locks, [&](std::uint8_t* d, const std::uint8_t* s) {
    for (int i = 0; i < locks.w; ++i, d += sizeof(D), s += Source::size) {
      if constexpr (Keyed) {
        if (source.is_key(s, key)) continue;
      }
      pixel(d, source.read(s));
    }
  });
}

// run(destination, source, pixels) over all the locks' pixels: once over the whole block where
// both sides' rows follow one another without padding, else once per row.
template <class RunFn>
void pixel_runs(const PairLocks& locks, int dst_size, int src_size, RunFn run) {
  const long long w = locks.w, pixels = w * locks.h;
  if (locks.dst_lock.pitch == w * dst_size && locks.src_lock.pitch == w * src_size && pixels <= INT_MAX) {
    run(locks.dst_lock.bits, locks.src_lock.bits, static_cast<int>(pixels));
    return;
  }
  pair_rows(locks, [&](std::uint8_t* d, const std::uint8_t* s) { run(d, s, locks.w); });
}

// Whole rows of equal bytes; for two distinct images only (rows of one image may overlap).
inline void copy_rows(const PairLocks& locks, int pixel_size) {
  pixel_runs(locks, pixel_size, pixel_size, [pixel_size](std::uint8_t* d, const std::uint8_t* s, int n) {
    std::memcpy(d, s, static_cast<std::size_t>(n) * pixel_size);
  });
}

}  // namespace quern::g
