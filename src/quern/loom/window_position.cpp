// Saving, restoring and fitting the main window's position.
#include "src/quern/loom/window_position.h"

#include <cstdio>
#include <string>

#include "framework/shell/loom_app_base.h"
#include "q/guest_run.h"
#include "win32/errors.h"
#include "win32/registry.h"

namespace quern::loom {

namespace {

constexpr int kMaxLeft = 5000;
constexpr int kMaxTop = 2500;
constexpr LONG kPositionBuffer = 255;

// Used by both saving and restoring. A window partly off the left edge passes (left -100, right
// 700); one with right at 0 does not. Windows parks a minimized window near -32000, so saving in
// that state leaves the stored corner alone.
bool in_range(int left, int top, int right, int bottom) {
  return left < kMaxLeft && top < kMaxTop && right > 0 && bottom > 0;
}

}  // namespace

// Without an application the "\3x4" key is used.
std::string window_position_key() {
  const bool wide = Loom::CurrentApp && Loom::CurrentApp->IsNonStandardAspect();
  return std::string("Software\\Stonebrook\\CommonParam\\AppPos") + (wide ? "\\widescreen" : "\\3x4");
}

void save_window_position(HWND hwnd) {
  // A guest run leaves the player's settings as they are.
  if (guest_run()) return;
  RECT r;
  if (!GetWindowRect(hwnd, &r)) return;
  if (!in_range(r.left, r.top, r.right, r.bottom)) return;
  const std::string text = std::to_string(r.left) + "; " + std::to_string(r.top);
  // Writes the key's default value, creating the key if needed. The size leaves out the final
  // null.
  RegSetValueA(HKEY_CURRENT_USER, window_position_key().c_str(), REG_SZ, text.c_str(),
               static_cast<DWORD>(text.size()));
}

void restore_window_position(HWND hwnd) {
  char text[kPositionBuffer] = {};
  LONG size = kPositionBuffer;
  if (RegQueryValueA(HKEY_CURRENT_USER, window_position_key().c_str(), text, &size) != ERROR_SUCCESS) return;
  RECT r;
  if (!GetWindowRect(hwnd, &r)) return;
  // Ends the text inside the array whatever was stored, so that sscanf cannot run past it.
  text[kPositionBuffer - 1] = 0;
  int x = 0;
  int y = 0;
  char separator = 0;
  // From "120; 80" this reads 120, takes ";" as the separator, skips the blank and reads 80. Fewer
  // than three items means the text is not a corner, and the window stays put.
  if (std::sscanf(text, "%d %c%d", &x, &separator, &y) != 3) return;
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  // The stored corner is judged with the window's present size, as no size is stored.
  if (!in_range(x, y, x + width, y + height)) return;
  MoveWindow(hwnd, x, y, width, height, TRUE);
}

// Only the client area scales; the frame keeps its size. For a 1280 by 1000 work area and a 1616
// by 1239 window with a 1600 by 1200 client, the frame is 16 by 39, so the width becomes 1280 and
// the height 1264 * 1200 / 1600 + 39 = 987.
RECT fitted_window_rect(const RECT& work_area, const RECT& window, const RECT& client) {
  const int work_width = work_area.right - work_area.left;
  const int work_height = work_area.bottom - work_area.top;
  const int client_width = client.right - client.left;
  const int client_height = client.bottom - client.top;
  const int frame_width = (window.right - window.left) - client_width;
  const int frame_height = (window.bottom - window.top) - client_height;
  int width = window.right - window.left;
  int height = window.bottom - window.top;
  // The client area keeps its proportions; an empty client area has none to keep.
  if (width > work_width) {
    width = work_width;
    if (client_width > 0) height = (width - frame_width) * client_height / client_width + frame_height;
  }
  // Must come second: it tests the height as the width step left it, and narrows the width again
  // if that is still too tall.
  if (height > work_height) {
    height = work_height;
    if (client_height > 0) width = (height - frame_height) * client_width / client_height + frame_width;
  }
  const int x = work_area.left + (work_width - width) / 2;
  const int y = work_area.top + (work_height - height) / 2;
  return RECT{x, y, x + width, y + height};
}

void fit_and_center_window() {
  if (!Loom::CurrentApp) return;
  const HWND hwnd = Loom::CurrentApp->GetMainWindow();
  RECT work;
  RECT window;
  RECT client;
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) return;
  if (!GetWindowRect(hwnd, &window) || !GetClientRect(hwnd, &client)) return;
  const RECT r = fitted_window_rect(work, window, client);
  // SWP_NOZORDER makes the null insert-after handle ignored, so the window keeps its place in the
  // stack.
  SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER);
}

}  // namespace quern::loom
