// The software drawing of memory images on 800x600 A8R8G8B8, each next to pixman doing the same
// work in the same run: the opaque FillRect against pixman_fill, and the alpha Blit of a sprite
// picture onto an opaque image (the run-length path) against pixman's OVER from a premultiplied
// copy of the sprite. Read the ratios as our time over the peer's.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framework/media/memory_image.h"
#include "peer_pictures.h"

namespace {

using bench::count_pixels;
using bench::same_picture;
using Loom::Color;
using Loom::Rect;

constexpr int width = 800;
constexpr int height = 600;

// A memory image without an application, holding the pixels.
struct Ours : Loom::MemoryImage {
  explicit Ours(const std::vector<std::uint32_t>& pixels) : MemoryImage(nullptr) {
    SetBits(pixels.data(), width, height, true);
  }
  const std::uint32_t* pixels() { return GetBits(); }
};

// pixman's image over its own copy of the pixels.
struct Peer {
  explicit Peer(const std::vector<std::uint32_t>& start) : pixels(start) {
    image = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, pixels.data(), width * 4);
  }
  ~Peer() { pixman_image_unref(image); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  std::vector<std::uint32_t> pixels;
  pixman_image_t* image = nullptr;
};

int largest_difference(const std::uint32_t* ours, const std::uint32_t* peer) {
  int largest = 0;
  for (int i = 0; i < width * height; ++i)
    for (int shift = 0; shift < 32; shift += 8)
      largest = std::max(largest, std::abs(int(ours[i] >> shift & 0xFF) - int(peer[i] >> shift & 0xFF)));
  return largest;
}

std::vector<std::uint32_t> uniform(std::uint32_t pixel) { return std::vector<std::uint32_t>(width * height, pixel); }

// ---- opaque fill: a plain store on both sides, the same picture exactly ----------------------
const Color fill_colour(0x40, 0x20, 0x10, 255);
constexpr std::uint32_t fill_value = 0xFF402010;

void peer_fill(Peer& p) { pixman_fill(p.pixels.data(), width, 32, 0, 0, width, height, fill_value); }

bool fill_agrees(benchmark::State& state) {
  return same_picture(state, "fill", 0, [] {
    Ours ours(uniform(0x00000000));
    Peer peer(uniform(0x00000000));
    ours.FillRect(Rect(0, 0, width, height), fill_colour, 0);
    peer_fill(peer);
    return largest_difference(ours.pixels(), peer.pixels.data());
  });
}

void fill_ours(benchmark::State& state) {
  if (!fill_agrees(state)) return;
  Ours ours(uniform(0x00000000));
  for (auto _ : state) {
    ours.FillRect(Rect(0, 0, width, height), fill_colour, 0);
    benchmark::ClobberMemory();
  }
  count_pixels(state, width, height);
}

void fill_pixman(benchmark::State& state) {
  if (!fill_agrees(state)) return;
  Peer peer(uniform(0x00000000));
  for (auto _ : state) {
    peer_fill(peer);
    benchmark::ClobberMemory();
  }
  count_pixels(state, width, height);
}

// ---- alpha blit onto an opaque image -----------------------------------------------------------
// Ours weights a straight source by a/256 and the destination by (256 - a)/256, each product
// rounded down; pixman's OVER adds a premultiplied copy (rounded) to the destination weighted by
// (255 - a)/255: at most three steps apart. The work per pixel depends on the source's alpha
// alone, so rounds after the first cost the same although they draw over their own result.
constexpr std::uint32_t background = 0xFF336699;

std::vector<std::uint32_t> sprite(bool premultiplied) {
  std::vector<std::uint32_t> pixels(width * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint32_t p = bench::sample_pixel(x, y);
      if (premultiplied) {
        const int a = int(p >> 24);
        std::uint32_t q = p & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8)
          q |= std::uint32_t(bench::premultiplied(int(p >> shift & 0xFF), a)) << shift;
        p = q;
      }
      pixels[y * width + x] = p;
    }
  return pixels;
}

void blit_peer(Peer& source, Peer& dest) {
  pixman_image_composite32(PIXMAN_OP_OVER, source.image, nullptr, dest.image, 0, 0, 0, 0, 0, 0, width, height);
}

bool blit_agrees(benchmark::State& state) {
  return same_picture(state, "blit", 3, [] {
    Ours source(sprite(false)), ours(uniform(background));
    Peer peer_source(sprite(true)), peer(uniform(background));
    ours.Blit(&source, 0, 0, Rect(0, 0, width, height), Color::White, 0);
    blit_peer(peer_source, peer);
    return largest_difference(ours.pixels(), peer.pixels.data());
  });
}

void blit_ours(benchmark::State& state) {
  if (!blit_agrees(state)) return;
  Ours source(sprite(false)), dest(uniform(background));
  for (auto _ : state) {
    dest.Blit(&source, 0, 0, Rect(0, 0, width, height), Color::White, 0);
    benchmark::ClobberMemory();
  }
  count_pixels(state, width, height);
}

void blit_pixman(benchmark::State& state) {
  if (!blit_agrees(state)) return;
  Peer source(sprite(true)), dest(uniform(background));
  for (auto _ : state) {
    blit_peer(source, dest);
    benchmark::ClobberMemory();
  }
  count_pixels(state, width, height);
}

}  // namespace

BENCHMARK(fill_ours);
BENCHMARK(fill_pixman);
BENCHMARK(blit_ours);
BENCHMARK(blit_pixman);

BENCHMARK_MAIN();
