/*
 * Sets up what the Direct3D interface tests stand on: an application with its interface on a test
 * device, a headless window, and helpers that make source images and read textures back. SetUp
 * resets the shared clock, window, registry and device state before anything is built. Make
 * selects the device profile before it constructs the application, and Open then adds the window
 * and the device. The interface pointer is borrowed from the application and must not be used once
 * app_ is reset. TearDown drops the application before the window, then requires that no device
 * object is left alive.
 */
#include "interface_fixture.h"

#include <cstring>

#include "d3d/d3d_fixture.h"
#include "platform/registry.h"
#include "platform/window/headless.h"
#include "win32/registry.h"
#include "win32/window.h"

namespace d3d_interface_test {

void InterfaceTest::SetUp() {
  clock_ = std::make_unique<platform::clock::VirtualScope>(1000);
  platform::window::headless::reset();
  platform::registry::use_memory_store();
  td::reset();
  Loom::GetAppServiceFactories() = Loom::AppServiceFactories();
}

void InterfaceTest::TearDown() {
  app_.reset();
  if (window_) DestroyWindow(window_);
  window_ = nullptr;
  EXPECT_EQ(td::live_objects(), std::vector<std::string>{});
  td::use_default_profile();
  td::reset();
}

void InterfaceTest::Make(const td::Profile& profile) {
  td::use_profile(profile);
  app_ = std::make_unique<Loom::LoomAppBase>();
  app_->mRegKey = "Stonebrook\\D3dTest";
  app_->mWidth = 800;
  app_->mHeight = 600;
  d3d_ = dynamic_cast<Loom::D3DInterface*>(app_->GetD3DInterface());
  // A failed ASSERT leaves only this function, which is why Open tests d3d_ again before it goes
  // on.
  ASSERT_NE(d3d_, nullptr);
}

HWND InterfaceTest::MakeWindow(int clientWidth, int clientHeight) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"D3dInterfaceTestWindow";
  // Registering the same name again fails but leaves the earlier class usable, so the result is
  // not checked.
  RegisterClassW(&wc);
  window_ = CreateWindowExW(0, u"D3dInterfaceTestWindow", u"d3d", WS_POPUP | WS_VISIBLE, 0, 0, clientWidth,
                            clientHeight, nullptr, nullptr, nullptr, nullptr);
  return window_;
}

bool InterfaceTest::Open(const td::Profile& profile, int clientWidth, int clientHeight) {
  Make(profile);
  return d3d_ && MakeWindow(clientWidth, clientHeight) && d3d_->OpenDevice(window_, true);
}

std::string InterfaceTest::RuntimeError() {
  unsigned type = 0;
  uint8_t data[512] = {};
  // Carries the buffer's capacity in and the stored length out.
  int length = sizeof data;
  if (!app_->ReadRegistryValue("Test3D\\RuntimeError", &type, data, &length)) return "";
  return std::string(reinterpret_cast<const char*>(data), size_t(length));
}

td::Profile TextureProfile(int side, int aspect, bool pow2) {
  return d3d_test::changed_default([=](td::AdapterProfile& a) {
    a.hal.caps.MaxTextureWidth = a.hal.caps.MaxTextureHeight = DWORD(side);
    a.hal.caps.MaxTextureAspectRatio = DWORD(aspect);
    // Both bits go together: with the conditional one left set, sizes that are not powers of two
    // would still be restricted.
    const DWORD pow2Caps = D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
    if (pow2) a.hal.caps.TextureCaps |= D3DPTEXTURECAPS_POW2;
    else a.hal.caps.TextureCaps &= ~pow2Caps;
  });
}

std::unique_ptr<Loom::MemoryImage> MakeImage(Loom::LoomAppBase* app, int width, int height,
                                             const std::function<uint32_t(int, int)>& pixel) {
  auto image = std::make_unique<Loom::MemoryImage>(app);
  std::vector<uint32_t> bits(size_t(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bits[size_t(y) * width + x] = pixel(x, y);
  image->SetBits(bits.data(), width, height, true);
  // Keeps the pixels in memory after the upload, so tests can change them or upload them again.
  image->mPurgeWish = false;
  return image;
}

Texels ReadTexels(IDirect3DTexture9* texture) {
  Texels texels;
  const D3DSURFACE_DESC desc = Describe(texture);
  D3DLOCKED_RECT locked = {};
  // On failure the result has width 0 and no values, so at() must not be called on it.
  if (texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK) return texels;
  const int bytes = desc.Format == D3DFMT_A8R8G8B8 ? 4 : 2;
  texels.width = int(desc.Width);
  texels.height = int(desc.Height);
  for (int y = 0; y < texels.height; ++y) {
    // Rows lie Pitch bytes apart, which can be more than width * bytes.
    const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + ptrdiff_t(y) * locked.Pitch;
    for (int x = 0; x < texels.width; ++x) {
      uint32_t value = 0;
      std::memcpy(&value, row + x * bytes, size_t(bytes));
      texels.values.push_back(value);
    }
  }
  texture->UnlockRect(0);
  return texels;
}

D3DSURFACE_DESC Describe(IDirect3DTexture9* texture) {
  D3DSURFACE_DESC desc = {};
  texture->GetLevelDesc(0, &desc);
  return desc;
}

}  // namespace d3d_interface_test
