#pragma once
// The copy with format conversion. The target's visit picks the destination format, the source's
// visit the pair loop; pixels equal to the source's colour key (x bits aside) are skipped.
#include "q/g/op.h"

namespace quern::g {

// Destination codes 10-12 are left alone; a palettised or 8-bit destination takes only an 8-bit
// source, whose index bytes it copies. Sources of codes 9-12 without a palette throw
// "NOT IMPLEMENTED" into a colour destination.
struct OpAssignStd : BOp {
  void visit_indexed() override;
  void visit_format9() override;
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
