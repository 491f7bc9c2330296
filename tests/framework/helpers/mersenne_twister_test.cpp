/*
 * Compares MersenneTwister with the standard MT19937 generator. Its outputs are MT19937's with the
 * top bit cleared, so they fit a non-negative int. The tests also fix the meaning of seed 0 and
 * the byte layout of the state, which can be saved and restored by copying.
 */
#include "framework/shell/mersenne_twister.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

TEST(MersenneTwister, DocumentedFirstOutputs) {
  MersenneTwister mt;
  mt.Seed(5489);
  // MT19937's 3499211612, 581869302, 3890346734 with bit 31 cleared.
  EXPECT_EQ(mt.Next(), 1351727964);
  EXPECT_EQ(mt.Next(), 581869302);
  EXPECT_EQ(mt.Next(), 1742863086);
}

TEST(MersenneTwister, FollowsMt19937AcrossRegeneration) {
  for (uint32_t seed : {5489u, 4357u, 1u, 0xFFFFFFFFu}) {
    MersenneTwister mt;
    mt.Seed(seed);
    std::mt19937 reference(seed);
    // 2000 outputs use up the 624-word state three times, so the step that regenerates it is
    // compared too.
    for (int i = 0; i < 2000; ++i)
      ASSERT_EQ(static_cast<uint32_t>(mt.Next()), reference() & 0x7FFFFFFFu) << seed << " #" << i;
  }
}

TEST(MersenneTwister, ZeroAndDefaultMeanSeed4357) {
  MersenneTwister byDefault, zero, explicitSeed;
  zero.Seed(0);
  explicitSeed.Seed(4357);
  for (int i = 0; i < 700; ++i) {
    const int v = explicitSeed.Next();
    ASSERT_EQ(zero.Next(), v);
    ASSERT_EQ(byDefault.Next(), v);
  }
}

TEST(MersenneTwister, StateIsItsBytes) {
  MersenneTwister mt;
  mt.Seed(77);
  // Stops with one word of the state left: the next call uses it and the one after regenerates the
  // state. Restoring the bytes must therefore undo a regeneration as well.
  for (int i = 0; i < 623; ++i) mt.Next();
  unsigned char saved[2500];
  std::memcpy(saved, &mt, sizeof saved);
  const int a = mt.Next(), b = mt.Next();
  std::memcpy(&mt, saved, sizeof saved);
  EXPECT_EQ(mt.Next(), a);
  EXPECT_EQ(mt.Next(), b);
  // The index sits after the 624 words, little-endian.
  int32_t index;
  std::memcpy(&index, saved + 2496, 4);
  EXPECT_EQ(index, 623);
}

}  // namespace
