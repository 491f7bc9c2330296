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

// "headless" or "sdl". PLATFORM_BACKEND chooses at first use; unset, SDL's when it reaches a
// display. A program that opens its display first (platform/display.h) is told when none was
// reached; one that does not runs headless then. Choosing again forgets every window, queue and
// input state.
void select_backend(const std::string& name);
std::string backend_name();

// Shows a frame of 32-bit X8R8G8B8 pixels (pitch in bytes) in the window's client area,
// stretched to it. The headless back-end keeps it for tests.
void present(HWND hwnd, const uint32_t* xrgb, int width, int height, int pitch);

// The pixels a window shows of its last frame, read back from the back-end (X8R8G8B8, width
// per row); false when it shows none. The windows' thread only, like every back-end call.
bool read_back(HWND hwnd, std::vector<uint32_t>* xrgb, int* width, int* height);

// A left click at a client point, sent through the back-end's own event queue as if the mouse
// made it (SDL: synthetic SDL events), for smoke tests of a real window. False without the window.
bool synthesize_click(HWND hwnd, int x, int y);
// A file dropped at a client point, through the back-end's own queue (SDL: a mouse move, then
// SDL_DROPFILE). False without the window.
bool synthesize_file_drop(HWND hwnd, int x, int y, const std::string& utf8_path);
// A key (a USB HID usage) pressed and released, and typed text, through the same queue.
bool synthesize_key(HWND hwnd, uint32_t scancode);
bool synthesize_text(HWND hwnd, const std::string& utf8);

// Device contexts for BeginPaint and EndPaint, from the graphics layer. Without them BeginPaint
// answers a null context (the window is still validated). `erase` fills a client area with a
// class brush (WM_ERASEBKGND); `draw` paints a child control's face (its default WM_PAINT).
// The hooks outlive back-end changes: they belong to the graphics layer, not to a display.
struct PaintHooks {
  std::function<HDC(HWND)> begin;
  std::function<void(HWND, HDC)> end;
  std::function<void(HWND, HDC, HBRUSH)> erase;
  std::function<void(HWND, HDC)> draw;
};
void set_paint_hooks(PaintHooks hooks);

// Whether a top-level window shows what is painted into it: its class has a background brush
// and no device frame was ever presented to it. Such windows are shown through
// present_painting; the others only through present.
bool shows_painting(HWND hwnd);
// Like present, for a window that shows its painting; it leaves other windows alone.
void present_painting(HWND hwnd, const uint32_t* xrgb, int width, int height, int pitch);

// The direct children of a window, bottom first, for painters.
struct ChildWindow {
  HWND hwnd = nullptr;
  std::string class_name;  // as registered
  RECT rect = {0, 0, 0, 0};  // in the parent's client area
  DWORD style = 0;
};
std::vector<ChildWindow> child_windows(HWND parent);
// The class name of a window ("" for no window), and the top-level window a window lies in.
std::string class_name(HWND hwnd);
HWND top_level_of(HWND hwnd);

// Files dropped on a window (UTF-8 paths, the point in client coordinates), for the drop layer.
using DropHandler = std::function<void(HWND, POINT, const std::vector<std::string>&)>;
void set_drop_handler(DropHandler handler);

}  // namespace window
}  // namespace platform
