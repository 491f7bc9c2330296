/*
 * Blends a source rectangle into a destination with one weight k for every pixel. The format pair
 * is found in two visits: the first, on BOpAlphaK, fixes the destination type D, and
 * again_on_source then visits a BOpAlphaKImplementation<D> to fix the source type. The chosen run
 * function clamps k and tests for a colour key once, and the blend function below it locks both
 * images and loops over the pixels.
 */
#include "q/g/op_alpha_k.h"

#include "imaging/ops/alpha_k_pixel.h"
#include "imaging/ops/not_implemented.h"
#include "imaging/ops/second_dispatch.h"
#include "imaging/ops/pair_loop.h"
#include "q/g/palette.h"

namespace quern::g {

namespace {

// Weights outside 0..256 have no meaning; the nearer end keeps every channel inside its width.
unsigned clamped_weight(std::int32_t k) { return k < 0 ? 0u : k > 256 ? 256u : static_cast<unsigned>(k); }

// Keyed is a template parameter so that the choice is made once for each rectangle and not for
// each pixel.
template <class D, class S, bool Keyed>
void blend_rect(const PairArgs& a, unsigned k) {
  PairLocks locks(a);
  // Nothing is read or written when the locked pair has no pixels.
  if (locks.empty()) return;
  const PelAlphaK<D, S> pel;
  pair_loop<D, Keyed>(locks, PixelSource<S>{}, a.src->color_key(),
                      [&](std::uint8_t* d, const S& s) { pel(d, s, k); });
}

// The palette is converted to D before any lock is taken.
template <class D, bool Keyed>
void blend_palette(const PairArgs& a, unsigned k) {
  const std::uint8_t* table = a.src->format().palette()->converted(D::code);
  PairLocks locks(a);
  if (locks.empty()) return;
  // The table already holds colours in D, so the blend is D onto D and no source pixel type is
  // needed.
  const PelAlphaK<D, D> pel;
  pair_loop<D, Keyed>(locks, PaletteSource<D>{table}, a.src->color_key(),
                      [&](std::uint8_t* d, const D& entry) { pel(d, entry, k); });
}

template <class D, class S>
void run_blend(const BOpAlphaK& op) {
  const PairArgs a = pair_args(op);
  // A weight of -5 becomes 0 and 300 becomes 256, while 128 passes unchanged.
  const unsigned k = clamped_weight(op.k);
  if (a.src->has_color_key())
    blend_rect<D, S, true>(a, k);
  else
    blend_rect<D, S, false>(a, k);
}

// The same choice as run_blend without an S parameter, because an indexed pixel gets its colour
// from the palette.
template <class D>
void run_blend_palette(const BOpAlphaK& op) {
  const PairArgs a = pair_args(op);
  const unsigned k = clamped_weight(op.k);
  if (a.src->has_color_key())
    blend_palette<D, true>(a, k);
  else
    blend_palette<D, false>(a, k);
}

}  // namespace

// The blend into destination format D, dispatched on the source.
template <class D>
struct BOpAlphaKImplementation : BOpAlphaK {
  // Copies the whole operation, k included, so that the second visit works on the same request as
  // the first.
  explicit BOpAlphaKImplementation(const BOpAlphaK& op) : BOpAlphaK(op) {}

  void visit_indexed() override { run_blend_palette<D>(*this); }
  // These four have no blend as a source, whatever D is.
  void visit_format12() override { not_implemented(); }
  void visit_format9() override { not_implemented(); }
  void visit_format10() override { not_implemented(); }
  void visit_format11() override { not_implemented(); }
  void visit_rgbx4444() override { run_blend<D, Rgbx4444>(*this); }
  void visit_rgba4444() override { run_blend<D, Rgba4444>(*this); }
  void visit_rgbx5551() override { run_blend<D, Rgbx5551>(*this); }
  void visit_rgba5551() override { run_blend<D, Rgba5551>(*this); }
  void visit_rgb565() override { run_blend<D, Rgb565>(*this); }
  void visit_rgb888() override { run_blend<D, Rgb888>(*this); }
  void visit_rgba8888() override { run_blend<D, Rgba8888>(*this); }
  void visit_rgbx8888() override { run_blend<D, Rgbx8888>(*this); }
};

constexpr char blend_missing_source[] = "blend without a source image";

// An indexed destination is refused along with the four numbered formats, before the source is
// looked at; the copy and the draw do accept one.
void BOpAlphaK::visit_indexed() { not_implemented(); }
void BOpAlphaK::visit_format12() { not_implemented(); }
void BOpAlphaK::visit_format9() { not_implemented(); }
void BOpAlphaK::visit_format10() { not_implemented(); }
void BOpAlphaK::visit_format11() { not_implemented(); }
// Eight destinations by nine sources, each with and without a key, make 144 loop bodies. A new
// format needs a line both here and in the implementation struct.
void BOpAlphaK::visit_rgbx4444() { again_on_source<BOpAlphaKImplementation<Rgbx4444>>(*this, blend_missing_source); }
void BOpAlphaK::visit_rgba4444() { again_on_source<BOpAlphaKImplementation<Rgba4444>>(*this, blend_missing_source); }
void BOpAlphaK::visit_rgbx5551() { again_on_source<BOpAlphaKImplementation<Rgbx5551>>(*this, blend_missing_source); }
void BOpAlphaK::visit_rgba5551() { again_on_source<BOpAlphaKImplementation<Rgba5551>>(*this, blend_missing_source); }
void BOpAlphaK::visit_rgb565() { again_on_source<BOpAlphaKImplementation<Rgb565>>(*this, blend_missing_source); }
void BOpAlphaK::visit_rgb888() { again_on_source<BOpAlphaKImplementation<Rgb888>>(*this, blend_missing_source); }
void BOpAlphaK::visit_rgba8888() { again_on_source<BOpAlphaKImplementation<Rgba8888>>(*this, blend_missing_source); }
void BOpAlphaK::visit_rgbx8888() { again_on_source<BOpAlphaKImplementation<Rgbx8888>>(*this, blend_missing_source); }

}  // namespace quern::g
