/*
 * Produces pseudo-random integers from a block of state words that is renewed in place once used
 * up. Seeding leaves the index at the end of the block, so the first draw renews the state before
 * reading it.
 */
#include "framework/shell/mersenne_twister.h"

namespace {
constexpr int kShift = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;
constexpr uint32_t kDefaultSeed = 4357;
}  // namespace

MersenneTwister::MersenneTwister() { Seed(kDefaultSeed); }

void MersenneTwister::Seed(uint32_t seed) {
  // Seed 0 gives the same sequence as the default seed.
  mState[0] = seed != 0 ? seed : kDefaultSeed;
  for (uint32_t i = 1; i < kStateWords; ++i)
    mState[i] = 1812433253u * (mState[i - 1] ^ (mState[i - 1] >> 30)) + i;
  mIndex = kStateWords;
}

void MersenneTwister::Generate_() {
  for (int i = 0; i < kStateWords; ++i) {
    // Order matters: from i = 227 the shifted index wraps round to words already renewed in this
    // pass.
    const uint32_t y = (mState[i] & kUpperMask) | (mState[(i + 1) % kStateWords] & kLowerMask);
    mState[i] = mState[(i + kShift) % kStateWords] ^ (y >> 1) ^ ((y & 1u) != 0 ? kMatrixA : 0u);
  }
  mIndex = 0;
}

int MersenneTwister::Next() {
  // A restored state may carry any index; anything out of range regenerates.
  if (mIndex >= kStateWords || mIndex < 0) Generate_();
  uint32_t y = mState[mIndex++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return static_cast<int>(y & 0x7FFFFFFFu);
}
