/*
 * Copies a source rectangle into a destination, converting between formats where they differ. A
 * destination with its own colour type goes through a second visit on the source, which picks a
 * run_copy body for the pair. Indexed and format9 destinations skip that step and receive raw
 * index bytes from copy_index_bytes, which the draw operation uses too.
 */
#include "q/g/op_assign.h"

#include "imaging/ops/copy_bodies.h"
#include "imaging/ops/not_implemented.h"
#include "imaging/ops/second_dispatch.h"

namespace quern::g {

// Moves index numbers and not colours: index 7 arrives as 7, whatever the two palettes hold.
void copy_index_bytes(const BOp& op) {
  const PairArgs a = pair_args(op);
  // A source that is not 8-bit ends the copy silently, with no exception and before any lock is
  // taken.
  if (a.src->format().code() != format_8bit) return;
  PairLocks locks(a);
  if (locks.empty()) return;
  const bool keyed = a.src->has_color_key();
  // Whole rows can be copied only when no byte has to be skipped and the images differ; within one
  // image the rows may overlap, so the byte loop is used even without a key.
  if (!keyed && a.dst != a.src) {
    copy_rows(locks, 1);
    return;
  }
  // Only the low byte of the key counts, since the pixels are bytes: a key of 0x105 skips index 5.
  const std::uint8_t key = static_cast<std::uint8_t>(a.src->color_key());
  pair_rows(locks, [&](std::uint8_t* d, const std::uint8_t* s) {
    for (int i = 0; i < locks.w; ++i)
      if (!keyed || s[i] != key) d[i] = s[i];
  });
}

// The copy into destination format D, dispatched on the source.
template <class D>
struct OpAssignStdImplementation : OpAssignStd {
  // Takes over the state of the first operation, so the source visit sees the same images and
  // rectangle.
  explicit OpAssignStdImplementation(const OpAssignStd& op) : OpAssignStd(op) {}

  void visit_indexed() override { run_copy_palette<D>(*this); }
  void visit_format12() override { not_implemented(); }
  void visit_format9() override { not_implemented(); }
  void visit_format10() override { not_implemented(); }
  void visit_format11() override { not_implemented(); }
  void visit_rgbx4444() override { run_copy<D, Rgbx4444>(*this); }
  void visit_rgba4444() override { run_copy<D, Rgba4444>(*this); }
  void visit_rgbx5551() override { run_copy<D, Rgbx5551>(*this); }
  void visit_rgba5551() override { run_copy<D, Rgba5551>(*this); }
  void visit_rgb565() override { run_copy<D, Rgb565>(*this); }
  void visit_rgb888() override { run_copy<D, Rgb888>(*this); }
  void visit_rgba8888() override { run_copy<D, Rgba8888>(*this); }
  void visit_rgbx8888() override { run_copy<D, Rgbx8888>(*this); }
};

constexpr char copy_missing_source[] = "copy without a source image";

void OpAssignStd::visit_indexed() { copy_index_bytes(*this); }
void OpAssignStd::visit_format9() { copy_index_bytes(*this); }
// From here on D is the destination's type, and the source's format picks the method in the struct
// above.
void OpAssignStd::visit_rgbx4444() { again_on_source<OpAssignStdImplementation<Rgbx4444>>(*this, copy_missing_source); }
void OpAssignStd::visit_rgba4444() { again_on_source<OpAssignStdImplementation<Rgba4444>>(*this, copy_missing_source); }
void OpAssignStd::visit_rgbx5551() { again_on_source<OpAssignStdImplementation<Rgbx5551>>(*this, copy_missing_source); }
void OpAssignStd::visit_rgba5551() { again_on_source<OpAssignStdImplementation<Rgba5551>>(*this, copy_missing_source); }
void OpAssignStd::visit_rgb565() { again_on_source<OpAssignStdImplementation<Rgb565>>(*this, copy_missing_source); }
void OpAssignStd::visit_rgb888() { again_on_source<OpAssignStdImplementation<Rgb888>>(*this, copy_missing_source); }
void OpAssignStd::visit_rgba8888() { again_on_source<OpAssignStdImplementation<Rgba8888>>(*this, copy_missing_source); }
void OpAssignStd::visit_rgbx8888() { again_on_source<OpAssignStdImplementation<Rgbx8888>>(*this, copy_missing_source); }

}  // namespace quern::g
