#include "x11_screen.h"

#include <dlfcn.h>

#include <initializer_list>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace d3d_test {
namespace {

Display* g_display = nullptr;

}  // namespace

bool open_screen() {
  // SDL loads the GL libraries for its window and unloads them at the end, which leaves the
  // blocks they keep unreachable to the leak checker; kept loaded, the blocks stay theirs.
  for (const char* name : {"libGL.so.1", "libGLX.so.0", "libGLX_mesa.so.0", "libGLdispatch.so.0"})
    dlopen(name, RTLD_NOW | RTLD_NODELETE);
  if (!g_display) g_display = XOpenDisplay(nullptr);
  return g_display != nullptr;
}

uint32_t screen_pixel(int x, int y) {
  if (!g_display) return 0xDEADBEEFu;
  XImage* image = XGetImage(g_display, DefaultRootWindow(g_display), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0xDEADBEEFu;
  const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
  XDestroyImage(image);
  return pixel;
}

}  // namespace d3d_test
