// Surfaces as images over texture levels, and the device's pool of dynamic vertex buffers.
#include "d3d_fixture.h"
#include "q/g/d3d/excd3d.h"
#include "q/g/d3d/surface.h"
#include "q/g/d3d/vertex_buffer.h"
#include "q/g/pixel_format.h"

namespace d3d_test {
namespace {

using namespace quern::g::d3d;
using Surfaces = DeviceTest;
using DynamicVertexBuffers = DeviceTest;

// The level 0 surface of a new texture, as a Surface owning its reference.
std::unique_ptr<Surface> level_of(Device& d, IDirect3DTexture9* texture) {
  IDirect3DSurface9* s = nullptr;
  EXPECT_EQ(texture->GetSurfaceLevel(0, &s), D3D_OK);
  // The null second argument gives no pixel format, so the Surface works it out from the level's
  // own description.
  return std::unique_ptr<Surface>(new Surface(s, nullptr));
}

TEST_F(Surfaces, TakeSizeAndFormatFromTheLevel) {
  make_device(windowed_request());
  // Width and height differ so that exchanging them would show.
  IDirect3DTexture9* texture = device_->create_direct3d_texture(256, 128, D3DFMT_A8R8G8B8, 1, 0, D3DPOOL_MANAGED);
  std::unique_ptr<Surface> s = level_of(*device_, texture);
  EXPECT_EQ(s->width(), 256);
  EXPECT_EQ(s->height(), 128);
  EXPECT_EQ(s->format().code(), quern::g::format_rgba8888);
  EXPECT_EQ(s->d3d_format(), D3DFMT_A8R8G8B8);
  // A given pixel format wins over the surface's own.
  IDirect3DSurface9* again = nullptr;
  // This call adds another reference, so given and s each have one of their own to release.
  texture->GetSurfaceLevel(0, &again);
  const quern::g::PelFmt rgbx(quern::g::format_rgbx8888);
  Surface given(again, &rgbx);
  EXPECT_EQ(given.format().code(), quern::g::format_rgbx8888);
  EXPECT_THROW(s->clone(), quern::Exception);
  s.reset();
  // given still holds a level here. In Direct3D 9 a level's references count on its texture, so
  // the texture goes only when given is destroyed at the end of the test.
  texture->Release();

  // A Surface over no level is allowed: it reports size 0 and format code 0 instead of failing.
  Surface empty(nullptr, nullptr);
  EXPECT_EQ(empty.width(), 0);
  EXPECT_EQ(empty.format().code(), 0);
}

TEST_F(Surfaces, WritesDiscardOnlyDynamicLevels) {
  make_device(windowed_request());
  IDirect3DTexture9* managed = device_->create_direct3d_texture(16, 16, D3DFMT_A8R8G8B8, 1, 0, D3DPOOL_MANAGED);
  IDirect3DTexture9* dynamic =
      device_->create_direct3d_texture(16, 16, D3DFMT_A8R8G8B8, 1, D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT);
  for (IDirect3DTexture9* t : {managed, dynamic}) {
    const bool is_dynamic = t == dynamic;
    SCOPED_TRACE(is_dynamic ? "dynamic" : "managed");
    std::unique_ptr<Surface> s = level_of(*device_, t);
    s->fill(0x11223344, nullptr);
    EXPECT_EQ(s->get_pixel(5, 6), 0x11223344u);
    // get_pixel locks the level itself, so the counts are cleared after it and cover just the two
    // locks below.
    td::reset_calls();
    {
      // A discarding lock of a level that is not dynamic would be refused.
      quern::g::Image::Lock lock(*s, nullptr, quern::g::Image::write_discard);
      ASSERT_NE(lock.bits, nullptr);
      // 16 texels of 4 bytes make a row of 64 bytes.
      EXPECT_EQ(lock.pitch, 64);
    }
    {
      quern::g::Image::Lock lock(*s, nullptr, quern::g::Image::write);
      EXPECT_NE(lock.bits, nullptr);
    }
    // Each Lock sits in its own block, so its destructor unlocks before the next lock is taken.
    // These counts come before the last get_pixel, which would add to them.
    EXPECT_EQ(td::calls("Surface.LockRect"), 2u);
    EXPECT_EQ(td::calls("Surface.UnlockRect"), 2u);
#ifndef NDEBUG
    // The runtime's debug build fills discarded memory.
    EXPECT_EQ(s->get_pixel(5, 6), is_dynamic ? 0xCDCDCDCDu : 0x11223344u);
#endif
  }
  managed->Release();
  dynamic->Release();
}

TEST_F(Surfaces, ALockOfALostDeviceHoldsNoPixels) {
  make_device(windowed_request());
  IDirect3DTexture9* texture = device_->create_direct3d_texture(8, 8, D3DFMT_R5G6B5, 1, 0, D3DPOOL_MANAGED);
  std::unique_ptr<Surface> s = level_of(*device_, texture);
  EXPECT_EQ(s->format().code(), quern::g::format_rgb565);
  td::inject("Surface.LockRect", D3DERR_DEVICELOST);
  td::reset_calls();
  // A lost device is not an error for the caller: the pixel reads as 0, and with no lock held
  // there is nothing to unlock.
  EXPECT_EQ(s->get_pixel(1, 1), 0u);
  EXPECT_EQ(td::calls("Surface.UnlockRect"), 0u);
  // Other failures are not hidden like the lost device; this one comes out as an exception.
  td::inject("Surface.LockRect", D3DERR_INVALIDCALL);
  EXPECT_THROW(s->get_pixel(1, 1), ExcD3d);
  s.reset();
  texture->Release();
}

TEST_F(DynamicVertexBuffers, PoolReusesGrowsAndAppends) {
  make_device(windowed_request());
  Device& d = *device_;
  VertexBuffer* first = nullptr;
  std::string log = d3d_log_of([&] { first = d.dynamic_vertex_buffer(0, 40, 300, 0); });
  // The request is for 40 * 300 = 12000 bytes, yet the buffer is made far larger, which lets later
  // small requests share it.
  EXPECT_EQ(first->size(), 400512u);
  EXPECT_EQ(first->usage(), static_cast<uint32_t>(D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY));
  EXPECT_EQ(first->pool(), static_cast<uint32_t>(D3DPOOL_DEFAULT));
  // The pool hands out the buffer before any Direct3D buffer stands behind it, though its size is
  // already in the logged sum.
  EXPECT_EQ(first->d3d_buffer(), nullptr);
  EXPECT_EQ(log, "[] Summary size of dynamic vertex buffers = 400512 in 1 buffers\n");

  log = d3d_log_of([&] { EXPECT_EQ(d.dynamic_vertex_buffer(0, 40, 300, 0), first); });
  EXPECT_EQ(log, "");
  // 36 * 300 = 10800 bytes also fit, so a different vertex size alone does not call for another
  // buffer.
  EXPECT_EQ(d.dynamic_vertex_buffer(0, 36, 300, 0), first);

  // Locked buffers are passed over; a new one is appended.
  first->lock(0, 64, D3DLOCK_DISCARD);
  EXPECT_EQ(first->position(), 64u);
  // first is large enough for this request; only its lock makes the pool add a second buffer.
  VertexBuffer* second = d.dynamic_vertex_buffer(0, 40, 300, 0);
  EXPECT_NE(second, first);
  EXPECT_EQ(d.texture_context().dynamic_vertex_buffers.size(), 2u);
  // Unlocking makes first idle again, so the next request finds it at index 0.
  first->unlock();

  // A larger request replaces the first idle buffer.
  log = d3d_log_of([&] { second = d.dynamic_vertex_buffer(0, 50, 10000, 0); });
  // 50 * 10000 = 500000 bytes exceed 400512. The new buffer takes the place of first, so that
  // pointer is not used from here on, and the sum becomes 500000 + 400512 = 900512.
  EXPECT_EQ(second->size(), 500000u);
  EXPECT_EQ(d.texture_context().dynamic_vertex_buffers.size(), 2u);
  EXPECT_EQ(d.texture_context().dynamic_vertex_buffers[0].get(), second);
  EXPECT_EQ(log, "[] Summary size of dynamic vertex buffers = 900512 in 2 buffers\n");

  VertexBuffer odd(&d);
  odd.create(33, 0, D3DPOOL_MANAGED);
  // 33 bytes become 64, the next multiple of 32; the 500000 above is 15625 * 32 and stayed as it
  // was.
  EXPECT_EQ(odd.size(), 64u);
}

}  // namespace
}  // namespace d3d_test
