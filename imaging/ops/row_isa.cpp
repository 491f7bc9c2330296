/*
 * Finds the widest vector instructions this machine runs, once, and answers from that result
 * afterwards.
 */
#include "imaging/ops/row_isa.h"

namespace quern::g {

namespace {

RowIsa detect_row_isa() {
#if defined(__x86_64__) && defined(__GNUC__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return RowIsa::avx2;
#endif
#if defined(__SSE2__)
  return RowIsa::sse2;
#else
  return RowIsa::scalar;
#endif
}

}  // namespace

RowIsa best_row_isa() {
  static const RowIsa isa = detect_row_isa();
  return isa;
}

// Relies on RowIsa being declared from narrowest to widest.
bool runs_row_isa(RowIsa isa) { return static_cast<int>(isa) <= static_cast<int>(best_row_isa()); }

}  // namespace quern::g
