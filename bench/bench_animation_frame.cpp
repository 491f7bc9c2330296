// A 300-object animation drawn per frame through the drawing context and the Direct3D interface
// on the stand-in runtime, beside the frame benchmark of the rasterizer: both drawing paths, with
// the chunks rebuilt every frame (a running animation) and kept (a paused one). Reports times
// only. Run from a Release build without sanitizers:
//   bench_animation_frame [benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "framework/d3d/d3d_interface.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/shell/loom_app_base.h"
#include "platform/registry.h"
#include "platform/testing/d3d9.h"
#include "platform/window/window_system.h"
#include "q/io/istream.h"
#include "tools/a3d/description.h"
#include "win32/window.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kObjects = 300;

LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM w, LPARAM l) { return DefWindowProcA(hwnd, message, w, l); }

// 300 textured quads in a grid, each fading and drifting over two seconds; every tenth one
// additive.
std::string scene_description() {
  std::ostringstream text;
  for (int i = 0; i < kObjects; ++i) {
    const int x = (i % 20) * 40, y = (i / 20) * 40;
    text << "object o" << i << "\nquad " << x << " " << y << " 48 48 t\n"
         << "position 0 0 0 0\nposition 2 " << (i % 7) << " " << -(i % 5) << " 0\n"
         << "alpha 0 1\nalpha 2 0.5\n";
    if (i % 10 == 0) text << "draw_mode 1\n";
  }
  return text.str();
}

struct Bench {
  bool init(std::string* error) {
    platform::testing::d3d::set_journal_limit(0);
    app = std::make_unique<Loom::LoomAppBase>();
    app->mWidth = kWidth;
    app->mHeight = kHeight;
    d3d = dynamic_cast<Loom::D3DInterface*>(app->GetD3DInterface());
    WNDCLASSA wc = {};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = "AnimationFrameBench";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, "AnimationFrameBench", "frame", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                             nullptr, nullptr, nullptr);
    if (!d3d || !window || !d3d->OpenDevice(window, true)) {
      *error = "no interface, window or device";
      return false;
    }
    texture = std::make_shared<Loom::MemoryImage>(app.get());
    std::vector<uint32_t> bits(64 * 64);
    for (int i = 0; i < 64 * 64; ++i) bits[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    texture->SetBits(bits.data(), 64, 64, true);
    texture->mPurgeWish = false;

    std::istringstream in(scene_description());
    const std::string file = a3d_build::animation_file(a3d_build::parse_description(in));
    std::stringbuf source(file, std::ios::in | std::ios::binary);
    quern::io::IStream stream(&source);
    stream.read_header();
    animation = std::make_shared<quern::loom::a3d::Animation>();
    quern::loom::a3d::read_animation(stream, *animation);
    for (const auto& o : animation->objects) o->material().diffuse_map().set_texture(texture);
    return animation->objects.size() == kObjects;
  }

  ~Bench() {
    animation.reset();
    texture.reset();
    app.reset();
    if (window) DestroyWindow(window);
  }

  void frame(float time) {
    {
      Loom::Graphics g(d3d->GetScreen());
      animation->render(g, quern::math::Matrix4(), time, 255, 255, 255, 255, -1, -1);
    }
    d3d->mFrameStarted = false;
    d3d->EndDrawing();
  }

  std::unique_ptr<Loom::LoomAppBase> app;
  Loom::D3DInterface* d3d = nullptr;
  HWND window = nullptr;
  std::shared_ptr<Loom::MemoryImage> texture;
  std::shared_ptr<quern::loom::a3d::Animation> animation;
};

std::unique_ptr<Bench> gBench;

void Run(benchmark::State& state, bool untransformed, bool paused) {
  gBench->animation->render_untransformed = untransformed;
  float time = 0;
  for (auto _ : state) {
    gBench->frame(time);
    if (!paused) time += 0.016f;
  }
}

void Transformed(benchmark::State& state) { Run(state, false, false); }
void TransformedPaused(benchmark::State& state) { Run(state, false, true); }
void Untransformed(benchmark::State& state) { Run(state, true, false); }
void UntransformedPaused(benchmark::State& state) { Run(state, true, true); }

BENCHMARK(Transformed)->Unit(benchmark::kMillisecond);
BENCHMARK(TransformedPaused)->Unit(benchmark::kMillisecond);
BENCHMARK(Untransformed)->Unit(benchmark::kMillisecond);
BENCHMARK(UntransformedPaused)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  platform::window::select_backend("headless");
  platform::registry::use_memory_store();
  gBench = std::make_unique<Bench>();
  std::string error;
  if (!gBench->init(&error)) {
    std::fprintf(stderr, "bench_animation_frame: %s\n", error.c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  gBench.reset();
  return 0;
}
