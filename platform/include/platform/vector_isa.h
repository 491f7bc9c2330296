#pragma once
// Which vector instructions the pixel loops use (the blit rows, the rasterizer's spans): one
// answer for the whole program, found once at run time. Every width gives the same pixels; the
// tests run each one this machine can.

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Routines marked PLATFORM_AVX2 are built for AVX2 and only called where the machine runs it.
#define PLATFORM_VECTOR_AVX2 1
#define PLATFORM_AVX2 __attribute__((target("avx2")))
// AVX2 with AVX-512's 32-byte forms (three-input logic, masked stores).
#define PLATFORM_AVX512 __attribute__((target("avx2,avx512f,avx512vl")))
#endif

namespace platform {

// None, 16 bytes (every x86-64 machine), 32 (AVX2), or 32 with AVX-512's forms of them (a loop
// with nothing to gain from those runs its AVX2 form).
enum class VectorIsa { kScalar, kSse2, kAvx2, kAvx512 };

// The widest this machine runs (scalar off x86).
VectorIsa best_vector_isa();
// Whether this machine can run isa.
bool runs_vector_isa(VectorIsa isa);

}  // namespace platform
