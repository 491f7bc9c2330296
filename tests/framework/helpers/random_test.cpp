/*
 * Checks which generator serves Rand: the C runtime's while the scope depth is zero, the seeded
 * twister while it is above zero. Depth and twister outlive a test, so the fixture unwinds the
 * depth and tests that compare draws seed first.
 */
#include "framework/shell/random.h"

#include <gtest/gtest.h>

#include "platform/crt.h"

namespace {

class SeededRandom : public ::testing::Test {
 protected:
  // Passing true closes one level. Tests may end with scopes open, and a leftover would put the
  // next test on the twister.
  void TearDown() override {
    while (Loom::SeededRandomDepth() > 0) Loom::SeededRandomScope(true);
  }
};

TEST_F(SeededRandom, OutsideTheScopeTheRuntimeServes) {
  Loom::SeedRandom(5489);
  platform::crt::srand(7);
  const int first = Loom::Rand();
  const int second = Loom::Rand();
  platform::crt::srand(7);
  EXPECT_EQ(first, platform::crt::rand());
  EXPECT_EQ(second, platform::crt::rand());
  // The twister did not move.
  Loom::SeededRandomScope(false);
  EXPECT_EQ(Loom::Rand(), 1351727964);
}

TEST_F(SeededRandom, InsideTheScopeTheTwisterServes) {
  Loom::SeedRandom(1);
  MersenneTwister reference;
  reference.Seed(1);
  Loom::SeededRandomScope(false);
  Loom::SeededRandomScope(false);
  EXPECT_EQ(Loom::Rand(), reference.Next());
  Loom::SeededRandomScope(true);
  EXPECT_EQ(Loom::Rand(), reference.Next());
  Loom::SeededRandomScope(true);
  // Drawn at depth zero, so it must not use up a twister value; the next scoped draw is still the
  // reference's third.
  Loom::Rand();
  Loom::SeededRandomScope(false);
  EXPECT_EQ(Loom::Rand(), reference.Next());
}

TEST_F(SeededRandom, DepthNeverGoesBelowZero) {
  Loom::SeededRandomScope(true);
  Loom::SeededRandomScope(true);
  EXPECT_EQ(Loom::SeededRandomDepth(), 0);
  Loom::SeededRandomScope(false);
  EXPECT_EQ(Loom::SeededRandomDepth(), 1);
  try {
    Loom::SeededRandomGuard guard;
    EXPECT_EQ(Loom::SeededRandomDepth(), 2);
    // Unwinding must run the guard's destructor, taking the depth from 2 back to 1.
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(Loom::SeededRandomDepth(), 1);
}

TEST_F(SeededRandom, SaveAndRestoreRepeatTheDraws) {
  Loom::SeedRandom(99);
  for (int i = 0; i < 622; ++i) Loom::gRandomGenerator.Next();  // cross a regeneration
  Loom::SaveRandomState();
  const int a = Loom::gRandomGenerator.Next(), b = Loom::gRandomGenerator.Next(),
            c = Loom::gRandomGenerator.Next();
  Loom::RestoreRandomState();
  EXPECT_EQ(Loom::gRandomGenerator.Next(), a);
  EXPECT_EQ(Loom::gRandomGenerator.Next(), b);
  EXPECT_EQ(Loom::gRandomGenerator.Next(), c);
}

}  // namespace
