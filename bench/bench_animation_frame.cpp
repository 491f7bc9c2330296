// A 300-object animation drawn per frame through the drawing context and the Direct3D interface
// on the stand-in runtime, beside the frame benchmark of the rasterizer: both drawing paths, with
// the chunks rebuilt every frame (a running animation) and kept (a paused one). A paused frame of
// each path is also recorded from the device's draw journal and drawn by Mesa llvmpipe (the same
// triangles, textures in their own formats, states), both sides reading the frame back; the two
// pictures are compared first, and the run ends with ours over llvmpipe's time for each path
// whose pictures agree. Run from a Release build without sanitizers:
//   bench_animation_frame [benchmark flags]
//   PLATFORM_D3D_THREADS=1 bench_animation_frame   one drawing thread on both sides
// The thread count for llvmpipe (LP_NUM_THREADS) follows PLATFORM_D3D_THREADS unless set.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "draw_every_frame.h"
#include "frame_summary.h"
#include "framework/d3d/d3d_interface.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/shell/loom_app_base.h"
#include "platform/registry.h"
#include "platform/testing/d3d9.h"
#include "platform/window/window_system.h"
#include "q/g/d3d/device.h"
#include "q/io/istream.h"
#include "recorded_frame_gl.h"
#include "tools/a3d/description.h"
#include "win32/window.h"
// After the Windows headers, whose APIENTRY would replace GL's.
#include "gl_peer.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kObjects = 300;
// The paused frame both sides draw: a second in, every object part faded and part moved.
constexpr float kPeerTime = 1.0f;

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
    transformed_peer.reset();
    untransformed_peer.reset();
    if (read_back_surface) read_back_surface->Release();
    if (target) target->Release();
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

  // Records the paused frame of one path, draws it again through llvmpipe from the same black
  // start and compares; the peer is kept only when the pictures agree.
  bool make_peer(bool untransformed, std::string* error) {
    namespace hooks = platform::testing::d3d;
    IDirect3DDevice9* device = d3d->GetDevice()->d3d_device();
    animation->render_untransformed = untransformed;
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    hooks::set_journal_limit(size_t(256) << 20);
    hooks::clear_journal();
    const uint64_t before = hooks::draws_recorded();
    frame(kPeerTime);
    const std::vector<hooks::DrawRecord> draws = hooks::journal();
    const uint64_t made = hooks::draws_recorded() - before;
    hooks::set_journal_limit(0);
    hooks::clear_journal();
    if (draws.empty() || draws.size() != made) return fail(error, "the frame's draws were not all recorded");
    if (!target) {
      target = draws.back().render_target;
      target->AddRef();
      D3DSURFACE_DESC desc;
      target->GetDesc(&desc);
      IDirect3DTexture9* memory = nullptr;
      if (FAILED(device->CreateTexture(desc.Width, desc.Height, 1, 0, desc.Format, D3DPOOL_SYSTEMMEM, &memory, nullptr)))
        return fail(error, "no surface to read the frame back into");
      memory->GetSurfaceLevel(0, &read_back_surface);
      memory->Release();
    }
    hooks::Pixels ours;
    if (!hooks::read_pixels(draws.back().render_target, &ours)) return fail(error, "the frame cannot be read");

    std::string renderer;
    std::unique_ptr<bench::RecordedFrameGl> gl = bench::make_recorded_frame_gl(draws, kWidth, kHeight, &renderer, error);
    if (!gl) return false;
    if (renderer.find("llvmpipe") == std::string::npos)
      std::fprintf(stderr, "bench_animation_frame: the peer is \"%s\", not llvmpipe\n", renderer.c_str());
    gl->clear();
    gl->frame();
    const bench::Agreement a = bench::compare_frames(ours.argb, gl->pixels());
    std::printf("%s: %zu draws; largest channel difference %d, %zu of %zu pixels beyond %d\n",
                untransformed ? "untransformed" : "transformed", draws.size(), a.max_difference, a.beyond_usual,
                ours.argb.size(), bench::Agreement::kUsualDifference);
    if (!a.same_work(ours.argb.size())) return fail(error, "the two pictures differ: not the same work");

    (untransformed ? untransformed_peer : transformed_peer) = std::move(gl);
    return true;
  }

  // The frame into memory the program reads, as glReadPixels gives the peer's: the copy waits
  // for every drawing thread.
  void read_back() {
    d3d->GetDevice()->d3d_device()->GetRenderTargetData(target, read_back_surface);
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(read_back_surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
      benchmark::DoNotOptimize(*static_cast<const uint32_t*>(locked.pBits));
      read_back_surface->UnlockRect();
    }
  }

  static bool fail(std::string* error, const char* what) {
    *error = what;
    return false;
  }

  std::unique_ptr<Loom::LoomAppBase> app;
  Loom::D3DInterface* d3d = nullptr;
  HWND window = nullptr;
  std::shared_ptr<Loom::MemoryImage> texture;
  std::shared_ptr<quern::loom::a3d::Animation> animation;
  std::unique_ptr<bench::RecordedFrameGl> transformed_peer, untransformed_peer;
  IDirect3DSurface9* target = nullptr;
  IDirect3DSurface9* read_back_surface = nullptr;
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

// The paused frame at kPeerTime, read back, on our side and the peer's.
void OursReadBack(benchmark::State& state, bool untransformed) {
  gBench->animation->render_untransformed = untransformed;
  for (auto _ : state) {
    gBench->frame(kPeerTime);
    gBench->read_back();
  }
}

void PeerReadBack(benchmark::State& state, bench::RecordedFrameGl* peer) {
  for (auto _ : state) peer->frame();
}

const char* path_name(bool untransformed) { return untransformed ? "untransformed" : "transformed"; }

}  // namespace

int main(int argc, char** argv) {
  bench::draw_every_frame();
  bench::fix_allocator_thresholds();
  // llvmpipe reads its thread count once, when the first context is made.
  if (const char* threads = std::getenv("PLATFORM_D3D_THREADS")) setenv("LP_NUM_THREADS", threads, 0);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  setenv("GALLIUM_DRIVER", "llvmpipe", 0);
  platform::window::select_backend("headless");
  platform::registry::use_memory_store();
  gBench = std::make_unique<Bench>();
  std::string error;
  if (!gBench->init(&error)) {
    std::fprintf(stderr, "bench_animation_frame: %s\n", error.c_str());
    return 1;
  }
  for (bool untransformed : {false, true}) {
    const std::string path = path_name(untransformed);
    benchmark::RegisterBenchmark(("PausedReadBack/" + path + "/ours").c_str(), OursReadBack, untransformed)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    if (gBench->make_peer(untransformed, &error))
      benchmark::RegisterBenchmark(("PausedReadBack/" + path + "/llvmpipe").c_str(), PeerReadBack,
                                   (untransformed ? gBench->untransformed_peer : gBench->transformed_peer).get())
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    else
      std::fprintf(stderr, "bench_animation_frame: no llvmpipe peer for the %s path (%s)\n", path.c_str(),
                   error.c_str());
  }
  benchmark::Initialize(&argc, argv);
  bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // A ratio only where both sides drew the same picture and were timed.
  std::printf("\n%-14s %14s %18s %8s\n", "path", "ours ms/frame", "llvmpipe ms/frame", "ratio");
  for (bool untransformed : {false, true}) {
    const std::string path = path_name(untransformed);
    auto time_of = [&](const std::string& side) {
      auto it = reporter.ms.find("PausedReadBack/" + path + "/" + side);
      return it == reporter.ms.end() ? 0.0 : it->second;
    };
    const double ours = time_of("ours"), peer = time_of("llvmpipe");
    char ratio[32] = "-";
    if (ours > 0 && peer > 0) std::snprintf(ratio, sizeof ratio, "%.3f", ours / peer);
    std::printf("%-14s %14.3f %18.3f %8s\n", path.c_str(), ours, peer, ratio);
  }
  gBench.reset();
  return 0;
}
