// The software triangle rasterizer: large textured and untextured triangles, many small ones and
// a clipped strip, each drawn by the table's routine and by the tests' closed-form reference (the
// baseline), and the rotated quad of the matrix blit against pixman's bilinear OVER of the same
// quad. Argument 0 of BM_Large and BM_Small is the table entry; argument 1 is 0 for ours, 1 for
// the reference. Read the ratios benchmark by benchmark with the same entry.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framework/media/memory_image.h"
#include "framework/raster/triangle_rasterizer.h"
#include "peer_pictures.h"
#include "reference.h"

namespace {

using namespace TriangleRasterizer;

constexpr int kSide = 512;
constexpr int kTexture = 256;

std::vector<uint32_t> Texels() {
  std::vector<uint32_t> texels(kTexture * kTexture);
  for (int y = 0; y < kTexture; ++y)
    for (int x = 0; x < kTexture; ++x) texels[y * kTexture + x] = bench::sample_pixel(x, y);
  return texels;
}

const SpanTexture& Texture() {
  static const std::vector<uint32_t> texels = Texels();
  static const SpanTexture texture = {texels.data(), kTexture, kTexture * kTexture};
  return texture;
}

SpanVertex Record(double x, double y, double u, double v, uint32_t argb) {
  SpanVertex r = {};
  r.x = int32_t(x * 65536);
  r.y = int32_t(y * 65536);
  r.u = int32_t(u * 65536);
  r.v = int32_t(v * 65536);
  r.alpha = int32_t(argb >> 24) << 16;
  r.red = int32_t((argb >> 16) & 0xFF) << 16;
  r.green = int32_t((argb >> 8) & 0xFF) << 16;
  r.blue = int32_t(argb & 0xFF) << 16;
  return r;
}

const SpanTint kTint = {200, 255, 160, 90};

struct Target {
  explicit Target(int entry) : routine(raster_reference::RoutineOf(entry)) {
    pitch = kSide * raster_reference::PixelSize(routine.format);
    const int size = raster_reference::PixelSize(routine.format);
    pixels.assign(size_t(pitch) * kSide, 0);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        const uint32_t p = bench::sample_pixel(x, y) | 0xFF000000;
        std::copy_n(reinterpret_cast<const uint8_t*>(&p), size, &pixels[size_t(y) * pitch + size_t(x) * size]);
      }
  }
  raster_reference::Routine routine;
  int32_t pitch;
  std::vector<uint8_t> pixels;
};

void Fill(int entry, bool reference, const std::vector<SpanVertex>& triangles, Target& target) {
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
    if (reference) {
      raster_reference::FillTriangle(target.routine, &triangles[t], target.pixels.data(), target.pitch, Texture(), &kTint);
    } else {
      SpanFillTable[entry](&triangles[t], target.pixels.data(), target.pitch, &Texture(), &kTint);
    }
  }
}

void Init() {
  static const bool done = (InitDrawTable(), true);
  (void)done;
}

// Two triangles over the whole destination, the texture stretched twice over it.
void BM_Large(benchmark::State& state) {
  Init();
  const int entry = int(state.range(0));
  const bool reference = state.range(1) != 0;
  const std::vector<SpanVertex> triangles = {
      Record(0, 0, 0, 0, 0xFFFFFFFF), Record(kSide, 0, kTexture, 0, 0xC0FF8040),
      Record(0, kSide, 0, kTexture, 0x80FFFFFF), Record(kSide, 0, kTexture, 0, 0xC0FF8040),
      Record(kSide, kSide, kTexture, kTexture, 0xF0204080), Record(0, kSide, 0, kTexture, 0x80FFFFFF)};
  Target target(entry);
  for (auto _ : state) {
    Fill(entry, reference, triangles, target);
    benchmark::ClobberMemory();
  }
  bench::count_pixels(state, kSide, kSide);
}

// 10,000 right triangles of 4 x 4 pixels (8 px^2) spread over the destination.
void BM_Small(benchmark::State& state) {
  Init();
  const int entry = int(state.range(0));
  const bool reference = state.range(1) != 0;
  std::vector<SpanVertex> triangles;
  for (int i = 0; i < 10000; ++i) {
    const double x = (i * 37) % (kSide - 8) + 0.3, y = (i * 101 / 7) % (kSide - 8) + 0.6;
    const double u = (i * 13) % (kTexture - 8), v = (i * 29) % (kTexture - 8);
    triangles.push_back(Record(x, y, u, v, 0xFFFFFFFF));
    triangles.push_back(Record(x + 4, y, u + 4, v, 0xA0FF8040));
    triangles.push_back(Record(x, y + 4, u, v + 4, 0x60FFFFFF));
  }
  Target target(entry);
  for (auto _ : state) {
    Fill(entry, reference, triangles, target);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}

// A four-vertex strip half outside the clip, bilinear with vertex colours (entry 29): ours
// through DrawStrip, the reference through the same clipper and fans.
struct TextureImage : Loom::MemoryImage {
  TextureImage() : Loom::MemoryImage(nullptr) { SetBits(Texture().texels, kTexture, kTexture, true); }
};

void BM_Clipped(benchmark::State& state) {
  Init();
  const bool reference = state.range(0) != 0;
  static TextureImage image;
  const StripVertex strip[4] = {{-300, 40, 0, 0, 0xFFFFFFFF},
                                {700, -200, 1, 0, 0xC0FF8040},
                                {-100, 500, 0, 1, 0x80FFFFFF},
                                {900, 600, 1, 1, 0xF0204080}};
  const Loom::Rect clip(0, 0, kSide, kSide);
  const Loom::Color white(255, 255, 255, 255);
  Target target(29);
  for (auto _ : state) {
    if (!reference) {
      DrawStrip(strip, 4, &image, white, 0, clip, target.pixels.data(), target.pitch, 0x8888, true, true);
    } else {
      for (int t = 0; t < 2; ++t) {
        ClipList polygon;
        const int n = ClipToRect(strip[t], strip[t + 1 + (t & 1)], strip[t + 2 - (t & 1)], polygon, 0, kSide - 1, 0,
                                 kSide - 1);
        std::vector<SpanVertex> records;
        for (int i = 0; i < n; ++i) {
          const StripVertex& v = *polygon[i];
          records.push_back(Record(0, 0, 0, 0, v.colour));
          records.back().x = int32_t(v.x * 65536.0f);
          records.back().y = int32_t(v.y * 65536.0f);
          records.back().u = int32_t(v.u * float(kTexture) * 65536.0f);
          records.back().v = int32_t(v.v * float(kTexture) * 65536.0f);
        }
        for (int k = 2; k < n; ++k) {
          const SpanVertex fan[3] = {records[0], records[k - 1], records[k]};
          raster_reference::FillTriangle(target.routine, fan, target.pixels.data(), target.pitch, Texture(), &kTint);
        }
      }
    }
    benchmark::ClobberMemory();
  }
  bench::count_pixels(state, kSide, kSide);
}

// ---- the rotated quad against pixman -------------------------------------------------------
// The texture turned by 30 degrees and scaled by 1.25 about the destination's centre. Our pixel
// (x, y) samples at its integer point with texel centres at i + 0.5; pixman samples pixel centres,
// so its transform starts half a pixel earlier.
constexpr double kAngle = 0.5235987755982988, kScale = 1.25;

void QuadPoint(double u, double v, double& x, double& y) {
  const double c = std::cos(kAngle) * kScale, s = std::sin(kAngle) * kScale;
  const double du = u - kTexture / 2.0, dv = v - kTexture / 2.0;
  x = kSide / 2.0 + c * du - s * dv;
  y = kSide / 2.0 + s * du + c * dv;
}

void SourceOf(double x, double y, double& u, double& v) {
  const double c = std::cos(kAngle) / kScale, s = std::sin(kAngle) / kScale;
  const double dx = x - kSide / 2.0, dy = y - kSide / 2.0;
  u = kTexture / 2.0 + c * dx + s * dy;
  v = kTexture / 2.0 - s * dx + c * dy;
}

std::vector<SpanVertex> QuadTriangles() {
  double x[4], y[4];
  const double corners[4][2] = {{0, 0}, {kTexture, 0}, {kTexture, kTexture}, {0, kTexture}};
  for (int i = 0; i < 4; ++i) QuadPoint(corners[i][0], corners[i][1], x[i], y[i]);
  auto r = [&](int i) { return Record(x[i], y[i], corners[i][0], corners[i][1], 0); };
  return {r(0), r(1), r(2), r(0), r(2), r(3)};
}

struct PeerQuad {
  PeerQuad() {
    premultiplied.resize(size_t(kTexture) * kTexture);
    for (size_t i = 0; i < premultiplied.size(); ++i) {
      const uint32_t p = Texture().texels[i], a = p >> 24;
      premultiplied[i] = a << 24;
      for (int k = 0; k < 3; ++k) premultiplied[i] |= uint32_t(bench::premultiplied(int((p >> (8 * k)) & 0xFF), int(a))) << (8 * k);
    }
    source = pixman_image_create_bits(PIXMAN_a8r8g8b8, kTexture, kTexture, premultiplied.data(), kTexture * 4);
    pixman_f_transform f;
    const double c = std::cos(kAngle) / kScale, s = std::sin(kAngle) / kScale;
    // source = A (destination - 0.5 - centre) + texture centre
    f.m[0][0] = c, f.m[0][1] = s, f.m[0][2] = kTexture / 2.0 - c * (kSide / 2.0 + 0.5) - s * (kSide / 2.0 + 0.5);
    f.m[1][0] = -s, f.m[1][1] = c, f.m[1][2] = kTexture / 2.0 + s * (kSide / 2.0 + 0.5) - c * (kSide / 2.0 + 0.5);
    f.m[2][0] = 0, f.m[2][1] = 0, f.m[2][2] = 1;
    pixman_transform t;
    pixman_transform_from_pixman_f_transform(&t, &f);
    pixman_image_set_transform(source, &t);
    pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    // Only the quad's bounding box, widened by the filter's reach, as ours walks only the
    // quad's pixels: past it OVER of a clear sample leaves every pixel as it was.
    double left = kSide, top = kSide, right = 0, bottom = 0;
    const double corners[4][2] = {{0, 0}, {kTexture, 0}, {kTexture, kTexture}, {0, kTexture}};
    for (const auto& corner : corners) {
      double x, y;
      QuadPoint(corner[0], corner[1], x, y);
      left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
    }
    box_x = std::max(0, int(std::floor(left)) - 1);
    box_y = std::max(0, int(std::floor(top)) - 1);
    box_w = std::min(kSide, int(std::ceil(right)) + 2) - box_x;
    box_h = std::min(kSide, int(std::ceil(bottom)) + 2) - box_y;
  }
  ~PeerQuad() { pixman_image_unref(source); }
  void Draw(Target& target) {
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide,
                                                   reinterpret_cast<uint32_t*>(target.pixels.data()), target.pitch);
    pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, dst, box_x, box_y, 0, 0, box_x, box_y, box_w, box_h);
    pixman_image_unref(dst);
  }
  std::vector<uint32_t> premultiplied;
  pixman_image_t* source = nullptr;
  int box_x = 0, box_y = 0, box_w = 0, box_h = 0;
};

// Compared away from the quad's edges (where the two differ in what lies past the texture), on
// an opaque destination. Ours stores a sample of alpha 240 or more opaque, dropping up to 15/255
// of the destination that pixman keeps (15 steps), and each side rounds its filter and its OVER
// its own way (2 steps more).
bool QuadAgrees(benchmark::State& state) {
  return bench::same_picture(state, "quad", 17, [] {
    Target ours(25), peer(25);
    const std::vector<SpanVertex> quad = QuadTriangles();
    Fill(25, false, quad, ours);
    PeerQuad().Draw(peer);
    int largest = 0;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        double u, v;
        SourceOf(x, y, u, v);
        if (u < 2 || v < 2 || u > kTexture - 2 || v > kTexture - 2) continue;
        uint32_t a, b;
        std::copy_n(&ours.pixels[size_t(y) * ours.pitch + size_t(x) * 4], 4, reinterpret_cast<uint8_t*>(&a));
        std::copy_n(&peer.pixels[size_t(y) * peer.pitch + size_t(x) * 4], 4, reinterpret_cast<uint8_t*>(&b));
        for (int k = 0; k < 3; ++k) largest = std::max(largest, std::abs(int((a >> (8 * k)) & 0xFF) - int((b >> (8 * k)) & 0xFF)));
      }
    return largest;
  });
}

void BM_RotatedQuad_Ours(benchmark::State& state) {
  Init();
  if (!QuadAgrees(state)) return;
  const std::vector<SpanVertex> quad = QuadTriangles();
  Target target(25);
  for (auto _ : state) {
    Fill(25, false, quad, target);
    benchmark::ClobberMemory();
  }
  bench::count_pixels(state, kSide, kSide);
}

void BM_RotatedQuad_Pixman(benchmark::State& state) {
  Init();
  if (!QuadAgrees(state)) return;
  PeerQuad peer;
  Target target(25);
  for (auto _ : state) {
    peer.Draw(target);
    benchmark::ClobberMemory();
  }
  bench::count_pixels(state, kSide, kSide);
}

}  // namespace

BENCHMARK(BM_Large)->ArgsProduct({{16, 24, 25, 29, 31, 0x20 | 25, 4, 6, 0x40 | 24}, {0, 1}});
BENCHMARK(BM_Small)->ArgsProduct({{16, 29, 6}, {0, 1}});
BENCHMARK(BM_Clipped)->Arg(0)->Arg(1);
BENCHMARK(BM_RotatedQuad_Ours);
BENCHMARK(BM_RotatedQuad_Pixman);
BENCHMARK_MAIN();
