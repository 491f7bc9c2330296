// Frames that repeat are neither filled nor presented again, and every frame still shows what a
// device drawing everything would show: a script of frames (still, moving, a texture changed by a
// lock, an offscreen capture, one made anew for each frame, fewer draws, blending onto what is there, a frame that covers what
// it does not clear) runs once with reuse and once without, and each shown frame and each read
// back must agree.
#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/clock.h"
#include "platform/d3d9/raster/device_rasterizer.h"
#include "platform/d3d9/rasterizer.h"
#include "platform/window/headless.h"
#include "runtime_fixture.h"

namespace d3d_test {
namespace {

namespace d3d9 = platform::d3d9;

// Counts what reaches the pixels.
class CountingRasterizer final : public d3d9::Rasterizer {
 public:
  explicit CountingRasterizer(std::shared_ptr<d3d9::Rasterizer> inner) : inner_(std::move(inner)) {}
  void draw(const d3d9::DrawCall& call, const d3d9::DrawContext& context) override {
    ++draws;
    inner_->draw(call, context);
  }
  void flush() override { inner_->flush(); }
  int draws = 0;

 private:
  std::shared_ptr<d3d9::Rasterizer> inner_;
};

struct Vertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
  float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

enum class Start { Clear, None, Corner };  // a clear of all, nothing, or a clear of a corner and an opaque cover

struct FrameSpec {
  const char* what;
  int x;             // left edge of the sprites
  D3DCOLOR texel;    // the sprite texture's colour, written by a lock when it changes
  int sprites;       // sprites drawn, one row down each
  bool capture;      // the sprite drawn into an offscreen target first, which is then drawn
  bool anew;         // that target made for the frame and released before it is presented
  Start start;       // without a clear, additive sprites build up from frame to frame
  bool new_picture;  // differs from the frame before
  bool presented;    // with reuse: the window gets it
  bool filled;       // with reuse: its draws reach the rasterizer
  int inner = 0;     // moves a small sprite in the offscreen target alone
};

const FrameSpec kScript[] = {
    {"first", 2, 0xFF4080C0, 3, false, false, Start::Clear, true, true, true},
    {"still", 2, 0xFF4080C0, 3, false, false, Start::Clear, false, false, false},
    {"still again", 2, 0xFF4080C0, 3, false, false, Start::Clear, false, false, false},
    {"moved", 5, 0xFF4080C0, 3, false, false, Start::Clear, true, true, true},
    {"moved, still", 5, 0xFF4080C0, 3, false, false, Start::Clear, false, false, false},
    {"texture locked", 5, 0xFFC04010, 3, false, false, Start::Clear, true, true, true},
    {"one sprite less", 5, 0xFFC04010, 2, false, false, Start::Clear, true, true, true},
    {"one sprite more", 5, 0xFFC04010, 3, false, false, Start::Clear, true, true, true},
    {"captured", 5, 0xFFC04010, 3, true, false, Start::Clear, true, true, true},
    {"captured, still", 5, 0xFFC04010, 3, true, false, Start::Clear, false, false, false},
    {"captured, texture locked", 5, 0xFF20A040, 3, true, false, Start::Clear, true, true, true},
    {"captured, still", 5, 0xFF20A040, 3, true, false, Start::Clear, false, false, false},
    {"captured anew", 5, 0xFF20A040, 3, true, true, Start::Clear, false, false, true},
    {"captured anew, still", 5, 0xFF20A040, 3, true, true, Start::Clear, false, false, false},
    {"captured anew, still again", 5, 0xFF20A040, 3, true, true, Start::Clear, false, false, false},
    {"captured anew, texture locked", 5, 0xFF2040A0, 3, true, true, Start::Clear, true, true, true},
    {"captured anew, still", 5, 0xFF2040A0, 3, true, true, Start::Clear, false, false, false},
    {"captured anew, locked again", 5, 0xFF20A040, 3, true, true, Start::Clear, true, true, true},
    {"captured anew, still", 5, 0xFF20A040, 3, true, true, Start::Clear, false, false, false},
    {"captured anew, moved inside", 5, 0xFF20A040, 3, true, true, Start::Clear, true, true, true, 6},
    {"captured anew, moved inside, still", 5, 0xFF20A040, 3, true, true, Start::Clear, false, false, false, 6},
    {"captured anew, moved back", 5, 0xFF20A040, 3, true, true, Start::Clear, true, true, true},
    {"building up", 5, 0xFF202020, 3, false, false, Start::None, true, true, true},
    {"building up more", 5, 0xFF202020, 3, false, false, Start::None, true, true, true},
    {"building up again", 5, 0xFF202020, 3, false, false, Start::None, true, true, true},
    {"cleared again", 5, 0xFF202020, 3, false, false, Start::Clear, true, true, true},
    {"still", 5, 0xFF202020, 3, false, false, Start::Clear, false, false, false},
    // Only seen to leave the pixels as they were: filled twice more, then left out.
    {"covered", 5, 0xFF202020, 3, false, false, Start::Corner, true, true, true},
    {"covered, still", 5, 0xFF202020, 3, false, false, Start::Corner, false, false, true},
    {"covered, still, checked", 5, 0xFF202020, 3, false, false, Start::Corner, false, false, true},
    {"covered, still, left out", 5, 0xFF202020, 3, false, false, Start::Corner, false, false, false},
    {"covered, moved", 6, 0xFF202020, 3, false, false, Start::Corner, true, true, true},
};

struct Shown {
  std::vector<uint32_t> window;
  td::Pixels read_back;
  uint64_t presented = 0;
  int draws = 0;
};

class FrameReuseTest : public D3dTest {
 protected:
  void SetUp() override {
    D3dTest::SetUp();
    original_ = d3d9::rasterizer();
  }
  void TearDown() override {
    d3d9::set_rasterizer(original_);
    td::set_frame_reuse(true);
    D3dTest::TearDown();
  }

  void quad(float x, float y, float w, float h) {
    const Vertex v[4] = {{x, y, 0, 1, 0xFFFFFFFF, 0, 0},
                         {x + w, y, 0, 1, 0xFFFFFFFF, 1, 0},
                         {x, y + h, 0, 1, 0xFFFFFFFF, 0, 1},
                         {x + w, y + h, 0, 1, 0xFFFFFFFF, 1, 1}};
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex)), D3D_OK);
  }

  void fill(IDirect3DTexture9* t, D3DCOLOR colour) {
    D3DLOCKED_RECT locked;
    ASSERT_EQ(t->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, &colour, 4);
    ASSERT_EQ(t->UnlockRect(0), D3D_OK);
  }

  // The whole script on a new device; one entry per frame.
  std::vector<Shown> run(bool reuse) {
    td::set_frame_reuse(reuse);
    auto counting = std::make_shared<CountingRasterizer>(d3d9::make_default_rasterizer());
    d3d9::set_rasterizer(counting);
    make_device({32, 24, D3DFMT_X8R8G8B8, true, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DDEVTYPE_HAL, 0, false, true});
    Com<IDirect3DTexture9> sprite = texture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    Com<IDirect3DTexture9> capture = texture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    Com<IDirect3DSurface9> screen = back_buffer();
    Com<IDirect3DSurface9> offscreen = level(capture.get());
    D3DCOLOR texel = 0;
    std::vector<Shown> out;
    for (const FrameSpec& f : kScript) {
      SCOPED_TRACE(f.what);
      if (f.texel != texel) fill(sprite.get(), texel = f.texel);
      const uint64_t presented = platform::window::headless::frames_presented();
      const int draws = counting->draws;
      EXPECT_EQ(device_->SetFVF(kFvf), D3D_OK);
      EXPECT_EQ(device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);
      const bool adds = f.start == Start::None;
      EXPECT_EQ(device_->SetRenderState(D3DRS_SRCBLEND, adds ? D3DBLEND_ONE : D3DBLEND_SRCALPHA), D3D_OK);
      EXPECT_EQ(device_->SetRenderState(D3DRS_DESTBLEND, adds ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA), D3D_OK);
      EXPECT_EQ(device_->BeginScene(), D3D_OK);
      Com<IDirect3DTexture9> made;
      Com<IDirect3DSurface9> made_level;
      IDirect3DTexture9* captured = capture.get();
      IDirect3DSurface9* into = offscreen.get();
      if (f.anew) {
        made = texture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
        made_level = level(made.get());
        captured = made.get();
        into = made_level.get();
      }
      if (f.capture) {
        EXPECT_EQ(device_->SetRenderTarget(0, into), D3D_OK);
        EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80000000, 1.0f, 0), D3D_OK);
        EXPECT_EQ(device_->SetTexture(0, sprite.get()), D3D_OK);
        quad(4, 4, 8, 8);
        quad(float(1 + f.inner), 9, 3, 3);
        EXPECT_EQ(device_->SetRenderTarget(0, screen.get()), D3D_OK);
      }
      if (f.start == Start::Clear) { EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0), D3D_OK); }
      if (f.start == Start::Corner) {
        const D3DRECT corner = {0, 0, 8, 8};
        EXPECT_EQ(device_->Clear(1, &corner, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0), D3D_OK);
        EXPECT_EQ(device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE), D3D_OK);
        quad(-0.5f, -0.5f, 32, 24);
        EXPECT_EQ(device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);
      }
      EXPECT_EQ(device_->SetTexture(0, sprite.get()), D3D_OK);
      for (int i = 0; i < f.sprites; ++i) quad(float(f.x + i), float(2 + 6 * i), 6, 5);
      if (f.capture) {
        EXPECT_EQ(device_->SetTexture(0, captured), D3D_OK);
        quad(14, 4, 16, 16);
      }
      EXPECT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
      made_level.reset();
      made.reset();
      EXPECT_EQ(device_->EndScene(), D3D_OK);
      EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
      Shown s;
      s.presented = platform::window::headless::frames_presented() - presented;
      s.draws = counting->draws - draws;
      int w = 0, h = 0;
      EXPECT_TRUE(shown_frame(&w, &h, &s.window));
      EXPECT_TRUE(td::back_buffer(device_.get(), &s.read_back));
      out.push_back(std::move(s));
    }
    offscreen.reset();
    screen.reset();
    capture.reset();
    sprite.reset();
    device_.reset();
    return out;
  }

  std::shared_ptr<d3d9::Rasterizer> original_;
};

TEST_F(FrameReuseTest, RepeatedFramesAreNeitherFilledNorPresentedAndEveryFrameShowsWhatWasDrawn) {
  open();
  const std::vector<Shown> all = run(false);
  const std::vector<Shown> reused = run(true);
  ASSERT_EQ(all.size(), reused.size());
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(kScript[i].what);
    EXPECT_EQ(reused[i].window, all[i].window);
    EXPECT_EQ(reused[i].read_back.argb, all[i].read_back.argb);
    EXPECT_EQ(all[i].presented, 1u);
    EXPECT_GT(all[i].draws, 0);
    EXPECT_EQ(reused[i].presented, kScript[i].presented ? 1u : 0u);
    // A frame filled only where it changed still takes all its draws (twice, where a frame is
    // checked for leaving its pixels as they were).
    if (kScript[i].filled)
      EXPECT_GE(reused[i].draws, all[i].draws);
    else
      EXPECT_EQ(reused[i].draws, 0);
    if (i > 0) { EXPECT_EQ(all[i].window != all[i - 1].window, kScript[i].new_picture); }
  }
}

TEST_F(FrameReuseTest, ALockForWritingBetweenEqualFramesIsShownAndOverwritten) {
  open();
  make_device({8, 8, D3DFMT_X8R8G8B8, true, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DDEVTYPE_HAL, 0, false, true});
  Com<IDirect3DSurface9> screen = back_buffer();
  const uint32_t first_pixel[] = {0x336699, 0, 0x336699, 0x336699};
  const uint64_t presented[] = {1, 1, 1, 0};
  for (int frame = 0; frame < 4; ++frame) {
    SCOPED_TRACE(frame);
    const uint64_t before = platform::window::headless::frames_presented();
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0), D3D_OK);
    D3DLOCKED_RECT locked;
    if (frame == 1) {
      ASSERT_EQ(screen->LockRect(&locked, nullptr, 0), D3D_OK);
      std::memset(locked.pBits, 0, 4);
      ASSERT_EQ(screen->UnlockRect(), D3D_OK);
    }
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(platform::window::headless::frames_presented() - before, presented[frame]);
    ASSERT_EQ(screen->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint32_t pixel;
    std::memcpy(&pixel, locked.pBits, 4);
    ASSERT_EQ(screen->UnlockRect(), D3D_OK);
    EXPECT_EQ(pixel & 0xFFFFFF, first_pixel[frame]);
    int w = 0, h = 0;
    std::vector<uint32_t> shown;
    ASSERT_TRUE(shown_frame(&w, &h, &shown));
    EXPECT_EQ(shown[0] & 0xFFFFFF, first_pixel[frame]);
  }
}

int process_threads() {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) n += entry.is_directory() ? 1 : 0;
  return n;
}

// A still or light screen fills its frames on one thread: after a second without a frame drawn in
// full while drawing kept the program busy, the drawing threads end; a frame drawn only where it
// changed, or drawn in full but light, leaves them so; a heavy frame drawn in full has them back.
// The presenting thread's clock stands in for its CPU time: still at first, then a second ahead.
TEST_F(FrameReuseTest, TheDrawingThreadsEndAfterASecondOfLightFramesAndComeBackWithAHeavyOne) {
  open();
  auto worked = std::make_shared<std::atomic<int64_t>>(0);
  auto raster = std::make_shared<d3d9::SoftRasterizer>(4, [worked] { return worked->load(); });
  d3d9::set_rasterizer(raster);
  make_device({32, 24, D3DFMT_X8R8G8B8});
  ASSERT_EQ(device_->SetFVF(kFvf), D3D_OK);
  const auto frame = [&](D3DCOLOR ground, float x) {
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, ground, 1.0f, 0), D3D_OK);
    quad(x, 2, 4, 4);
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  };
  frame(0xFF102030, 2);
  const int threads = process_threads();
  platform::clock::advance_ms(600);
  frame(0xFF102030, 2);
  EXPECT_EQ(raster->running_threads(), 4);
  EXPECT_FALSE(raster->sharing());  // 600 ms without filling
  platform::clock::advance_ms(600);
  frame(0xFF102030, 2);
  EXPECT_EQ(raster->running_threads(), 1);
  EXPECT_EQ(raster->threads(), 4);
  EXPECT_EQ(process_threads(), threads - 3);
  frame(0xFF102030, 9);  // moved: drawn again only around the quad
  EXPECT_EQ(raster->running_threads(), 1);
  td::Pixels shown;
  ASSERT_TRUE(shown_frame(&shown.width, &shown.height, &shown.argb));
  EXPECT_NE(shown.at(10, 3), 0xFF102030u);
  EXPECT_EQ(shown.at(3, 3), 0xFF102030u);
  platform::clock::advance_ms(200);
  frame(0xFF302010, 9);  // drawn in full, but light
  EXPECT_EQ(raster->running_threads(), 1);
  EXPECT_EQ(process_threads(), threads - 3);
  ASSERT_TRUE(shown_frame(&shown.width, &shown.height, &shown.argb));
  EXPECT_EQ(shown.at(3, 3), 0xFF302010u);
  *worked += 1000000000;
  platform::clock::advance_ms(200);
  frame(0xFF203010, 9);  // drawn in full, heavy
  EXPECT_TRUE(raster->sharing());
  EXPECT_EQ(raster->running_threads(), 4);
  EXPECT_EQ(process_threads(), threads);
  ASSERT_TRUE(shown_frame(&shown.width, &shown.height, &shown.argb));
  EXPECT_EQ(shown.at(3, 3), 0xFF203010u);
}

}  // namespace
}  // namespace d3d_test
