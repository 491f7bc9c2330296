#pragma once
// Bounded real-window runs: after PLATFORM_SMOKE_FRAMES presents the last frame is saved to
// PLATFORM_SMOKE_SHOT and the window is asked to close.
#include <cstdint>

#include "win32/base.h"

namespace platform {
namespace d3d9 {

// Called after every successful present with the frame the window received.
void smoke_after_present(HWND window, const uint32_t* xrgb, int width, int height);
// Counting starts again (the test hooks change the settings).
void smoke_reset_count();

}  // namespace d3d9
}  // namespace platform
