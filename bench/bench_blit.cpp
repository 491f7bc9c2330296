// The blits of every software draw on 800x600 images, each next to its peer doing the same work
// in the same run: pixman's SRC, OVER, fill and scaled SRC, and memcpy for the plain copy. Read
// the ratios as our time over the peer's, benchmark by benchmark with the same arguments.
// Arguments are format codes: 3 A8R8G8B8, 2 X8R8G8B8, 4 R5G6B5.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "q/g/image_context.h"
#include "q/g/image_row.h"
#include "q/g/op_draw.h"
#include "q/g/pixel_format.h"

namespace {

using quern::g::ImageRow;
using quern::g::PelFmt;
using quern::g::Rect;

constexpr int width = 800;
constexpr int height = 600;

pixman_format_code_t peer_format(int code) {
  switch (code) {
    case quern::g::format_rgbx8888: return PIXMAN_x8r8g8b8;
    case quern::g::format_rgb565: return PIXMAN_r5g6b5;
    default: return PIXMAN_a8r8g8b8;
  }
}

// A deterministic picture with every kind of alpha a sprite has: clear, opaque and in between,
// in blocks of 16 pixels as sprites have them.
std::uint32_t sample_pixel(int x, int y) {
  const std::uint32_t colour = (static_cast<std::uint32_t>(x * 7 + y * 3) & 0xFF) << 16 |
                               (static_cast<std::uint32_t>(x ^ y) & 0xFF) << 8 |
                               (static_cast<std::uint32_t>(x + y * 5) & 0xFF);
  const int band = (x / 16 + y / 16) % 4;
  const std::uint32_t alpha = band == 0 ? 0 : band == 1 ? 255 : static_cast<std::uint32_t>((x * 3 + y) & 0xFF);
  return alpha << 24 | colour;
}

// Our image and a pixman image over the same pixels. A filled picture holds the sample pixels'
// low bytes in its own pixel size.
struct Picture {
  Picture(int w, int h, int code, bool filled) {
    image.create(w, h, PelFmt(code));
    const int size = quern::g::bytes_per_pixel(code);
    if (filled) {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const std::uint32_t v = sample_pixel(x, y);
          std::memcpy(image.pixels() + y * image.pitch() + size * x, &v, size);
        }
    }
    peer = pixman_image_create_bits(peer_format(code), w, h, reinterpret_cast<std::uint32_t*>(image.pixels()),
                                    image.pitch());
  }
  ~Picture() { pixman_image_unref(peer); }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  ImageRow image;
  pixman_image_t* peer = nullptr;
};

int code_of(const benchmark::State& state, int i) { return static_cast<int>(state.range(i)); }

void count_pixels(benchmark::State& state, int w, int h) {
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(w) * h);
}

// copy: range(0) destination, range(1) source.
void copy_ours(benchmark::State& state) {
  Picture src(width, height, code_of(state, 1), true);
  Picture dst(width, height, code_of(state, 0), false);
  for (auto _ : state) {
    dst.image.copy(0, 0, &src.image, nullptr);
    benchmark::ClobberMemory();
  }
  count_pixels(state, width, height);
}

void copy_pixman(benchmark::State& state) {
  Picture src(width, height, code_of(state, 1), true);
  Picture dst(width, height, code_of(state, 0), false);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src.peer, nullptr, dst.peer, 0, 0, 0, 0, 0, 0, width, height);
    benchmark::ClobberMemory();
  }
  count_pixels(state, width, height);
}

void copy_memcpy(benchmark::State& state) {
  Picture src(width, height, quern::g::format_rgba8888, true);
  Picture dst(width, height, quern::g::format_rgba8888, false);
  for (auto _ : state) {
    std::memcpy(dst.image.pixels(), src.image.pixels(), static_cast<std::size_t>(src.image.pitch()) * height);
    benchmark::ClobberMemory();
  }
  count_pixels(state, width, height);
}

// fill: range(0) destination.
void fill_ours(benchmark::State& state) {
  Picture dst(width, height, code_of(state, 0), false);
  std::uint32_t colour = 0x80402010;
  for (auto _ : state) {
    dst.image.fill(colour++, nullptr);
    benchmark::ClobberMemory();
  }
  count_pixels(state, width, height);
}

void fill_pixman(benchmark::State& state) {
  Picture dst(width, height, code_of(state, 0), false);
  const int bpp = 8 * quern::g::bytes_per_pixel(code_of(state, 0));
  std::uint32_t colour = 0x80402010;
  for (auto _ : state) {
    pixman_fill(reinterpret_cast<std::uint32_t*>(dst.image.pixels()), dst.image.pitch() / 4, bpp, 0, 0, width,
                height, bpp == 16 ? (colour++ & 0xFFFF) : colour++);
    benchmark::ClobberMemory();
  }
  count_pixels(state, width, height);
}

// draw: an A8R8G8B8 source over range(0). The work per pixel depends on the source's alpha alone,
// so rounds after the first cost the same although they draw over their own result.
void draw_ours(benchmark::State& state) {
  Picture src(width, height, quern::g::format_rgba8888, true);
  Picture dst(width, height, code_of(state, 0), false);
  dst.image.fill(0xFF336699, nullptr);
  quern::g::ImageContext* context = dst.image.context();
  const Rect whole = src.image.rect();
  for (auto _ : state) {
    std::unique_ptr<quern::g::OpDrawStd> op(context->new_draw());
    dst.image.blit(&whole, &src.image, &whole, *op);
    benchmark::ClobberMemory();
  }
  count_pixels(state, width, height);
}

void draw_pixman(benchmark::State& state) {
  Picture src(width, height, quern::g::format_rgba8888, true);
  Picture dst(width, height, code_of(state, 0), false);
  dst.image.fill(0xFF336699, nullptr);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, src.peer, nullptr, dst.peer, 0, 0, 0, 0, 0, 0, width, height);
    benchmark::ClobberMemory();
  }
  count_pixels(state, width, height);
}

// A mip level: both sides halved, range(0) the mode (0 nearest, 1 filtered). Our scaling
// re-creates the destination on every call, as the textures do.
void scale_ours(benchmark::State& state) {
  Picture src(width, height, quern::g::format_rgba8888, true);
  ImageRow dst;
  const int mode = static_cast<int>(state.range(0));
  for (auto _ : state) {
    dst.scale_from(src.image, width / 2, height / 2, mode);
    benchmark::ClobberMemory();
  }
  count_pixels(state, width / 2, height / 2);
}

void scale_pixman(benchmark::State& state) {
  Picture src(width, height, quern::g::format_rgba8888, true);
  Picture dst(width / 2, height / 2, quern::g::format_rgba8888, false);
  pixman_transform_t halve;
  pixman_transform_init_scale(&halve, pixman_double_to_fixed(2.0), pixman_double_to_fixed(2.0));
  pixman_image_set_transform(src.peer, &halve);
  pixman_image_set_filter(src.peer, state.range(0) == 0 ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR, nullptr, 0);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src.peer, nullptr, dst.peer, 0, 0, 0, 0, 0, 0, width / 2, height / 2);
    benchmark::ClobberMemory();
  }
  count_pixels(state, width / 2, height / 2);
}

void copy_pairs(benchmark::internal::Benchmark* b) {
  using namespace quern::g;
  const int pairs[][2] = {{format_rgba8888, format_rgba8888}, {format_rgbx8888, format_rgba8888},
                          {format_rgba8888, format_rgbx8888}, {format_rgb565, format_rgb565},
                          {format_rgb565, format_rgba8888},   {format_rgba8888, format_rgb565}};
  for (const auto& p : pairs) b->Args({p[0], p[1]});
}

void destinations(benchmark::internal::Benchmark* b) {
  for (int code : {quern::g::format_rgba8888, quern::g::format_rgbx8888, quern::g::format_rgb565}) b->Arg(code);
}

}  // namespace

BENCHMARK(copy_ours)->Apply(copy_pairs);
BENCHMARK(copy_pixman)->Apply(copy_pairs);
BENCHMARK(copy_memcpy);
BENCHMARK(fill_ours)->Arg(quern::g::format_rgba8888)->Arg(quern::g::format_rgb565);
BENCHMARK(fill_pixman)->Arg(quern::g::format_rgba8888)->Arg(quern::g::format_rgb565);
BENCHMARK(draw_ours)->Apply(destinations);
BENCHMARK(draw_pixman)->Apply(destinations);
BENCHMARK(scale_ours)->Arg(0)->Arg(1);
BENCHMARK(scale_pixman)->Arg(0)->Arg(1);

BENCHMARK_MAIN();
