#pragma once
// Keeps one connection to the X display of DISPLAY open to the end of the test program. An X
// server resets when its last client leaves and refuses new connections while it does: a test
// that opens SDL after another closed it could otherwise find no display. libX11 is loaded at
// run time, so programs that never open a display need not link it.
#include <dlfcn.h>

namespace test_support {

inline void keep_x_display_open() {
  static void* const display = [] {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    using OpenDisplay = void* (*)(const char*);
    const auto open = x11 ? reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay")) : nullptr;
    return open ? open(nullptr) : nullptr;
  }();
  (void)display;
}

}  // namespace test_support
