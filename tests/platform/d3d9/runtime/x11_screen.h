#pragma once
// The X screen read back, kept apart from the test's headers (Xlib's macros clash with them).
#include <cstdint>

namespace d3d_test {

// Opens the display of DISPLAY once for the process; false when there is none.
bool open_screen();
// The colour at a screen point as 0xRRGGBB; 0xDEADBEEF when it cannot be read.
uint32_t screen_pixel(int x, int y);

}  // namespace d3d_test
