// A frame's draws are held back until their pixels are needed: whatever reads or changes those
// pixels in the middle of a scene sees, or keeps, what the draws before it made.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/d3d9/raster/device_rasterizer.h"
#include "platform/d3d9/raster/soft/diagnostics.h"
#include "scene_fixture.h"

namespace {

using raster_scene::sprite;

constexpr int kWidth = 64, kHeight = 32;
constexpr uint32_t kBlack = 0xFF000000u, kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

// Draws onto the device's lockable back buffer through a four-thread rasterizer that holds
// draws back.
class DeferredFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::d3d9::set_rasterizer(std::make_shared<platform::d3d9::SoftRasterizer>(4));
    platform::d3d9::soft::set_strict_mode(true);
    d_.reset(new raster_scene::SceneDevice(kWidth, kHeight, D3DFMT_X8R8G8B8, true));
    SceneDevice& d = *d_;
    ASSERT_EQ(d->SetRenderTarget(0, d.back_buffer()), D3D_OK);
    d.rs(D3DRS_LIGHTING, FALSE);
    d.rs(D3DRS_CULLMODE, D3DCULL_NONE);
    d.rs(D3DRS_ZENABLE, D3DZB_FALSE);
    d.samp(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    d.samp(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3D_OK);
  }

  void TearDown() override {
    d_.reset();
    platform::d3d9::set_rasterizer(nullptr);
  }

  using SceneDevice = raster_scene::SceneDevice;

  // The diffuse colour alone, or the texel alone.
  void untextured(const std::vector<raster_scene::TlVertex>& quad) {
    d_->device()->SetTexture(0, nullptr);
    d_->tss(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d_->tss(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    d_->draw(D3DPT_TRIANGLESTRIP, 2, quad);
  }
  void textured(const std::vector<raster_scene::TlVertex>& quad, IDirect3DTexture9* texture = nullptr) {
    d_->device()->SetTexture(0, texture ? texture : texture_);
    d_->tss(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d_->tss(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d_->draw(D3DPT_TRIANGLESTRIP, 2, quad);
  }

  // A 1x1 texture of one colour, written again through a lock after the first time.
  void fill_texture(uint32_t argb) {
    if (!texture_) {
      texture_ = d_->texture(D3DFMT_X8R8G8B8, 1, 1, [argb](int, int) { return argb; });
      return;
    }
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture_->LockRect(0, &locked, nullptr, 0), D3D_OK);
    std::memcpy(locked.pBits, &argb, 4);
    texture_->UnlockRect(0);
  }

  uint32_t locked_pixel(int x, int y) {
    D3DLOCKED_RECT locked;
    EXPECT_EQ(d_->back_buffer()->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint32_t v = 0;
    std::memcpy(&v, static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + 4 * x, 4);
    d_->back_buffer()->UnlockRect();
    return v | 0xFF000000u;
  }

  uint32_t final_pixel(int x, int y) {
    platform::testing::d3d::Pixels p;
    EXPECT_TRUE(platform::testing::d3d::back_buffer(d_->device(), &p));
    return p.argb[static_cast<size_t>(y) * p.width + x] | 0xFF000000u;
  }

  std::unique_ptr<SceneDevice> d_;
  IDirect3DTexture9* texture_ = nullptr;  // held by the scene device
};

TEST_F(DeferredFrame, ALockOfTheBackBufferMidSceneSeesTheDrawsBeforeIt) {
  ASSERT_EQ(d_->device()->BeginScene(), D3D_OK);
  untextured(sprite(0, 0, 32, 32, kRed));
  EXPECT_EQ(locked_pixel(5, 20), kRed);
  EXPECT_EQ(locked_pixel(40, 20), kBlack);
  untextured(sprite(32, 0, 64, 32, kGreen));
  untextured(sprite(0, 16, 16, 32, kBlue));
  ASSERT_EQ(d_->device()->EndScene(), D3D_OK);
  EXPECT_EQ(final_pixel(5, 5), kRed);
  EXPECT_EQ(final_pixel(40, 20), kGreen);
  EXPECT_EQ(final_pixel(5, 20), kBlue);
}

TEST_F(DeferredFrame, ATextureRewrittenMidSceneKeepsWhatEarlierDrawsSampled) {
  fill_texture(kRed);
  ASSERT_EQ(d_->device()->BeginScene(), D3D_OK);
  textured(sprite(0, 0, 32, 32));
  fill_texture(kGreen);
  textured(sprite(32, 0, 64, 32));
  ASSERT_EQ(d_->device()->EndScene(), D3D_OK);
  EXPECT_EQ(final_pixel(5, 5), kRed);
  EXPECT_EQ(final_pixel(40, 5), kGreen);
}

TEST_F(DeferredFrame, ATextureDrawnIntoMidSceneIsSampledWithItsDraws) {
  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(d_->device()->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target,
                                        nullptr),
            D3D_OK);
  IDirect3DSurface9* surface = nullptr;
  ASSERT_EQ(target->GetSurfaceLevel(0, &surface), D3D_OK);
  ASSERT_EQ(d_->device()->BeginScene(), D3D_OK);
  ASSERT_EQ(d_->device()->SetRenderTarget(0, surface), D3D_OK);
  untextured(sprite(0, 0, 8, 8, kGreen));
  ASSERT_EQ(d_->device()->SetRenderTarget(0, d_->back_buffer()), D3D_OK);
  textured(sprite(0, 0, 32, 32), target);
  ASSERT_EQ(d_->device()->EndScene(), D3D_OK);
  d_->device()->SetTexture(0, nullptr);
  surface->Release();
  target->Release();
  EXPECT_EQ(final_pixel(5, 5), kGreen);
  EXPECT_EQ(final_pixel(40, 5), kBlack);
}

TEST_F(DeferredFrame, AClearMidSceneComesAfterTheDrawsBeforeIt) {
  ASSERT_EQ(d_->device()->BeginScene(), D3D_OK);
  untextured(sprite(0, 0, 64, 32, kRed));
  const D3DRECT right = {32, 0, 64, 32};
  ASSERT_EQ(d_->device()->Clear(1, &right, D3DCLEAR_TARGET, kBlue, 1.0f, 0), D3D_OK);
  ASSERT_EQ(d_->device()->EndScene(), D3D_OK);
  EXPECT_EQ(final_pixel(5, 5), kRed);
  EXPECT_EQ(final_pixel(40, 5), kBlue);
}

}  // namespace
