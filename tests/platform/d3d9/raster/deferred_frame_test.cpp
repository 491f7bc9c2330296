// A frame's draws are held back until their pixels are needed: whatever reads or changes those
// pixels in the middle of a scene sees, or keeps, what the draws before it made.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/d3d9/raster/device_rasterizer.h"
#include "platform/d3d9/raster/soft/diagnostics.h"
#include "scene_fixture.h"

namespace {

using raster_scene::sprite;

// The tests draw over halves and quarters of this 64x32 picture and probe a pixel well inside
// each, such as x = 5 in the left half and x = 40 in the right, so edge rules never decide a
// result.
constexpr int kWidth = 64, kHeight = 32;
// All have alpha 0xFF because the pixel readers below OR it in: the top byte of an X8R8G8B8 pixel
// carries no meaning, and a raw comparison could fail on it.
constexpr uint32_t kBlack = 0xFF000000u, kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

// Draws onto the device's lockable back buffer through a four-thread rasterizer that holds
// draws back.
class DeferredFrame : public ::testing::Test {
 protected:
  // The rasterizer is installed before the device is made, and TearDown undoes the two in the
  // opposite order. A failed assertion here is fatal, so the test body does not run on a half-made
  // device.
  void SetUp() override {
    platform::d3d9::set_rasterizer(std::make_shared<platform::d3d9::SoftRasterizer>(4));
    platform::d3d9::soft::set_strict_mode(true);
    d_.reset(new raster_scene::SceneDevice(kWidth, kHeight, D3DFMT_X8R8G8B8, true));
    SceneDevice& d = *d_;
    // Binds the same surface that locked_pixel locks, so a lock in a test hits the target of the
    // pending draws.
    ASSERT_EQ(d->SetRenderTarget(0, d.back_buffer()), D3D_OK);
    d.rs(D3DRS_LIGHTING, FALSE);
    d.rs(D3DRS_CULLMODE, D3DCULL_NONE);
    d.rs(D3DRS_ZENABLE, D3DZB_FALSE);
    d.samp(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    d.samp(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    // Black stands for "nothing drawn here" in the expectations of the tests.
    ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3D_OK);
  }

  // The surfaces go first, while their device still exists, then the device, and only then the
  // rasterizer it drew through.
  void TearDown() override {
    owned_.clear();
    d_.reset();
    platform::d3d9::set_rasterizer(nullptr);
  }

  using SceneDevice = raster_scene::SceneDevice;

  // The diffuse colour alone, or the texel alone.
  void untextured(const std::vector<raster_scene::TlVertex>& quad) {
    d_->device()->SetTexture(0, nullptr);
    // SELECTARG1 passes the first argument on unchanged, so the picture gets exactly the vertex
    // colour and an exact comparison holds.
    d_->tss(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d_->tss(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    d_->draw(D3DPT_TRIANGLESTRIP, 2, quad);
  }
  void textured(const std::vector<raster_scene::TlVertex>& quad, IDirect3DTexture9* texture = nullptr) {
    // Without a texture of its own the call falls back to texture_, which is null until
    // fill_texture has run once.
    d_->device()->SetTexture(0, texture ? texture : texture_);
    d_->tss(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d_->tss(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d_->draw(D3DPT_TRIANGLESTRIP, 2, quad);
  }

  // A 1x1 texture of one colour, written again through a lock after the first time.
  void fill_texture(uint32_t argb) {
    // Only the first call creates the texture. Later ones rewrite that same object, so a draw
    // still held back refers to the very texture whose texel changes under it.
    if (!texture_) {
      texture_ = d_->texture(D3DFMT_X8R8G8B8, 1, 1, [argb](int, int) { return argb; });
      return;
    }
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture_->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // One texel of four bytes is the whole 1x1 level, so the pitch does not matter here.
    std::memcpy(locked.pBits, &argb, 4);
    texture_->UnlockRect(0);
  }

  // Reads the back buffer through a lock, which a test may do in the middle of a scene. Failures
  // are reported with EXPECT because gtest's ASSERT cannot be used in a function that returns a
  // value.
  uint32_t locked_pixel(int x, int y) {
    D3DLOCKED_RECT locked;
    EXPECT_EQ(d_->back_buffer()->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint32_t v = 0;
    // Rows are Pitch bytes apart, which may be more than 4 * kWidth; pixel (5, 20) lies at 20 *
    // Pitch + 20.
    std::memcpy(&v, static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + 4 * x, 4);
    d_->back_buffer()->UnlockRect();
    return v | 0xFF000000u;
  }

  // An X8R8G8B8 render-target texture of 8x8 pixels and its surface, released with the test;
  // `texture`, when given, gets the texture (the surface holds it).
  IDirect3DSurface9* render_target(IDirect3DTexture9** texture = nullptr) {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(d_->device()->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &t,
                                          nullptr),
              D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    EXPECT_EQ(t->GetSurfaceLevel(0, &surface), D3D_OK);
    // The caller gets a borrowed pointer: it must not release it, and it lasts as long as the
    // surface in owned_.
    if (texture) *texture = t;
    t->Release();  // the surface keeps it
    owned_.emplace_back(surface, [](IDirect3DSurface9* s) { s->Release(); });
    return surface;
  }

  // A pixel of a render target, read back through system memory.
  uint32_t target_pixel(IDirect3DSurface9* target, int x, int y) {
    D3DSURFACE_DESC desc;
    target->GetDesc(&desc);
    IDirect3DTexture9* copy = nullptr;
    // GetRenderTargetData needs a system-memory destination of the same size and format as its
    // source, hence the copy built from the target's own description.
    EXPECT_EQ(d_->device()->CreateTexture(desc.Width, desc.Height, 1, 0, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr),
              D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    copy->GetSurfaceLevel(0, &surface);
    EXPECT_EQ(d_->device()->GetRenderTargetData(target, surface), D3D_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint32_t v = 0;
    std::memcpy(&v, static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + 4 * x, 4);
    surface->UnlockRect();
    surface->Release();
    copy->Release();
    return v | 0xFF000000u;
  }

  // Reads the picture through the shared test helper rather than a lock of the surface; the tests
  // call it after EndScene. The pixels lie row after row, p.width to a row.
  uint32_t final_pixel(int x, int y) {
    platform::testing::d3d::Pixels p;
    EXPECT_TRUE(platform::testing::d3d::back_buffer(d_->device(), &p));
    return p.argb[static_cast<size_t>(y) * p.width + x] | 0xFF000000u;
  }

  std::unique_ptr<SceneDevice> d_;
  IDirect3DTexture9* texture_ = nullptr;  // held by the scene device
  std::vector<std::unique_ptr<IDirect3DSurface9, void (*)(IDirect3DSurface9*)>> owned_;
};

// The lock must bring out the red draw although the scene is still open, and the draws after it
// must add to that picture instead of starting it afresh.
TEST_F(DeferredFrame, ALockOfTheBackBufferMidSceneSeesTheDrawsBeforeIt) {
  ASSERT_EQ(d_->device()->BeginScene(), D3D_OK);
  untextured(sprite(0, 0, 32, 32, kRed));
  EXPECT_EQ(locked_pixel(5, 20), kRed);
  EXPECT_EQ(locked_pixel(40, 20), kBlack);
  untextured(sprite(32, 0, 64, 32, kGreen));
  // Covers (5, 20), which the lock has just read as red, but leaves (5, 5) alone, so the end shows
  // both the old draw and the new one over it.
  untextured(sprite(0, 16, 16, 32, kBlue));
  ASSERT_EQ(d_->device()->EndScene(), D3D_OK);
  EXPECT_EQ(final_pixel(5, 5), kRed);
  EXPECT_EQ(final_pixel(40, 20), kGreen);
  EXPECT_EQ(final_pixel(5, 20), kBlue);
}

// Both draws sample one texture object, rewritten between them. If the first looked at its texel
// only when the scene ends, the left half would come out green too.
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

// The green draw into the texture has to be finished before the back buffer's draw samples it,
// though both are made in one scene. The quad covers only the left half, so (40, 5) keeps the
// clear colour.
TEST_F(DeferredFrame, ATextureDrawnIntoMidSceneIsSampledWithItsDraws) {
  IDirect3DTexture9* target = nullptr;
  IDirect3DSurface9* surface = render_target(&target);
  ASSERT_EQ(d_->device()->BeginScene(), D3D_OK);
  ASSERT_EQ(d_->device()->SetRenderTarget(0, surface), D3D_OK);
  untextured(sprite(0, 0, 8, 8, kGreen));
  ASSERT_EQ(d_->device()->SetRenderTarget(0, d_->back_buffer()), D3D_OK);
  textured(sprite(0, 0, 32, 32), target);
  ASSERT_EQ(d_->device()->EndScene(), D3D_OK);
  // Unbinds the target, so the device no longer holds it as a texture when the picture is read and
  // the surfaces are released.
  d_->device()->SetTexture(0, nullptr);
  EXPECT_EQ(final_pixel(5, 5), kGreen);
  EXPECT_EQ(final_pixel(40, 5), kBlack);
}

// The red draw covers both halves and the clear only the right one. A clear run ahead of the draw
// would leave (40, 5) red, and one that dropped the pending draw would lose the red at (5, 5).
TEST_F(DeferredFrame, AClearMidSceneComesAfterTheDrawsBeforeIt) {
  ASSERT_EQ(d_->device()->BeginScene(), D3D_OK);
  untextured(sprite(0, 0, 64, 32, kRed));
  const D3DRECT right = {32, 0, 64, 32};
  ASSERT_EQ(d_->device()->Clear(1, &right, D3DCLEAR_TARGET, kBlue, 1.0f, 0), D3D_OK);
  ASSERT_EQ(d_->device()->EndScene(), D3D_OK);
  EXPECT_EQ(final_pixel(5, 5), kRed);
  EXPECT_EQ(final_pixel(40, 5), kBlue);
}

// Each copy out of the back buffer in the middle of a scene holds the draws made before it and
// none made after.
TEST_F(DeferredFrame, ACopyMidSceneHoldsTheDrawsBeforeIt) {
  struct Case {
    const char* name;
    bool stretch;  // StretchRect into a render target, else GetRenderTargetData
  };
  for (const Case& c : {Case{"StretchRect", true}, Case{"GetRenderTargetData", false}}) {
    SCOPED_TRACE(c.name);
    // The case before this one left the whole buffer green, which would hide what this case draws.
    ASSERT_EQ(d_->device()->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3D_OK);
    IDirect3DSurface9* copy = render_target();
    IDirect3DTexture9* memory = nullptr;
    IDirect3DSurface9* memory_surface = nullptr;
    // As large as the back buffer and of its format, as GetRenderTargetData requires.
    ASSERT_EQ(d_->device()->CreateTexture(kWidth, kHeight, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &memory, nullptr),
              D3D_OK);
    memory->GetSurfaceLevel(0, &memory_surface);
    ASSERT_EQ(d_->device()->BeginScene(), D3D_OK);
    untextured(sprite(0, 0, 32, 32, kRed));
    if (c.stretch) {
      // An 8x8 piece from inside the red square goes to the whole 8x8 target, so nothing is scaled
      // and every copied pixel should be red.
      const RECT from = {0, 0, 8, 8};
      ASSERT_EQ(d_->device()->StretchRect(d_->back_buffer(), &from, copy, nullptr, D3DTEXF_POINT), D3D_OK);
    } else {
      ASSERT_EQ(d_->device()->GetRenderTargetData(d_->back_buffer(), memory_surface), D3D_OK);
    }
    // Paints over everything already copied: if the copy were taken late, it would hold green at
    // every probe.
    untextured(sprite(0, 0, 64, 32, kGreen));
    ASSERT_EQ(d_->device()->EndScene(), D3D_OK);
    if (c.stretch) {
      EXPECT_EQ(target_pixel(copy, 3, 3), kRed);
    } else {
      D3DLOCKED_RECT locked;
      ASSERT_EQ(memory_surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
      uint32_t inside = 0, outside = 0;
      // Column 5 lies in the red square and column 40 outside it, where the copy must still show
      // the clear colour.
      std::memcpy(&inside, static_cast<const uint8_t*>(locked.pBits) + 5 * locked.Pitch + 4 * 5, 4);
      std::memcpy(&outside, static_cast<const uint8_t*>(locked.pBits) + 5 * locked.Pitch + 4 * 40, 4);
      memory_surface->UnlockRect();
      EXPECT_EQ(inside | 0xFF000000u, kRed);
      EXPECT_EQ(outside | 0xFF000000u, kBlack);
    }
    // The copy must not cost the scene its later draws.
    EXPECT_EQ(final_pixel(5, 5), kGreen);
    memory_surface->Release();
    memory->Release();
  }
}

// Draws keep their order on each target while the scene switches between targets.
TEST_F(DeferredFrame, DrawsKeepTheirOrderAcrossTargetSwitches) {
  IDirect3DSurface9* other = render_target();
  ASSERT_EQ(d_->device()->BeginScene(), D3D_OK);
  ASSERT_EQ(d_->device()->SetRenderTarget(0, other), D3D_OK);
  untextured(sprite(0, 0, 8, 8, kRed));
  ASSERT_EQ(d_->device()->SetRenderTarget(0, d_->back_buffer()), D3D_OK);
  untextured(sprite(0, 0, 64, 32, kBlue));
  ASSERT_EQ(d_->device()->SetRenderTarget(0, other), D3D_OK);
  // Overlaps the right half of the red square drawn before the switch, so x = 5 tells whether the
  // order on this target survived, while x = 1 shows that the first draw was not lost.
  untextured(sprite(4, 0, 8, 8, kGreen));
  ASSERT_EQ(d_->device()->SetRenderTarget(0, d_->back_buffer()), D3D_OK);
  untextured(sprite(32, 0, 64, 32, kRed));
  ASSERT_EQ(d_->device()->EndScene(), D3D_OK);
  EXPECT_EQ(target_pixel(other, 1, 1), kRed);
  EXPECT_EQ(target_pixel(other, 5, 1), kGreen);
  EXPECT_EQ(final_pixel(5, 5), kBlue);
  EXPECT_EQ(final_pixel(40, 5), kRed);
}

// A recorded draw keeps its vertices: rewriting the vertex buffer or the caller's array after
// the draw does not move it.
TEST_F(DeferredFrame, AVertexBufferRewrittenMidSceneKeepsWhatEarlierDrawsRead) {
  std::vector<raster_scene::TlVertex> quad = sprite(0, 0, 16, 32, kRed);
  // Every sprite here has the same number of vertices, so this size serves each later fill as
  // well.
  const UINT bytes = static_cast<UINT>(quad.size() * sizeof quad[0]);
  IDirect3DVertexBuffer9* buffer = nullptr;
  ASSERT_EQ(d_->device()->CreateVertexBuffer(bytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, raster_scene::kTlFvf,
                                             D3DPOOL_DEFAULT, &buffer, nullptr),
            D3D_OK);
  auto fill = [&](const std::vector<raster_scene::TlVertex>& v) {
    void* p = nullptr;
    // DISCARD lets the driver hand out fresh memory whose contents are undefined, so each fill
    // writes the whole buffer.
    ASSERT_EQ(buffer->Lock(0, 0, &p, D3DLOCK_DISCARD), D3D_OK);
    std::memcpy(p, v.data(), bytes);
    buffer->Unlock();
  };
  d_->device()->SetTexture(0, nullptr);
  d_->tss(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d_->tss(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  ASSERT_EQ(d_->device()->SetFVF(raster_scene::kTlFvf), D3D_OK);
  ASSERT_EQ(d_->device()->BeginScene(), D3D_OK);
  fill(quad);
  ASSERT_EQ(d_->device()->SetStreamSource(0, buffer, 0, sizeof quad[0]), D3D_OK);
  ASSERT_EQ(d_->device()->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  fill(sprite(16, 0, 32, 32, kGreen));
  ASSERT_EQ(d_->device()->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  d_->device()->SetStreamSource(0, nullptr, 0, 0);
  quad = sprite(32, 0, 48, 32, kBlue);
  ASSERT_EQ(d_->device()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.data(), sizeof quad[0]), D3D_OK);
  // The array given to the last draw is replaced before the scene ends. Were it read only now, red
  // would appear at x = 50, which must stay black, and the blue at x = 40 would be missing.
  quad = sprite(48, 0, 64, 32, kRed);
  ASSERT_EQ(d_->device()->EndScene(), D3D_OK);
  buffer->Release();
  EXPECT_EQ(final_pixel(5, 5), kRed);
  EXPECT_EQ(final_pixel(20, 5), kGreen);
  EXPECT_EQ(final_pixel(40, 5), kBlue);
  EXPECT_EQ(final_pixel(50, 5), kBlack);
}

}  // namespace
