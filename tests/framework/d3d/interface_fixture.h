#pragma once
// An application object with the real Direct3D interface, opened on a headless window under a
// chosen adapter profile, on the virtual clock and an in-memory registry.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/d3d/d3d_interface.h"
#include "framework/media/memory_image.h"
#include "framework/shell/loom_app_base.h"
#include "platform/clock.h"
#include "platform/testing/d3d9.h"
#include "platform/testing/d3d9_profile.h"

namespace d3d_interface_test {

namespace td = platform::testing::d3d;

class InterfaceTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Makes the application (and with it the interface) under the profile.
  void Make(const td::Profile& profile);
  // The test window, with a client area of that size.
  HWND MakeWindow(int clientWidth, int clientHeight);
  // Make, then OpenDevice on a windowed client of that size; the logical size is 800 x 600.
  bool Open(const td::Profile& profile, int clientWidth = 800, int clientHeight = 600);

  // The registry value the interface writes after a failed call; empty when none.
  std::string RuntimeError();

  std::unique_ptr<Loom::LoomAppBase> app_;
  Loom::D3DInterface* d3d_ = nullptr;
  HWND window_ = nullptr;

private:
  std::unique_ptr<platform::clock::VirtualScope> clock_;
};

// Textures up to side x side of the given aspect; power-of-two sides when pow2.
td::Profile TextureProfile(int side, int aspect, bool pow2);

// A memory image of the application, of the size filled by the pixel function; not purged after
// its upload.
std::unique_ptr<Loom::MemoryImage> MakeImage(Loom::LoomAppBase* app, int width, int height,
                                             const std::function<uint32_t(int, int)>& pixel);

// Level 0 of the texture as locked: one value per texel (16-bit formats in the low half).
struct Texels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> values;
  uint32_t at(int x, int y) const { return values[size_t(y) * width + x]; }
};
Texels ReadTexels(IDirect3DTexture9* texture);
D3DSURFACE_DESC Describe(IDirect3DTexture9* texture);

}  // namespace d3d_interface_test
