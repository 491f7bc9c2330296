/*
 * Generates 15-bit pseudo-random numbers from a per-thread state; seed 1 gives 41 first.
 */
#include "platform/crt.h"

#include <cstdint>

namespace platform {
namespace crt {

namespace {
thread_local uint32_t t_state = 1;
}

int rand() {
  t_state = t_state * 214013u + 2531011u;
  return static_cast<int>((t_state >> 16) & 0x7FFF);
}

void srand(unsigned seed) { t_state = seed; }

}  // namespace crt
}  // namespace platform
