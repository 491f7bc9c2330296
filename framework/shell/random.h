#pragma once
// The framework's random numbers. Inside the seeded-random scope they come from the shared
// twister, so they replay from the seed; elsewhere from the run-time's rand, which leaves the
// twister's sequence alone. Main thread only, without locks.
#include <cstdint>

#include "framework/shell/mersenne_twister.h"

namespace Loom {

extern MersenneTwister gRandomGenerator;
extern MersenneTwister gSavedRandomState;

void SeedRandom(uint32_t seed);
void SaveRandomState();
void RestoreRandomState();
// Entering adds one to the depth; leaving takes one off, never below 0.
void SeededRandomScope(bool leaving);
int SeededRandomDepth();
// Non-negative: the twister's next value inside the scope, the run-time's rand outside.
int Rand();

// Enters the scope for its lifetime, so an exception passing through still leaves it.
class SeededRandomGuard {
public:
  SeededRandomGuard() { SeededRandomScope(false); }
  ~SeededRandomGuard() { SeededRandomScope(true); }
  SeededRandomGuard(const SeededRandomGuard&) = delete;
  SeededRandomGuard& operator=(const SeededRandomGuard&) = delete;
};

}  // namespace Loom
