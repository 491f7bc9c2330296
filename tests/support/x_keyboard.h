#pragma once
// Keys and the pointer of the X display in DISPLAY, moved through the XTest extension as a real
// keyboard and mouse would move them: the events go through the X server to the window under the
// pointer, as a player's do. The libraries are loaded at run time (libX11, libXtst), so a test
// that needs them skips where they are missing rather than failing to link.
#include <dlfcn.h>

namespace test_support {

class XKeyboard {
 public:
  XKeyboard() {
    x11_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    xtst_ = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11_ || !xtst_) return;
    open_ = reinterpret_cast<OpenDisplay>(dlsym(x11_, "XOpenDisplay"));
    close_ = reinterpret_cast<CloseDisplay>(dlsym(x11_, "XCloseDisplay"));
    keysym_ = reinterpret_cast<StringToKeysym>(dlsym(x11_, "XStringToKeysym"));
    keycode_ = reinterpret_cast<KeysymToKeycode>(dlsym(x11_, "XKeysymToKeycode"));
    flush_ = reinterpret_cast<Flush>(dlsym(x11_, "XFlush"));
    key_ = reinterpret_cast<FakeKey>(dlsym(xtst_, "XTestFakeKeyEvent"));
    motion_ = reinterpret_cast<FakeMotion>(dlsym(xtst_, "XTestFakeMotionEvent"));
    if (open_ && close_ && keysym_ && keycode_ && flush_ && key_ && motion_) display_ = open_(nullptr);
  }
  ~XKeyboard() {
    if (display_) close_(display_);
    if (xtst_) dlclose(xtst_);
    if (x11_) dlclose(x11_);
  }
  XKeyboard(const XKeyboard&) = delete;
  XKeyboard& operator=(const XKeyboard&) = delete;

  bool ready() const { return display_ != nullptr; }
  // A key by its X name ("Alt_L", "Return"), pressed or released.
  void key(const char* name, bool down) {
    key_(display_, keycode_(display_, keysym_(name)), down ? 1 : 0, 0);
    flush_(display_);
  }
  void move_pointer(int screen_x, int screen_y) {
    motion_(display_, -1, screen_x, screen_y, 0);
    flush_(display_);
  }

 private:
  using OpenDisplay = void* (*)(const char*);
  using CloseDisplay = int (*)(void*);
  using StringToKeysym = unsigned long (*)(const char*);
  using KeysymToKeycode = unsigned char (*)(void*, unsigned long);
  using Flush = int (*)(void*);
  using FakeKey = int (*)(void*, unsigned int, int, unsigned long);
  using FakeMotion = int (*)(void*, int, int, int, unsigned long);

  void* x11_ = nullptr;
  void* xtst_ = nullptr;
  void* display_ = nullptr;
  OpenDisplay open_ = nullptr;
  CloseDisplay close_ = nullptr;
  StringToKeysym keysym_ = nullptr;
  KeysymToKeycode keycode_ = nullptr;
  Flush flush_ = nullptr;
  FakeKey key_ = nullptr;
  FakeMotion motion_ = nullptr;
};

}  // namespace test_support
