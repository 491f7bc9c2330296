// A real SDL window under an X display (xvfb-run): presented frames reach the screen, windowed
// at their size and full screen scaled into the desktop-sized window, a full-screen device goes on
// presenting while another window has the focus, and a minimised full-screen window loses its
// device. The X screen is read back to see them. Without a display it skips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "d3d9/d3d9.h"
#include "platform/clock.h"
#include "platform/testing/d3d9.h"
#include "platform/window/window_system.h"
#include "win32/input.h"
#include "win32/messages.h"
#include "win32/time.h"
#include "win32/window.h"
#include "x11_screen.h"
#include "support/wait.h"

// The session-bus library keeps a buffer past exit when no bus answers (as under xvfb-run).
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace d3d_test {
namespace {

void pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Presents until the screen shows what `shows` wants (the guard only ends a hung test).
bool wait_for_screen(IDirect3DDevice9* device, const std::function<bool()>& shows) {
  const uint64_t deadline = platform::clock::now_ms() + test_support::kWaitGuardMs;
  while (platform::clock::now_ms() < deadline) {
    pump();
    if (device->Present(nullptr, nullptr, nullptr, nullptr) != D3D_OK) return false;
    if (shows()) return true;
    Sleep(20);
  }
  return false;
}

class SdlPresent : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display; run under xvfb-run";
    platform::clock::set_real();
    platform::testing::d3d::reset();
    // Opened before SDL and kept to the end: were all connections to close between tests, the
    // X server would reset and refuse the next back-end's connection while it does.
    ASSERT_TRUE(open_screen());
    platform::window::select_backend("sdl");
    ASSERT_EQ(platform::window::backend_name(), "sdl");
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"D3dSdlWindow";
    RegisterClassW(&wc);
  }
  void TearDown() override {
    if (device_) device_->Release();
    if (d3d_) d3d_->Release();
    if (hwnd_) DestroyWindow(hwnd_);
    EXPECT_EQ(platform::testing::d3d::live_objects(), std::vector<std::string>{});
    platform::window::select_backend("headless");
  }

  void open_window(DWORD ex_style, int x, int y, int width, int height) {
    hwnd_ = CreateWindowExW(ex_style, u"D3dSdlWindow", u"Present", WS_POPUP | WS_VISIBLE, x, y, width, height, nullptr,
                            nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd_, nullptr);
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    pump();
    d3d_ = Direct3DCreate9(31);
    ASSERT_NE(d3d_, nullptr);
  }

  HRESULT create(UINT width, UINT height, bool windowed) {
    D3DPRESENT_PARAMETERS p = {};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = windowed ? D3DFMT_UNKNOWN : D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_FLIP;
    p.hDeviceWindow = hwnd_;
    p.Windowed = windowed ? TRUE : FALSE;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    params_ = p;
    return d3d_->CreateDevice(0, D3DDEVTYPE_HAL, hwnd_, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params_, &device_);
  }

  void clear(LONG x1, LONG y1, LONG x2, LONG y2, D3DCOLOR colour) {
    const D3DRECT r = {x1, y1, x2, y2};
    ASSERT_EQ(device_->Clear(1, &r, D3DCLEAR_TARGET, colour, 1.0f, 0), D3D_OK);
  }

  HWND hwnd_ = nullptr;
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
  D3DPRESENT_PARAMETERS params_ = {};
};

TEST_F(SdlPresent, AWindowShowsThePresentedFrame) {
  open_window(0, 64, 64, 160, 120);
  ASSERT_EQ(create(0, 0, true), D3D_OK);
  EXPECT_EQ(params_.BackBufferWidth, 160u);
  EXPECT_EQ(params_.BackBufferHeight, 120u);
  clear(0, 0, 80, 120, 0xFFE02010);
  clear(80, 0, 160, 120, 0xFF1030C0);
  POINT origin = {0, 0};
  ASSERT_TRUE(ClientToScreen(hwnd_, &origin));
  const bool shown = wait_for_screen(device_, [&] {
    return screen_pixel(origin.x + 4, origin.y + 4) == 0xE02010u &&
           screen_pixel(origin.x + 75, origin.y + 115) == 0xE02010u &&
           screen_pixel(origin.x + 85, origin.y + 4) == 0x1030C0u &&
           screen_pixel(origin.x + 155, origin.y + 115) == 0x1030C0u;
  });
  EXPECT_TRUE(shown) << std::hex << screen_pixel(origin.x + 4, origin.y + 4) << " "
                     << screen_pixel(origin.x + 155, origin.y + 115);
}

TEST_F(SdlPresent, FullScreenIsScaledIntoTheDesktopWindowAndMinimisingLosesTheDevice) {
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  open_window(WS_EX_TOPMOST, 0, 0, sw, sh);
  ASSERT_EQ(create(640, 480, false), D3D_OK);
  // Quadrants of distinct colours; the screen keeps its mode and shows them stretched.
  clear(0, 0, 320, 240, 0xFFFF0000);
  clear(320, 0, 640, 240, 0xFF00FF00);
  clear(0, 240, 320, 480, 0xFF0000FF);
  clear(320, 240, 640, 480, 0xFFFFFF00);
  const bool shown = wait_for_screen(device_, [&] {
    return screen_pixel(sw / 4, sh / 4) == 0xFF0000u &&
           screen_pixel(3 * sw / 4, sh / 4) == 0x00FF00u &&
           screen_pixel(sw / 4, 3 * sh / 4) == 0x0000FFu &&
           screen_pixel(3 * sw / 4, 3 * sh / 4) == 0xFFFF00u &&
           screen_pixel(sw - 2, sh - 2) == 0xFFFF00u;
  });
  EXPECT_TRUE(shown) << std::hex << screen_pixel(sw / 4, sh / 4) << " "
                     << screen_pixel(sw - 2, sh - 2);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), sw);

  // Full screen is a desktop window: another window taking the focus takes nothing from it.
  HWND other = CreateWindowExW(0, u"D3dSdlWindow", u"Other", WS_POPUP | WS_VISIBLE, 40, 40, 100, 80, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  ShowWindow(other, SW_SHOWNORMAL);
  SetForegroundWindow(other);
  pump();
  ASSERT_EQ(GetForegroundWindow(), other);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  DestroyWindow(other);
  pump();

  ShowWindow(hwnd_, SW_MINIMIZE);
  pump();
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  ShowWindow(hwnd_, SW_RESTORE);
  pump();
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device_->Reset(&params_), D3D_OK);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

}  // namespace
}  // namespace d3d_test
