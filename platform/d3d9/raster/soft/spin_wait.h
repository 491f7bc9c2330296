#pragma once
// Waiting for another thread of the rasterizer: a short pause on the core at first, then the core
// yielded, since on a busy machine the thread waited for may be waiting for this very core.
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace platform {
namespace d3d9 {
namespace soft {

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

// One step of a wait that has already taken `spins` steps.
inline void spin_wait(int spins) {
  if (spins < 256) {
    cpu_relax();
  } else {
    std::this_thread::yield();
  }
}

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
