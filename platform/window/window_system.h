#pragma once
// The window layer's own calls, for the other platform libraries: which back-end runs, how a
// software back buffer reaches the screen, and the hooks the graphics and drop layers install.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "win32/window.h"

namespace platform {
namespace window {

// "headless" or "sdl". PLATFORM_BACKEND chooses at first use; unset, the game takes SDL when a
// display exists. Choosing again forgets every window, queue and input state.
void select_backend(const std::string& name);
std::string backend_name();

// Shows a frame of 32-bit X8R8G8B8 pixels (pitch in bytes) in the window's client area,
// stretched to it. The headless back-end keeps it for tests.
void present(HWND hwnd, const uint32_t* xrgb, int width, int height, int pitch);

// A left click at a client point, sent through the back-end's own event queue as if the mouse
// made it (SDL: synthetic SDL events), for smoke tests of a real window. False without the window.
bool synthesize_click(HWND hwnd, int x, int y);
// A file dropped at a client point, through the back-end's own queue (SDL: a mouse move, then
// SDL_DROPFILE). False without the window.
bool synthesize_file_drop(HWND hwnd, int x, int y, const std::string& utf8_path);

// Device contexts for BeginPaint and EndPaint, from the graphics layer. Without them BeginPaint
// answers a null context (the window is still validated).
struct PaintHooks {
  std::function<HDC(HWND)> begin;
  std::function<void(HWND, HDC)> end;
};
void set_paint_hooks(PaintHooks hooks);

// Files dropped on a window (UTF-8 paths, the point in client coordinates), for the drop layer.
using DropHandler = std::function<void(HWND, POINT, const std::vector<std::string>&)>;
void set_drop_handler(DropHandler handler);

}  // namespace window
}  // namespace platform
