/*
 * Copies pixels between images of different formats by dispatching twice. The destination's visit
 * lands in OpAssignStd, whose methods fix the destination type D and pass an
 * OpAssignStdImplementation<D> to the source image. The source's visit then fixes S, or finds a
 * palette, and runs the matching pair loop. Destinations that hold indices skip the second step
 * and take raw bytes. The loops take their size from the source rectangle and just the top left
 * corner from the destination rectangle.
 */
#include "q/g/op_assign.h"

#include <cstring>
#include <stdexcept>
#include <type_traits>

#include "q/g/image.h"
#include "q/g/palette.h"
#include "q/g/pixel_types.h"

namespace quern::g {

namespace {

// Same-type pairs and the 32-bit pairs copy the whole value; every other pair converts field by
// field and leaves the destination's x bits as they were.
template <class D, class S>
void copy_pixel(D& d, const S& s) {
  // Going from Rgbx8888 to Rgba8888, the OR forces alpha to 255 whatever the x byte held, so the
  // result is opaque.
  if constexpr (std::is_same_v<D, S>)
    d = s;
  else if constexpr (std::is_same_v<D, Rgbx8888> && std::is_same_v<S, Rgba8888>)
    d = Rgbx8888::from_packed(s.packed());
  else if constexpr (std::is_same_v<D, Rgba8888> && std::is_same_v<S, Rgbx8888>)
    d = Rgba8888::from_packed(s.packed() | 0xFF000000u);
  else
    pixel_assign(d, s);
}

// Both rectangles locked for one pair loop; nothing to do when either lock holds no pixels.
struct PairLocks {
  // Members are initialised in the order they are declared: w and h must stay ahead of target, and
  // target ahead of the locks that take it.
  PairLocks(Image* dst, int x, int y, Image* src, const Rect& source)
      : w(source.width()),
        h(source.height()),
        target{x, y, x + w, y + h},
        dst_lock(*dst, &target, Image::read_write),
        src_lock(*src, &source, Image::read_only) {}

  bool empty() const { return w <= 0 || h <= 0 || !dst_lock.bits || !src_lock.bits; }

  int w;
  int h;
  Rect target;
  Image::Lock dst_lock;
  Image::Lock src_lock;
};

template <class D, class S, bool Keyed>
void copy_pair(Image* dst, int x, int y, Image* src, const Rect& source) {
  // Both locks cover the full source size, so an ImageRow destination too small for it at x, y
  // throws before a pixel is written.
  PairLocks locks(dst, x, y, src, source);
  if (locks.empty()) return;
  const std::uint32_t key = src->color_key();
  std::uint8_t* drow = locks.dst_lock.bits;
  const std::uint8_t* srow = locks.src_lock.bits;
  for (int j = 0; j < locks.h; ++j, drow += locks.dst_lock.pitch, srow += locks.src_lock.pitch) {
    for (int i = 0; i < locks.w; ++i) {
      const S s = load_pixel<S>(srow + i * sizeof(S));
      if constexpr (Keyed) {
        // The key is compared in the source's own format, before conversion; a match leaves the
        // destination pixel as it was.
        if (equals_key(s, key)) continue;
      }
      // The old pixel is read first because a field by field conversion does not set the x bits,
      // which would otherwise be stored undefined.
      D d = load_pixel<D>(drow + i * sizeof(D));
      copy_pixel(d, s);
      store_pixel(drow + i * sizeof(D), d);
    }
  }
}

// A palettised source: every index becomes its entry converted to the destination's format.
template <class D, bool Keyed>
void copy_palette(Image* dst, int x, int y, Image* src, const Rect& source) {
  PairLocks locks(dst, x, y, src, source);
  if (locks.empty()) return;
  // The table holds sizeof(D) bytes per entry, already in D's format: for a 2-byte D, index 5 is
  // read from bytes 10 and 11.
  const std::uint8_t* table = src->format().palette()->converted(D::code);
  const std::uint32_t key = src->color_key();
  std::uint8_t* drow = locks.dst_lock.bits;
  const std::uint8_t* srow = locks.src_lock.bits;
  for (int j = 0; j < locks.h; ++j, drow += locks.dst_lock.pitch, srow += locks.src_lock.pitch) {
    for (int i = 0; i < locks.w; ++i) {
      const std::uint8_t index = srow[i];
      // The key is an index here, not a colour, so two entries of the same colour are still told
      // apart.
      if (Keyed && index == key) continue;
      std::memcpy(drow + i * sizeof(D), table + index * sizeof(D), sizeof(D));
    }
  }
}

// Index bytes copied as they are; no palette is consulted.
void copy_indexed(Image* dst, int x, int y, Image* src, const Rect& source) {
  PairLocks locks(dst, x, y, src, source);
  if (locks.empty()) return;
  const bool keyed = src->has_color_key();
  const std::uint8_t key = static_cast<std::uint8_t>(src->color_key());
  std::uint8_t* drow = locks.dst_lock.bits;
  const std::uint8_t* srow = locks.src_lock.bits;
  for (int j = 0; j < locks.h; ++j, drow += locks.dst_lock.pitch, srow += locks.src_lock.pitch)
    for (int i = 0; i < locks.w; ++i)
      if (!keyed || srow[i] != key) drow[i] = srow[i];
}

// A null source rectangle means the whole source image.
Rect source_rect(const BOp& op) {
  if (!op.src) throw std::invalid_argument("copy without a source image");
  return op.src_rect ? *op.src_rect : op.src->rect();
}

// The copy into destination format D, dispatched on the source: its visit picks the pair loop,
// keyed or not once per copy.
template <class D>
struct OpAssignStdImplementation : OpAssignStd {
  // Copies the images and rectangle pointers of the running operation, which has to outlive this
  // object. image remains the destination even though the source does the dispatching.
  explicit OpAssignStdImplementation(const OpAssignStd& op) : OpAssignStd(op) {}

  void visit_indexed() override {
    if (src->has_color_key())
      copy_palette<D, true>(image, rect->left, rect->top, src, source_rect(*this));
    else
      copy_palette<D, false>(image, rect->left, rect->top, src, source_rect(*this));
  }
  // Channel-less sources have nothing to convert from.
  void visit_format12() override {}
  // The inherited version would write index bytes into an image of format D.
  void visit_format9() override {}
  void visit_format10() override {}
  void visit_format11() override {}
  // These overrides also end the dispatch: the inherited ones would call assign_to again and
  // recurse without end.
  void visit_rgbx4444() override { from<Rgbx4444>(); }
  void visit_rgba4444() override { from<Rgba4444>(); }
  void visit_rgbx5551() override { from<Rgbx5551>(); }
  void visit_rgba5551() override { from<Rgba5551>(); }
  void visit_rgb565() override { from<Rgb565>(); }
  void visit_rgb888() override { from<Rgb888>(); }
  void visit_rgba8888() override { from<Rgba8888>(); }
  void visit_rgbx8888() override { from<Rgbx8888>(); }

 private:
  template <class S>
  void from() {
    // The key test is settled here as a template argument, so an unkeyed copy has no test in its
    // pixel loop.
    if (src->has_color_key())
      copy_pair<D, S, true>(image, rect->left, rect->top, src, source_rect(*this));
    else
      copy_pair<D, S, false>(image, rect->left, rect->top, src, source_rect(*this));
  }
};

template <class D>
void assign_to(const OpAssignStd& op) {
  OpAssignStdImplementation<D> impl(op);
  // Checked before the dispatch, which already goes through src.
  if (!impl.src) throw std::invalid_argument("copy without a source image");
  impl.src->apply(impl);
}

void copy_index_bytes(const OpAssignStd& op) {
  // source_rect throws on a null source, so it has to run before op.src is used below. A source of
  // another format copies nothing, as no search for a matching index is made.
  const Rect source = source_rect(op);
  if (op.src->format().code() == format_8bit) copy_indexed(op.image, op.rect->left, op.rect->top, op.src, source);
}

}  // namespace

void OpAssignStd::visit_indexed() { copy_index_bytes(*this); }
void OpAssignStd::visit_format9() { copy_index_bytes(*this); }
void OpAssignStd::visit_rgbx4444() { assign_to<Rgbx4444>(*this); }
void OpAssignStd::visit_rgba4444() { assign_to<Rgba4444>(*this); }
void OpAssignStd::visit_rgbx5551() { assign_to<Rgbx5551>(*this); }
void OpAssignStd::visit_rgba5551() { assign_to<Rgba5551>(*this); }
void OpAssignStd::visit_rgb565() { assign_to<Rgb565>(*this); }
void OpAssignStd::visit_rgb888() { assign_to<Rgb888>(*this); }
void OpAssignStd::visit_rgba8888() { assign_to<Rgba8888>(*this); }
void OpAssignStd::visit_rgbx8888() { assign_to<Rgbx8888>(*this); }

}  // namespace quern::g
