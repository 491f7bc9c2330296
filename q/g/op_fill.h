#pragma once
// The fill: every pixel of the target rectangle gets the low bytes_per_pixel bytes of colour.
#include <cstdint>

#include "q/g/op.h"

namespace quern::g {

// Fills the eight colour formats; palettised and channel-less targets are left alone.
struct UOpFillStd : UOp {
  explicit UOpFillStd(std::uint32_t value) { colour = value; }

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
