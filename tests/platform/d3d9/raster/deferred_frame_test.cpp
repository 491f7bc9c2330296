// A frame's draws are held back until their pixels are needed: whatever reads or changes those
// pixels in the middle of a scene sees, or keeps, what the draws before it made.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "d3d9/d3d9.h"
#include "platform/d3d9/raster/device_rasterizer.h"
#include "platform/d3d9/raster/soft/diagnostics.h"
#include "platform/testing/d3d9.h"
#include "scene_fixture.h"
#include "win32/window.h"

namespace {

using raster_scene::sprite;
using raster_vertices::TlVertex;

constexpr int kWidth = 64, kHeight = 32;
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

LRESULT CALLBACK frame_proc(HWND hwnd, UINT message, WPARAM w, LPARAM l) { return DefWindowProcA(hwnd, message, w, l); }

// A device with a lockable X8R8G8B8 back buffer, drawing through a four-thread rasterizer that
// holds draws back.
class DeferredFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::d3d9::set_rasterizer(std::make_shared<platform::d3d9::SoftRasterizer>(4));
    platform::d3d9::soft::set_strict_mode(true);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = frame_proc;
    wc.lpszClassName = "DeferredFrame";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, "DeferredFrame", "frame", 0, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferWidth = kWidth;
    pp.BackBufferHeight = kHeight;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window_;
    pp.Windowed = TRUE;
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device_),
              D3D_OK);
    ASSERT_EQ(device_->GetRenderTarget(0, &back_), D3D_OK);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device_->SetFVF(raster_scene::kTlFvf);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
  }

  void TearDown() override {
    if (device_) device_->SetTexture(0, nullptr);
    if (texture_) texture_->Release();
    if (back_) back_->Release();
    if (device_) device_->Release();
    if (d3d_) d3d_->Release();
    if (window_) DestroyWindow(window_);
    platform::d3d9::set_rasterizer(nullptr);
  }

  // Diffuse colour alone.
  void untextured(const std::vector<TlVertex>& quad) {
    device_->SetTexture(0, nullptr);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.data(), sizeof(TlVertex)), D3D_OK);
  }

  // The texel alone.
  void textured(const std::vector<TlVertex>& quad) {
    device_->SetTexture(0, texture_);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.data(), sizeof(TlVertex)), D3D_OK);
  }

  // A 1x1 managed texture of one colour.
  void fill_texture(uint32_t argb) {
    if (!texture_) {
      ASSERT_EQ(device_->CreateTexture(1, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture_, nullptr), D3D_OK);
    }
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture_->LockRect(0, &locked, nullptr, 0), D3D_OK);
    std::memcpy(locked.pBits, &argb, 4);
    texture_->UnlockRect(0);
  }

  uint32_t locked_pixel(int x, int y) {
    D3DLOCKED_RECT locked;
    EXPECT_EQ(back_->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint32_t v = 0;
    std::memcpy(&v, static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + 4 * x, 4);
    back_->UnlockRect();
    return v | 0xFF000000u;
  }

  uint32_t final_pixel(int x, int y) {
    platform::testing::d3d::Pixels p;
    EXPECT_TRUE(platform::testing::d3d::back_buffer(device_, &p));
    return p.argb[static_cast<size_t>(y) * p.width + x] | 0xFF000000u;
  }

  HWND window_ = nullptr;
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
  IDirect3DSurface9* back_ = nullptr;
  IDirect3DTexture9* texture_ = nullptr;
};

TEST_F(DeferredFrame, ALockOfTheBackBufferMidSceneSeesTheDrawsBeforeIt) {
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  untextured(sprite(0, 0, 32, 32, kRed));
  EXPECT_EQ(locked_pixel(5, 20), kRed);
  EXPECT_EQ(locked_pixel(40, 20), 0xFF000000u);
  untextured(sprite(32, 0, 64, 32, kGreen));
  untextured(sprite(0, 16, 16, 32, kBlue));
  ASSERT_EQ(device_->EndScene(), D3D_OK);
  EXPECT_EQ(final_pixel(5, 5), kRed);
  EXPECT_EQ(final_pixel(40, 20), kGreen);
  EXPECT_EQ(final_pixel(5, 20), kBlue);
}

TEST_F(DeferredFrame, ATextureRewrittenMidSceneKeepsWhatEarlierDrawsSampled) {
  fill_texture(kRed);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  textured(sprite(0, 0, 32, 32));
  fill_texture(kGreen);
  textured(sprite(32, 0, 64, 32));
  ASSERT_EQ(device_->EndScene(), D3D_OK);
  EXPECT_EQ(final_pixel(5, 5), kRed);
  EXPECT_EQ(final_pixel(40, 5), kGreen);
}

TEST_F(DeferredFrame, AClearMidSceneComesAfterTheDrawsBeforeIt) {
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  untextured(sprite(0, 0, 64, 32, kRed));
  const D3DRECT right = {32, 0, 64, 32};
  ASSERT_EQ(device_->Clear(1, &right, D3DCLEAR_TARGET, kBlue, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->EndScene(), D3D_OK);
  EXPECT_EQ(final_pixel(5, 5), kRed);
  EXPECT_EQ(final_pixel(40, 5), kBlue);
}

}  // namespace
