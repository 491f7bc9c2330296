#pragma once
// A visible popup window of its own class with the default procedure, for tests that need a
// real window handle on the display.
#include "win32/window.h"

namespace test_support {

inline HWND make_plain_window(const char16_t* class_name, const char16_t* title, int x, int y, int width,
                              int height) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = class_name;
  RegisterClassW(&wc);
  return CreateWindowExW(0, class_name, title, WS_POPUP | WS_VISIBLE, x, y, width, height, nullptr, nullptr, nullptr,
                         nullptr);
}

}  // namespace test_support
