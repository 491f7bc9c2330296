// The frame of the software rasterizer, through the Direct3D 9 device, against Mesa llvmpipe
// drawing the same frame over EGL surfaceless with read-back. Run from a Release build without
// sanitizers (bench/install-peers.sh installs the peer):
//   d3d9_frame [benchmark flags]
// runs one child process per thread count (1, 2 and every hardware thread), because llvmpipe
// reads LP_NUM_THREADS once; each child sets PLATFORM_D3D_THREADS and LP_NUM_THREADS to its
// count, checks that both pictures agree within a small tolerance, then times both. A table of
// ms/frame, ratios (ours over llvmpipe's) and ours over our 1-thread time ends the run.
//   d3d9_frame --peer-first   times llvmpipe before ours, to see that the order changes nothing
//   d3d9_frame --benchmark_filter=llvmpipe   times llvmpipe alone (the side left out shows "-")
// Each child fixes the allocator's thresholds before anything allocates (see gl_peer.h).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "d3d9_frame_scene.h"
#include "draw_every_frame.h"
#include "frame_summary.h"
#include "gl_peer.h"

namespace d3d9_frame {

namespace {

void time_frames(benchmark::State& state, FrameRenderer* renderer) {
  for (auto _ : state) renderer->frame();
  const double pixels = double(kWidth) * kHeight + double(kSprites) * kSpriteSize * kSpriteSize;
  state.counters["Mpixel/s"] =
      benchmark::Counter(pixels * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

int child(int threads, bool peer_first, const char* summary_path, int argc, char** argv) {
  bench::draw_every_frame();
  bench::fix_allocator_thresholds();
  const FrameScene scene = make_frame_scene();
  std::string error;
  std::unique_ptr<FrameRenderer> soft(make_soft_renderer(scene, &error, true));
  if (!soft) {
    std::fprintf(stderr, "d3d9_frame: the device could not be made: %s\n", error.c_str());
    return 1;
  }
  std::string renderer;
  std::unique_ptr<FrameRenderer> gl(make_gl_renderer(scene, &renderer, &error));
  if (!gl) std::fprintf(stderr, "d3d9_frame: no llvmpipe peer (%s); timing ours alone\n", error.c_str());
  if (gl && renderer.find("llvmpipe") == std::string::npos)
    std::fprintf(stderr, "d3d9_frame: the peer is \"%s\", not llvmpipe\n", renderer.c_str());

  soft->frame();
  if (gl) {
    gl->frame();
    const std::vector<uint32_t> ours = soft->pixels();
    const bench::Agreement a = bench::compare_frames(ours, gl->pixels());
    std::printf("threads %d: largest channel difference %d, %zu of %zu pixels beyond %d\n", threads, a.max_difference,
                a.beyond_usual, ours.size(), bench::Agreement::kUsualDifference);
    if (!a.same_work(ours.size())) {
      std::fprintf(stderr, "d3d9_frame: the two pictures differ: not the same work\n");
      return 1;
    }
  }

  const std::string suffix = "/threads:" + std::to_string(threads);
  auto add = [&](const std::string& name, FrameRenderer* r) {
    benchmark::RegisterBenchmark((name + suffix).c_str(), time_frames, r)->Unit(benchmark::kMillisecond)->UseRealTime();
  };
  if (gl && peer_first) add("llvmpipe", gl.get());
  add("soft", soft.get());
  if (gl && !peer_first) add("llvmpipe", gl.get());
  benchmark::Initialize(&argc, argv);
  bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  if (FILE* f = std::fopen(summary_path, "a")) {
    // 0 for a side not timed (no peer, or a --benchmark_filter leaving it out).
    auto time_of = [&](const std::string& name) {
      auto it = reporter.ms.find(name + suffix);
      return it == reporter.ms.end() ? 0.0 : it->second;
    };
    const double ours = time_of("soft");
    const double peer = time_of("llvmpipe");
    std::fprintf(f, "%d %.3f %.3f\n", threads, ours, peer);
    std::fclose(f);
  }
  return 0;
}

std::string fixed2(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

int parent(int argc, char** argv) {
  const int all = std::max(1u, std::thread::hardware_concurrency());
  std::vector<int> counts = {1, 2, all};
  counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
  char summary[] = "/tmp/d3d9_frame_XXXXXX";
  const int fd = mkstemp(summary);
  if (fd < 0) return 1;
  close(fd);
  int status_all = 0;
  for (int n : counts) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
      const std::string count = std::to_string(n);
      setenv("PLATFORM_D3D_THREADS", count.c_str(), 1);
      setenv("LP_NUM_THREADS", count.c_str(), 1);
      setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
      setenv("GALLIUM_DRIVER", "llvmpipe", 1);
      std::vector<std::string> args = {argv[0], "--child=" + count, std::string("--summary=") + summary};
      for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
      std::vector<char*> raw;
      for (std::string& a : args) raw.push_back(&a[0]);
      raw.push_back(nullptr);
      execv("/proc/self/exe", raw.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) status_all = 1;
  }
  std::printf("\n%-8s %14s %18s %8s %16s\n", "threads", "ours ms/frame", "llvmpipe ms/frame", "ratio",
              "ours / 1 thread");
  if (FILE* f = std::fopen(summary, "r")) {
    int n;
    double ours, peer, ours_one = 0;
    while (std::fscanf(f, "%d %lf %lf", &n, &ours, &peer) == 3) {
      if (n == 1) ours_one = ours;
      const std::string ours_ms = ours > 0 ? fixed2(ours) : "-", peer_ms = peer > 0 ? fixed2(peer) : "-";
      const std::string ratio = ours > 0 && peer > 0 ? fixed2(ours / peer) : "-";
      // How much of the 1-thread frame time this thread count takes, in the same run.
      const std::string scaling = ours > 0 && ours_one > 0 ? fixed2(ours / ours_one) : "-";
      std::printf("%-8d %14s %18s %8s %16s\n", n, ours_ms.c_str(), peer_ms.c_str(), ratio.c_str(), scaling.c_str());
    }
    std::fclose(f);
  }
  std::remove(summary);
  return status_all;
}

}  // namespace
}  // namespace d3d9_frame

int main(int argc, char** argv) {
  int threads = 0;
  bool peer_first = false;
  const char* summary = nullptr;
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--child=", 8) == 0)
      threads = std::atoi(argv[i] + 8);
    else if (std::strncmp(argv[i], "--summary=", 10) == 0)
      summary = argv[i] + 10;
    else if (std::strcmp(argv[i], "--peer-first") == 0)
      peer_first = true;
    else
      rest.push_back(argv[i]);
  }
  int count = static_cast<int>(rest.size());
  if (threads > 0 && summary) return d3d9_frame::child(threads, peer_first, summary, count, rest.data());
  return d3d9_frame::parent(argc, argv);
}
