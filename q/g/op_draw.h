#pragma once
// Drawing with per-pixel alpha: a source with an alpha channel (Rgba8888, Rgba4444, Rgba5551) is
// laid over the destination, each pixel weighted by its own alpha; the destination's alpha stays.
// Every other source is copied exactly as OpAssignStd copies it.
#include "q/g/op.h"

namespace quern::g {

// Entries as OpAssignStd's: 8-bit destinations take only 8-bit sources, codes 10-12 are left
// alone, sources of codes 9-12 without a palette throw "NOT IMPLEMENTED".
struct OpDrawStd : BOp {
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
