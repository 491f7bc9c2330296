#pragma once
// MT19937 with the framework's seeding and output rule. The object is exactly its state
// (624 words and an index, 2,500 bytes), which save and restore copy as they are.
#include <cstdint>

class MersenneTwister {
public:
  static constexpr int kStateWords = 624;

  MersenneTwister();

  void Seed(uint32_t seed);
  // 0 .. 2^31-1: the tempered word with bit 31 cleared.
  int Next();

private:
  void Generate_();

  uint32_t mState[kStateWords];
  int32_t mIndex;
};

static_assert(sizeof(MersenneTwister) == 2500, "the twister's saved state is 2,500 bytes");
