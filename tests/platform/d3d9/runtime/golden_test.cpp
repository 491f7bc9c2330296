// The runtime's own pixel paths against hand-worked values and reviewed PNG goldens: Clear with
// rectangles inside the viewport and scissor, StretchRect with bilinear filtering at twice the
// size, and a 16-bit back buffer as the window receives it.
#include <cmath>

#include "runtime_fixture.h"

namespace d3d_test {
namespace {

using GoldenTest = D3dTest;

struct Box {
  LONG x1, y1, x2, y2;
  bool contains(int x, int y) const { return x >= x1 && x < x2 && y >= y1 && y < y2; }
};

TEST_F(GoldenTest, ClearWithTwoRectanglesKeepsToViewportAndScissor) {
  make_device({64, 48, D3DFMT_X8R8G8B8});
  const D3DCOLOR ground = 0xFF203040, amber = 0xFFE0A020, green = 0xFF10C060;
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, ground, 1.0f, 0), D3D_OK);
  const D3DVIEWPORT9 vp = {8, 4, 48, 40, 0.0f, 1.0f};
  ASSERT_EQ(device_->SetViewport(&vp), D3D_OK);
  // One rectangle reaches past the top-left corner of the target, the other past its right edge.
  const D3DRECT two[2] = {{-10, -10, 20, 20}, {16, 12, 80, 30}};
  ASSERT_EQ(device_->Clear(2, two, D3DCLEAR_TARGET, amber, 1.0f, 0), D3D_OK);
  const RECT scissor = {0, 0, 40, 48};
  ASSERT_EQ(device_->SetScissorRect(&scissor), D3D_OK);
  ASSERT_EQ(device_->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE), D3D_OK);
  const D3DRECT band = {0, 36, 64, 48};
  ASSERT_EQ(device_->Clear(1, &band, D3DCLEAR_TARGET, green, 1.0f, 0), D3D_OK);
  // Malformed lists are refused.
  EXPECT_EQ(device_->Clear(1, nullptr, D3DCLEAR_TARGET, green, 1.0f, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->Clear(0, two, D3DCLEAR_TARGET, green, 1.0f, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, green, 1.0f, 0), D3DERR_INVALIDCALL);  // no depth buffer
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

  int w = 0, h = 0;
  td::Pixels frame;
  ASSERT_TRUE(shown_frame(&w, &h, &frame.argb));
  frame.width = w;
  frame.height = h;
  ASSERT_EQ(w, 64);
  ASSERT_EQ(h, 48);
  const Box view = {8, 4, 56, 44}, clip = {0, 0, 40, 48};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      D3DCOLOR expected = ground;
      if (view.contains(x, y) && (Box{-10, -10, 20, 20}.contains(x, y) || Box{16, 12, 80, 30}.contains(x, y)))
        expected = amber;
      if (view.contains(x, y) && clip.contains(x, y) && Box{0, 36, 64, 48}.contains(x, y)) expected = green;
      ASSERT_EQ(frame.at(x, y), expected) << "(" << x << ", " << y << ")";
    }
  }
  EXPECT_TRUE(matches_golden("clear_two_rects", frame));
}

// A pattern with sharp edges and smooth ramps, written through a system-memory texture.
uint32_t pattern(int x, int y) {
  const uint32_t r = static_cast<uint32_t>(x * 255 / 7);
  const uint32_t g = static_cast<uint32_t>(y * 255 / 7);
  const uint32_t b = ((x / 2 + y / 2) % 2) ? 0xFFu : 0x00u;
  const uint32_t a = static_cast<uint32_t>(0x40 + 0x18 * ((x + y) % 8));
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Bilinear sampling at twice the size, pixel centre on pixel centre, edges clamped.
uint32_t linear_2x(int dx, int dy) {
  auto axis = [](int d, int* i0, int* i1, double* f) {
    const double u = std::min(7.0, std::max(0.0, (d + 0.5) / 2.0 - 0.5));
    *i0 = static_cast<int>(std::floor(u));
    *i1 = std::min(*i0 + 1, 7);
    *f = u - *i0;
  };
  int x0, x1, y0, y1;
  double fx, fy;
  axis(dx, &x0, &x1, &fx);
  axis(dy, &y0, &y1, &fy);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    auto c = [&](int x, int y) { return static_cast<double>((pattern(x, y) >> shift) & 0xFF); };
    const double v = c(x0, y0) * (1 - fx) * (1 - fy) + c(x1, y0) * fx * (1 - fy) + c(x0, y1) * (1 - fx) * fy +
                     c(x1, y1) * fx * fy;
    out |= static_cast<uint32_t>(std::floor(v + 0.5)) << shift;
  }
  return out;
}

TEST_F(GoldenTest, StretchRectLinearAtTwiceTheSize) {
  make_device({64, 64, D3DFMT_X8R8G8B8});
  Com<IDirect3DTexture9> sys = texture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
  Com<IDirect3DTexture9> source = texture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
  Com<IDirect3DTexture9> big = texture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
  D3DLOCKED_RECT l;
  ASSERT_EQ(sys->LockRect(0, &l, nullptr, 0), D3D_OK);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) reinterpret_cast<DWORD*>(static_cast<BYTE*>(l.pBits) + y * l.Pitch)[x] = pattern(x, y);
  ASSERT_EQ(sys->UnlockRect(0), D3D_OK);
  ASSERT_EQ(device_->UpdateTexture(sys.get(), source.get()), D3D_OK);

  Com<IDirect3DSurface9> from = level(source.get()), to = level(big.get());
  ASSERT_EQ(device_->StretchRect(from.get(), nullptr, to.get(), nullptr, D3DTEXF_LINEAR), D3D_OK);
  td::Pixels out;
  ASSERT_TRUE(td::read_pixels(to.get(), &out));
  ASSERT_EQ(out.width, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(out.at(x, y), linear_2x(x, y)) << "(" << x << ", " << y << ")";
  // Worked by hand: a quarter of the way from the first texel to the second, per channel.
  EXPECT_EQ(out.at(0, 0), pattern(0, 0));
  EXPECT_EQ(out.at(1, 0) & 0x00FF0000u, 0x00090000u);  // red 0 and 36: 9
  EXPECT_EQ(out.at(15, 15), pattern(7, 7));
  EXPECT_TRUE(matches_golden("stretch_linear_2x", out));

  // Point sampling doubles every texel.
  ASSERT_EQ(device_->StretchRect(from.get(), nullptr, to.get(), nullptr, D3DTEXF_POINT), D3D_OK);
  ASSERT_TRUE(td::read_pixels(to.get(), &out));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(out.at(x, y), pattern(x / 2, y / 2)) << "(" << x << ", " << y << ")";
}

TEST_F(GoldenTest, AnR5G6B5BackBufferKeepsTopBitsAndShowsWidened) {
  make_device({32, 8, D3DFMT_R5G6B5, true, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DDEVTYPE_HAL, 0, false, true});
  const D3DCOLOR stripes[8] = {0xFFFFFFFF, 0xFF000000, 0xFFFF0000, 0xFF00FF00,
                               0xFF0000FF, 0xFF808080, 0xFF123456, 0xFFFEDCBA};
  for (LONG i = 0; i < 8; ++i) {
    const D3DRECT r = {i * 4, 0, i * 4 + 4, 8};
    ASSERT_EQ(device_->Clear(1, &r, D3DCLEAR_TARGET, stripes[i], 1.0f, 0), D3D_OK);
  }
  // The stored 16-bit values: the top bits of each channel.
  const uint16_t stored[8] = {0xFFFF, 0x0000, 0xF800, 0x07E0, 0x001F, 0x8410, 0x11AA, 0xFEF7};
  Com<IDirect3DSurface9> back = back_buffer();
  D3DLOCKED_RECT l;
  ASSERT_EQ(back->LockRect(&l, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(l.Pitch, 64);
  for (int i = 0; i < 8; ++i)
    for (int y = 0; y < 8; y += 7)
      EXPECT_EQ(reinterpret_cast<const uint16_t*>(static_cast<const BYTE*>(l.pBits) + y * l.Pitch)[i * 4 + 3],
                stored[i])
          << "stripe " << i;
  ASSERT_EQ(back->UnlockRect(), D3D_OK);

  // The window receives 8-bit channels widened by repeating their top bits.
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  td::Pixels frame;
  ASSERT_TRUE(shown_frame(&frame.width, &frame.height, &frame.argb));
  ASSERT_EQ(frame.width, 32);
  ASSERT_EQ(frame.height, 8);
  const uint32_t shown[8] = {0xFFFFFFFF, 0xFF000000, 0xFFFF0000, 0xFF00FF00,
                             0xFF0000FF, 0xFF848284, 0xFF103452, 0xFFFFDFBD};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(frame.at(i * 4 + 1, 5), shown[i]) << "stripe " << i;
  EXPECT_TRUE(matches_golden("back_buffer_r5g6b5", frame));
}

}  // namespace
}  // namespace d3d_test
