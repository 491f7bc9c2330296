#pragma once
// The copy's pair bodies, shared by the copy and by the draw, which copies every source that has
// no alpha channel exactly as the copy does.
#include <cstdint>

#include "imaging/ops/copy_pixel.h"
#include "imaging/ops/convert_rows.h"
#include "imaging/ops/pair_loop.h"
#include "q/g/palette.h"

namespace quern::g {

template <class D, class S, bool Keyed>
void copy_pair(const PairArgs& a) {
  PairLocks locks(a);
  if (locks.empty()) return;
  if constexpr (!Keyed && copies_whole_bytes<D, S>) {
    if (a.dst != a.src) {
      copy_rows(locks, sizeof(D));
      return;
    }
  }
  // Pairs of different formats are never one image, so their rows cannot overlap.
  if constexpr (!Keyed && has_convert_row<D, S>) {
    const platform::VectorIsa isa = platform::best_vector_isa();
    pixel_runs(locks, sizeof(D), sizeof(S),
               [isa](std::uint8_t* d, const std::uint8_t* s, int n) { convert_row<D, S>(d, s, n, isa); });
    return;
  }
  pair_loop<D, Keyed>(locks, PixelSource<S>{}, a.src->color_key(),
                      [](std::uint8_t* d, const S& s) { copy_pixel_to<D>(d, s); });
}

// Each pixel becomes its palette entry converted to D, whole (x bits from the conversion).
template <class D, bool Keyed>
void copy_palette(const PairArgs& a) {
  const std::uint8_t* table = a.src->format().palette()->converted(D::code);
  PairLocks locks(a);
  if (locks.empty()) return;
  pair_loop<D, Keyed>(locks, PaletteSource<D>{table}, a.src->color_key(),
                      [](std::uint8_t* d, const D& entry) { store_pixel(d, entry); });
}

template <class D, class S>
void run_copy(const BOp& op) {
  const PairArgs a = pair_args(op);
  if (a.src->has_color_key())
    copy_pair<D, S, true>(a);
  else
    copy_pair<D, S, false>(a);
}

template <class D>
void run_copy_palette(const BOp& op) {
  const PairArgs a = pair_args(op);
  if (a.src->has_color_key())
    copy_palette<D, true>(a);
  else
    copy_palette<D, false>(a);
}

// The entry of an 8-bit or palettised destination: index bytes from a code 9 source (palette or
// not), compared with the key's low byte; any other source is left alone.
void copy_index_bytes(const BOp& op);

}  // namespace quern::g
