/*
 * Gives the visit methods empty default bodies, so an operation overrides just the formats it
 * handles and does nothing for the others.
 */
#include "q/g/op.h"

namespace quern::g {

Op::~Op() = default;

void Op::visit_indexed() {}
void Op::visit_format12() {}
void Op::visit_format9() {}
void Op::visit_format10() {}
void Op::visit_format11() {}
void Op::visit_rgbx4444() {}
void Op::visit_rgba4444() {}
void Op::visit_rgbx5551() {}
void Op::visit_rgba5551() {}
void Op::visit_rgb565() {}
void Op::visit_rgb888() {}
void Op::visit_rgba8888() {}
void Op::visit_rgbx8888() {}

}  // namespace quern::g
