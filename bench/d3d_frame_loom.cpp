// The frame of the Direct3D frame benchmark issued through the framework: the drawing context on
// the screen image and the Direct3D interface, on the stand-in runtime, against the same frame
// sent straight to the runtime. The layers above the runtime should add under 20%. Run from a
// Release build without sanitizers:
//   d3d_frame_loom [benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "d3d9_frame_scene.h"
#include "draw_every_frame.h"
#include "framework/d3d/d3d_interface.h"
#include "framework/d3d/texture_limits.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/shell/loom_app_base.h"
#include "platform/registry.h"
#include "platform/testing/d3d9.h"
#include "platform/window/window_system.h"
#include "q/g/d3d/device.h"
#include "win32/window.h"

namespace d3d9_frame {
namespace {

LRESULT CALLBACK loom_proc(HWND hwnd, UINT message, WPARAM w, LPARAM l) { return DefWindowProcA(hwnd, message, w, l); }

// Draws the scene through the framework's Graphics and MemoryImage. The app object comes first,
// since the interface is obtained from it and the images are constructed with it.
class LoomRenderer final : public FrameRenderer {
 public:
  bool init(const FrameScene& scene, std::string* error) {
    platform::testing::d3d::set_journal_limit(0);
    app_ = std::make_unique<Loom::LoomAppBase>();
    app_->mWidth = kWidth;
    app_->mHeight = kHeight;
    // The cast gives null if the app's interface is of another type; the check below reports that
    // together with a missing window or device.
    d3d_ = dynamic_cast<Loom::D3DInterface*>(app_->GetD3DInterface());
    WNDCLASSA wc = {};
    wc.lpfnWndProc = loom_proc;
    wc.lpszClassName = "LoomFrameBench";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, "LoomFrameBench", "frame", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr,
                              nullptr);
    // The order of the tests matters: OpenDevice is called only with an interface and a window in
    // hand.
    if (!d3d_ || !window_ || !d3d_->OpenDevice(window_, true)) {
      *error = "no interface, window or device";
      return false;
    }
    background_ = image(scene.background, kWidth, kHeight);
    // Kept in 32 bits, as the raw frame's background texture.
    background_->mTextureFlags = Loom::TEXTURE_NO_565;
    for (const std::vector<uint32_t>& s : scene.sprites) sprites_.push_back(image(s, kSpriteSize, kSpriteSize));
    placed_ = scene.placed;
    return true;
  }

  // The images were constructed with a pointer to the app, so they go before it. The window goes
  // last, because the device was opened on it.
  ~LoomRenderer() override {
    background_.reset();
    sprites_.clear();
    app_.reset();
    if (window_) DestroyWindow(window_);
  }

  void frame() override {
    {
      // The inner scope destroys the drawing context before the frame is closed below.
      Loom::Graphics g(d3d_->GetScreen());
      g.DrawImage(background_.get(), 0, 0);
      // Switched on only after the background, which is drawn without a tint. Each sprite then
      // takes its colour from SetColor, so that call must precede its DrawImage.
      g.SetTintImages(true);
      for (const Placed& p : placed_) {
        g.SetColor(Loom::Color(p.tint));
        g.DrawImage(sprites_[size_t(p.texture)].get(), p.x, p.y);
      }
    }
    // The frame level closes as at presentation, without showing it.
    d3d_->mFrameStarted = false;
    d3d_->EndDrawing();
  }

  // Uses the same testing call as the raw renderer, so main() compares two pictures obtained the
  // same way.
  std::vector<uint32_t> pixels() override {
    platform::testing::d3d::Pixels p;
    platform::testing::d3d::back_buffer(d3d_->GetDevice()->d3d_device(), &p);
    return p.argb;
  }

 private:
  // Wraps width x height ARGB pixels in an image tied to app_, so it can be called only once app_
  // exists.
  std::unique_ptr<Loom::MemoryImage> image(const std::vector<uint32_t>& bits, int width, int height) {
    auto made = std::make_unique<Loom::MemoryImage>(app_.get());
    made->SetBits(bits.data(), width, height, true);
    made->mPurgeWish = false;
    return made;
  }

  std::unique_ptr<Loom::LoomAppBase> app_;
  // Not owned: obtained from app_ and never deleted here.
  Loom::D3DInterface* d3d_ = nullptr;
  HWND window_ = nullptr;
  std::unique_ptr<Loom::MemoryImage> background_;
  std::vector<std::unique_ptr<Loom::MemoryImage>> sprites_;
  std::vector<Placed> placed_;
};

// Global because the registered benchmark functions take only the state. main() fills both before
// running the benchmarks and empties them afterwards.
std::unique_ptr<FrameRenderer> gRaw;
std::unique_ptr<FrameRenderer> gLoom;

void RawFrame(benchmark::State& state) {
  for (auto _ : state) gRaw->frame();
  // Fetched once after the loop, so the copy is not part of the timed iterations.
  gRaw->pixels();
}

void LoomFrame(benchmark::State& state) {
  for (auto _ : state) gLoom->frame();
  gLoom->pixels();
}

BENCHMARK(RawFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(LoomFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace d3d9_frame

int main(int argc, char** argv) {
  // Comes first because the setting has to be in the environment before a device is made.
  bench::draw_every_frame();
  using namespace d3d9_frame;
  // Chosen before either renderer creates its window, so the benchmark needs no display.
  platform::window::select_backend("headless");
  platform::registry::use_memory_store();
  const FrameScene scene = make_frame_scene();
  std::string error;
  // read_back keeps its default of false, so the raw frame is timed without a copy of the back
  // buffer, like the framework's.
  gRaw.reset(make_soft_renderer(scene, &error));
  auto loom = std::make_unique<LoomRenderer>();
  // If the raw renderer failed, init() is skipped and error still holds the raw renderer's reason.
  if (!gRaw || !loom->init(scene, &error)) {
    std::fprintf(stderr, "d3d_frame_loom: %s\n", error.c_str());
    return 1;
  }
  gLoom = std::move(loom);
  // Both draw the same picture before either is timed.
  gRaw->frame();
  gLoom->frame();
  const std::vector<uint32_t> a = gRaw->pixels(), b = gLoom->pixels();
  size_t differing = 0;
  // The mask drops alpha: 0xFF102030 and 0x00102030 count as equal. The loop stops at the shorter
  // picture, and the size test below catches unequal lengths.
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) differing += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
  std::printf("pixels differing between the raw and the framework frame: %zu of %zu\n", differing, a.size());
  // One differing pixel is enough to stop before timing, as the times would then compare different
  // work.
  if (differing != 0 || a.size() != b.size()) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Destroyed here, while main() is still running, rather than during static destruction.
  gLoom.reset();
  gRaw.reset();
  return 0;
}
