/*
 * Draws a source image over a destination, blending by each source pixel's own alpha. As with the
 * copy, a first visit fixes the destination type and a second, on OpDrawStdImplementation, the
 * source type. Only Rgba4444, Rgba5551 and Rgba8888 sources reach draw_pair; the others share the
 * copy's bodies. Within draw_pair, Rgba8888 sources onto 32-bit or Rgb565 destinations use the row
 * functions, and other pairs go pixel by pixel.
 */
#include "q/g/op_draw.h"

#include <type_traits>

#include "imaging/ops/copy_bodies.h"
#include "imaging/ops/draw_pixel.h"
#include "imaging/ops/draw_rows.h"
#include "imaging/ops/not_implemented.h"
#include "imaging/ops/second_dispatch.h"

namespace quern::g {

namespace {

// The vector rows and the pixel loop must agree on every result, because the formats and the
// images alone decide which one runs.
template <class D, class S, bool Keyed>
void draw_pair(const PairArgs& a) {
  PairLocks locks(a);
  if (locks.empty()) return;
  const std::uint32_t key = a.src->color_key();
  // Looked up once here and passed on; left to the row functions' default argument, it would be
  // looked up again for each run.
  const platform::VectorIsa isa = platform::best_vector_isa();
  constexpr bool wide = std::is_same_v<S, Rgba8888> && (std::is_same_v<D, Rgba8888> || std::is_same_v<D, Rgbx8888>);
  // Several pixels at a time read ahead of what they write: only between two images (a pair of
  // different formats always is).
  if constexpr (wide) {
    // Drawing an Rgba8888 image onto itself falls through to the pixel loop at the end.
    if (a.dst != a.src) {
      pixel_runs(locks, 4, 4, [&](std::uint8_t* d, const std::uint8_t* s, int n) { draw_row_8888(d, s, n, Keyed, key, isa); });
      return;
    }
  }
  // No test for one image is needed, as the two formats differ. The 2 and 4 below are the bytes in
  // a destination and a source pixel.
  if constexpr (std::is_same_v<D, Rgb565> && std::is_same_v<S, Rgba8888>) {
    pixel_runs(locks, 2, 4, [&](std::uint8_t* d, const std::uint8_t* s, int n) { draw_row_565(d, s, n, Keyed, key, isa); });
    return;
  }
  // PelDrawStd is the same functor the row functions use for their leftover pixels.
  pair_loop<D, Keyed>(locks, PixelSource<S>{}, key, PelDrawStd<D, S>{});
}

// Settles the key once for the whole rectangle, so loops without a key carry no test for it.
template <class D, class S>
void run_draw(const BOp& op) {
  const PairArgs a = pair_args(op);
  if (a.src->has_color_key())
    draw_pair<D, S, true>(a);
  else
    draw_pair<D, S, false>(a);
}

}  // namespace

// The draw into destination format D, dispatched on the source: sources with alpha are drawn,
// the others copied.
template <class D>
struct OpDrawStdImplementation : OpDrawStd {
  explicit OpDrawStdImplementation(const OpDrawStd& op) : OpDrawStd(op) {}

  // Indexed sources take the copy's palette body, so they are not blended here.
  void visit_indexed() override { run_copy_palette<D>(*this); }
  void visit_format12() override { not_implemented(); }
  void visit_format9() override { not_implemented(); }
  void visit_format10() override { not_implemented(); }
  void visit_format11() override { not_implemented(); }
  // The x formats carry no alpha to blend by, so drawing them is the same as copying them.
  void visit_rgbx4444() override { run_copy<D, Rgbx4444>(*this); }
  void visit_rgba4444() override { run_draw<D, Rgba4444>(*this); }
  void visit_rgbx5551() override { run_copy<D, Rgbx5551>(*this); }
  void visit_rgba5551() override { run_draw<D, Rgba5551>(*this); }
  void visit_rgb565() override { run_copy<D, Rgb565>(*this); }
  void visit_rgb888() override { run_copy<D, Rgb888>(*this); }
  void visit_rgba8888() override { run_draw<D, Rgba8888>(*this); }
  void visit_rgbx8888() override { run_copy<D, Rgbx8888>(*this); }
};

constexpr char draw_missing_source[] = "draw without a source image";

// With an index destination there is no colour to mix, so the draw is the raw byte copy, colour
// key included.
void OpDrawStd::visit_indexed() { copy_index_bytes(*this); }
void OpDrawStd::visit_format9() { copy_index_bytes(*this); }
void OpDrawStd::visit_rgbx4444() { again_on_source<OpDrawStdImplementation<Rgbx4444>>(*this, draw_missing_source); }
void OpDrawStd::visit_rgba4444() { again_on_source<OpDrawStdImplementation<Rgba4444>>(*this, draw_missing_source); }
void OpDrawStd::visit_rgbx5551() { again_on_source<OpDrawStdImplementation<Rgbx5551>>(*this, draw_missing_source); }
void OpDrawStd::visit_rgba5551() { again_on_source<OpDrawStdImplementation<Rgba5551>>(*this, draw_missing_source); }
void OpDrawStd::visit_rgb565() { again_on_source<OpDrawStdImplementation<Rgb565>>(*this, draw_missing_source); }
void OpDrawStd::visit_rgb888() { again_on_source<OpDrawStdImplementation<Rgb888>>(*this, draw_missing_source); }
void OpDrawStd::visit_rgba8888() { again_on_source<OpDrawStdImplementation<Rgba8888>>(*this, draw_missing_source); }
void OpDrawStd::visit_rgbx8888() { again_on_source<OpDrawStdImplementation<Rgbx8888>>(*this, draw_missing_source); }

}  // namespace quern::g
