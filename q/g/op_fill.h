#pragma once
// The fill: every pixel of the target rectangle gets the low bytes_per_pixel bytes of colour,
// unconverted.
#include <cstdint>

#include "q/g/op.h"

namespace quern::g {

// The eight colour formats only: a palettised target and codes 9-12 throw "NOT IMPLEMENTED"
// rather than write something that is not a colour.
struct UOpFillStd : UOp {
  UOpFillStd() = default;
  explicit UOpFillStd(std::uint32_t value) { colour = value; }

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
};

}  // namespace quern::g
