/*
 * Counts presents across the process while a frame limit is set and, when the limit is reached,
 * saves that frame and posts WM_CLOSE.
 */
#include "platform/d3d9/smoke.h"

#include <atomic>
#include <cstdio>

#include "platform/d3d9/hooks.h"
#include "platform/d3d9/png_file.h"
#include "win32/messages.h"

namespace platform {
namespace d3d9 {
namespace {

std::atomic<uint64_t> g_presents{0};

}  // namespace

void smoke_reset_count() { g_presents = 0; }

void smoke_after_present(HWND window, const uint32_t* xrgb, int width, int height) {
  const int frames = smoke_frames();
  if (frames <= 0) return;
  // Equality makes this happen once per count: with 3 frames, presents 1 and 2 return here, 3 goes
  // on and 4 returns.
  if (++g_presents != static_cast<uint64_t>(frames)) return;
  const std::string shot = smoke_shot();
  if (!shot.empty() && !write_png(shot, xrgb, width, height, false))
    std::fprintf(stderr, "d3d9: could not write the smoke frame to %s\n", shot.c_str());
  PostMessageA(window, WM_CLOSE, 0, 0);
}

}  // namespace d3d9
}  // namespace platform
