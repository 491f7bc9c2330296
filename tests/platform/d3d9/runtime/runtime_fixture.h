#pragma once
// A headless window on the virtual clock, a Direct3D object of a chosen profile and a device on
// the window; every test ends with no Direct3D object left alive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "d3d9/d3d9.h"
#include "platform/clock.h"
#include "platform/testing/d3d9.h"
#include "platform/testing/d3d9_profile.h"

namespace d3d_test {

namespace td = platform::testing::d3d;

// Holds one reference and gives it back.
template <class T>
class Com {
 public:
  Com() = default;
  explicit Com(T* p) : p_(p) {}
  ~Com() { reset(); }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  Com(Com&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  Com& operator=(Com&& other) noexcept {
    if (this != &other) {
      reset();
      p_ = other.p_;
      other.p_ = nullptr;
    }
    return *this;
  }
  T** out() {
    reset();
    return &p_;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};

struct DeviceOptions {
  UINT width = 0;  // 0: the window's client size (windowed only)
  UINT height = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  bool windowed = true;
  DWORD behavior = D3DCREATE_HARDWARE_VERTEXPROCESSING;
  D3DDEVTYPE type = D3DDEVTYPE_HAL;
  UINT adapter = 0;
  bool depth = false;
  bool lockable = false;
};

class D3dTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The object of the profile (the default one unless a name is given), kept in d3d_.
  void open(const std::string& profile = "");
  // A device on the test window; the result of CreateDevice, the device in device_.
  HRESULT create_device(const DeviceOptions& options = {}, D3DPRESENT_PARAMETERS* used = nullptr);
  // The same as create_device, asserting success.
  void make_device(const DeviceOptions& options = {});
  D3DPRESENT_PARAMETERS parameters(const DeviceOptions& options) const;

  Com<IDirect3DTexture9> texture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  Com<IDirect3DSurface9> level(IDirect3DTexture9* texture, UINT index = 0);
  Com<IDirect3DSurface9> back_buffer();
  // The frame the headless display last received for the test window.
  bool shown_frame(int* width, int* height, std::vector<uint32_t>* pixels);

  HWND window_ = nullptr;
  Com<IDirect3D9> d3d_;
  Com<IDirect3DDevice9> device_;

 private:
  platform::clock::VirtualScope* clock_ = nullptr;
};

// Pixels against a PNG under goldens/, alpha included; FH_UPDATE_GOLDENS=1 writes the file instead.
::testing::AssertionResult matches_golden(const std::string& name, const td::Pixels& pixels);

}  // namespace d3d_test
