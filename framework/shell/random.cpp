/*
 * Switches random draws between two sources by a nesting depth, and copies the twister's whole
 * state to and from one slot, so a second save replaces the first.
 */
#include "framework/shell/random.h"

#include <cstring>

#include "platform/crt.h"

namespace Loom {

MersenneTwister gRandomGenerator;
MersenneTwister gSavedRandomState;

namespace {
// A count, so that leaving an inner scope keeps the outer one seeded.
int gSeededDepth = 0;
}  // namespace

void SeedRandom(uint32_t seed) { gRandomGenerator.Seed(seed); }

void SaveRandomState() { std::memcpy(&gSavedRandomState, &gRandomGenerator, sizeof(MersenneTwister)); }

void RestoreRandomState() { std::memcpy(&gRandomGenerator, &gSavedRandomState, sizeof(MersenneTwister)); }

void SeededRandomScope(bool leaving) {
  if (!leaving)
    ++gSeededDepth;
  else if (gSeededDepth > 0)
    --gSeededDepth;
}

int SeededRandomDepth() { return gSeededDepth; }

int Rand() { return gSeededDepth > 0 ? gRandomGenerator.Next() : platform::crt::rand(); }

}  // namespace Loom
