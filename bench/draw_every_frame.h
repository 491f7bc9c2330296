#pragma once
// The runtime keeps the pixels of a frame that repeats the last one instead of filling it again.
// The rasterizer benchmarks draw one frame over and over to time the fill itself, so they turn
// that off before the first device is made.
#include <stdlib.h>

namespace bench {

inline void draw_every_frame() { setenv("PLATFORM_D3D_FRAME_REUSE", "0", 1); }

}  // namespace bench
