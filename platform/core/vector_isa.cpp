/*
 * Detects the processor's best vector instruction set once and keeps the answer. Support is tested
 * by comparing enum values, so VectorIsa must stay ordered from scalar up to AVX-512.
 */
#include "platform/vector_isa.h"

namespace platform {

namespace {

VectorIsa detect_vector_isa() {
#if defined(__x86_64__) && defined(__GNUC__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) {
    // AVX-512F without VL falls back to AVX2.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl")) return VectorIsa::kAvx512;
    return VectorIsa::kAvx2;
  }
#endif
#if defined(__SSE2__)
  return VectorIsa::kSse2;
#else
  return VectorIsa::kScalar;
#endif
}

}  // namespace

VectorIsa best_vector_isa() {
  static const VectorIsa isa = detect_vector_isa();
  return isa;
}

bool runs_vector_isa(VectorIsa isa) { return static_cast<int>(isa) <= static_cast<int>(best_vector_isa()); }

}  // namespace platform
