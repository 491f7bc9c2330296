#pragma once
// Blending with one constant weight: each colour channel of the destination becomes k/256 of the
// source's (brought to the destination's widths) plus (256 - k)/256 of its own. Alpha and x bits
// keep the destination's value, except where a pair copies the source outright at k = 255.
#include <cstdint>

#include "q/g/op.h"

namespace quern::g {

// Only the eight colour formats on either side (a palettised source is read through its
// palette); anything else throws "NOT IMPLEMENTED". k outside 0..256 is taken as the nearer end.
struct BOpAlphaK : BOp {
  BOpAlphaK() = default;
  explicit BOpAlphaK(std::int32_t weight) : k(weight) {}

  void visit_indexed() override;
  void visit_format12() override;
  void visit_format9() override;
  void visit_format10() override;
  void visit_format11() override;
  void visit_rgbx4444() override;
  void visit_rgba4444() override;
  void visit_rgbx5551() override;
  void visit_rgba5551() override;
  void visit_rgb565() override;
  void visit_rgb888() override;
  void visit_rgba8888() override;
  void visit_rgbx8888() override;

  std::int32_t k = 0;
};

}  // namespace quern::g
