/*
 * Sets up and tears down each Direct3D test around one 320x240 popup window, and supplies helpers
 * for creating objects and reading results. A test goes through open, then create_device or
 * make_device, and then uses the resource helpers, which need device_ to be set. Results come back
 * as Com holders, so references drop when they go out of scope.
 */
#include "runtime_fixture.h"

#include "../golden.h"
#include "platform/window/headless.h"
#include "platform/window/window_system.h"
#include "win32/messages.h"
#include "win32/window.h"

namespace d3d_test {

void D3dTest::SetUp() {
  clock_ = new platform::clock::VirtualScope(100000);
  platform::window::headless::reset();
  td::reset();
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"D3dTestWindow";
  RegisterClassW(&wc);
  window_ = CreateWindowExW(0, u"D3dTestWindow", u"d3d", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr,
                            nullptr, nullptr);
  // A fatal failure here makes gtest skip the test body, but TearDown still runs.
  ASSERT_NE(window_, nullptr);
}

void D3dTest::TearDown() {
  // The device goes before the object that created it, and both go before the live-object check,
  // which would otherwise list them. Com locals in a test body are already gone by now, but one
  // kept in a derived fixture's member would still count.
  device_.reset();
  d3d_.reset();
  // Every reference the runtime handed out or took for itself has been given back.
  EXPECT_EQ(td::live_objects(), std::vector<std::string>{});
  // Comes after the check, so that the check sees the state the test left.
  td::reset();
  platform::window::headless::reset();
  delete clock_;
}

void D3dTest::open(const std::string& profile) {
  if (!profile.empty()) td::use_profile(profile);
  *d3d_.out() = Direct3DCreate9(31);
  ASSERT_TRUE(d3d_);
}

D3DPRESENT_PARAMETERS D3dTest::parameters(const DeviceOptions& o) const {
  D3DPRESENT_PARAMETERS p = {};
  p.BackBufferWidth = o.width;
  p.BackBufferHeight = o.height;
  p.BackBufferFormat = o.format;
  p.BackBufferCount = o.windowed ? 1 : 2;
  p.SwapEffect = D3DSWAPEFFECT_FLIP;
  p.hDeviceWindow = window_;
  p.Windowed = o.windowed ? TRUE : FALSE;
  p.EnableAutoDepthStencil = o.depth ? TRUE : FALSE;
  p.AutoDepthStencilFormat = o.depth ? D3DFMT_D16 : D3DFMT_UNKNOWN;
  p.Flags = o.lockable ? D3DPRESENTFLAG_LOCKABLE_BACKBUFFER : 0;
  p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  return p;
}

HRESULT D3dTest::create_device(const DeviceOptions& options, D3DPRESENT_PARAMETERS* used) {
  if (!d3d_) open();
  D3DPRESENT_PARAMETERS p = parameters(options);
  // out() releases any device already held before CreateDevice runs, so two devices never coexist
  // in device_.
  const HRESULT result = d3d_->CreateDevice(options.adapter, options.type, window_, options.behavior, &p, device_.out());
  // Copied even on failure. CreateDevice fills in zero sizes, so default options on this
  // borderless window report 320 by 240.
  if (used) *used = p;
  return result;
}

void D3dTest::make_device(const DeviceOptions& options) {
  ASSERT_EQ(create_device(options), D3D_OK);
  ASSERT_TRUE(device_);
}

Com<IDirect3DTexture9> D3dTest::texture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                        D3DPOOL pool) {
  Com<IDirect3DTexture9> t;
  // EXPECT rather than ASSERT, because ASSERT's bare return does not compile in a function
  // returning a value; the caller goes on after a failure.
  EXPECT_EQ(device_->CreateTexture(width, height, levels, usage, format, pool, t.out(), nullptr), D3D_OK);
  return t;
}

Com<IDirect3DSurface9> D3dTest::level(IDirect3DTexture9* t, UINT index) {
  Com<IDirect3DSurface9> s;
  EXPECT_EQ(t->GetSurfaceLevel(index, s.out()), D3D_OK);
  return s;
}

Com<IDirect3DSurface9> D3dTest::back_buffer() {
  Com<IDirect3DSurface9> s;
  // Target 0 is the back buffer only until a test binds another surface there.
  EXPECT_EQ(device_->GetRenderTarget(0, s.out()), D3D_OK);
  return s;
}

bool D3dTest::shown_frame(int* width, int* height, std::vector<uint32_t>* pixels) {
  platform::window::headless::Frame f;
  // With no frame the outputs stay untouched.
  if (!platform::window::headless::last_frame(window_, &f)) return false;
  *width = f.width;
  *height = f.height;
  *pixels = f.pixels;
  return true;
}

::testing::AssertionResult matches_golden(const std::string& name, const td::Pixels& pixels) {
  return d3d9_golden::matches_golden(FH_D3D9_GOLDENS, name, pixels, true);
}

}  // namespace d3d_test
