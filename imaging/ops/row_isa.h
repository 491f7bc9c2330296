#pragma once
// Which vector instructions the row routines of the blits use. Every width gives the same
// pixels; the tests run each one this machine can.

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Routines marked QUERN_G_AVX2 are built for AVX2 and only called where the machine runs it.
#define QUERN_G_ROWS_AVX2 1
#define QUERN_G_AVX2 __attribute__((target("avx2")))
#endif

namespace quern::g {

// None, 16 bytes (every x86-64 machine) or 32 (AVX2).
enum class RowIsa { scalar, sse2, avx2 };

// The widest this machine runs (scalar off x86).
RowIsa best_row_isa();
// Whether this machine can run isa.
bool runs_row_isa(RowIsa isa);

}  // namespace quern::g
