// The blits of every software draw, 800x600 A8R8G8B8, each next to its peer: pixman's SRC, OVER,
// fill and scaled SRC, and memcpy for the plain copy. Ratios are our time over the peer's.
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

// A deterministic picture with every kind of alpha a sprite has: clear, opaque and in between.
std::uint32_t sample_pixel(int x, int y) {
  const std::uint32_t colour = (static_cast<std::uint32_t>(x * 7 + y * 3) & 0xFF) << 16 |
                               (static_cast<std::uint32_t>(x ^ y) & 0xFF) << 8 |
                               (static_cast<std::uint32_t>(x + y * 5) & 0xFF);
  const int band = (x / 16 + y / 16) % 4;
  const std::uint32_t alpha = band == 0 ? 0 : band == 1 ? 255 : static_cast<std::uint32_t>((x * 3 + y) & 0xFF);
  return alpha << 24 | colour;
}

// Our image and a pixman image over the same pixels.
struct Picture {
  Picture(int w, int h, int code, pixman_format_code_t pixman_format, bool filled) {
    image.create(w, h, PelFmt(code));
    if (filled && code == quern::g::format_rgba8888) {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const std::uint32_t v = sample_pixel(x, y);
          std::memcpy(image.pixels() + y * image.pitch() + 4 * x, &v, 4);
        }
    }
    peer = pixman_image_create_bits(pixman_format, w, h, reinterpret_cast<std::uint32_t*>(image.pixels()),
                                    image.pitch());
  }
  ~Picture() { pixman_image_unref(peer); }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  ImageRow image;
  pixman_image_t* peer = nullptr;
};

void copy_ours(benchmark::State& state) {
  Picture src(width, height, quern::g::format_rgba8888, PIXMAN_a8r8g8b8, true);
  Picture dst(width, height, quern::g::format_rgba8888, PIXMAN_a8r8g8b8, false);
  for (auto _ : state) {
    dst.image.copy(0, 0, &src.image, nullptr);
    benchmark::ClobberMemory();
  }
}

void copy_pixman(benchmark::State& state) {
  Picture src(width, height, quern::g::format_rgba8888, PIXMAN_a8r8g8b8, true);
  Picture dst(width, height, quern::g::format_rgba8888, PIXMAN_a8r8g8b8, false);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src.peer, nullptr, dst.peer, 0, 0, 0, 0, 0, 0, width, height);
    benchmark::ClobberMemory();
  }
}

void copy_memcpy(benchmark::State& state) {
  Picture src(width, height, quern::g::format_rgba8888, PIXMAN_a8r8g8b8, true);
  Picture dst(width, height, quern::g::format_rgba8888, PIXMAN_a8r8g8b8, false);
  for (auto _ : state) {
    std::memcpy(dst.image.pixels(), src.image.pixels(), static_cast<std::size_t>(src.image.pitch()) * height);
    benchmark::ClobberMemory();
  }
}

void fill_ours(benchmark::State& state) {
  Picture dst(width, height, quern::g::format_rgba8888, PIXMAN_a8r8g8b8, false);
  std::uint32_t colour = 0x80402010;
  for (auto _ : state) {
    dst.image.fill(colour++, nullptr);
    benchmark::ClobberMemory();
  }
}

void fill_pixman(benchmark::State& state) {
  Picture dst(width, height, quern::g::format_rgba8888, PIXMAN_a8r8g8b8, false);
  std::uint32_t colour = 0x80402010;
  for (auto _ : state) {
    pixman_fill(reinterpret_cast<std::uint32_t*>(dst.image.pixels()), dst.image.pitch() / 4, 32, 0, 0, width, height,
                colour++);
    benchmark::ClobberMemory();
  }
}

void draw_ours(benchmark::State& state) {
  Picture src(width, height, quern::g::format_rgba8888, PIXMAN_a8r8g8b8, true);
  Picture dst(width, height, quern::g::format_rgba8888, PIXMAN_a8r8g8b8, false);
  dst.image.fill(0xFF336699, nullptr);
  quern::g::ImageContext* context = dst.image.context();
  const Rect whole = src.image.rect();
  for (auto _ : state) {
    std::unique_ptr<quern::g::OpDrawStd> op(context->new_draw());
    dst.image.blit(&whole, &src.image, &whole, *op);
    benchmark::ClobberMemory();
  }
}

void draw_pixman(benchmark::State& state) {
  Picture src(width, height, quern::g::format_rgba8888, PIXMAN_a8r8g8b8, true);
  Picture dst(width, height, quern::g::format_rgba8888, PIXMAN_a8r8g8b8, false);
  dst.image.fill(0xFF336699, nullptr);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, src.peer, nullptr, dst.peer, 0, 0, 0, 0, 0, 0, width, height);
    benchmark::ClobberMemory();
  }
}

// A mip level: both sides halved. Our scaling re-creates the destination on every call, as the
// textures do.
void scale_ours(benchmark::State& state) {
  Picture src(width, height, quern::g::format_rgba8888, PIXMAN_a8r8g8b8, true);
  ImageRow dst;
  const int mode = static_cast<int>(state.range(0));
  for (auto _ : state) {
    dst.scale_from(src.image, width / 2, height / 2, mode);
    benchmark::ClobberMemory();
  }
}

void scale_pixman(benchmark::State& state) {
  Picture src(width, height, quern::g::format_rgba8888, PIXMAN_a8r8g8b8, true);
  Picture dst(width / 2, height / 2, quern::g::format_rgba8888, PIXMAN_a8r8g8b8, false);
  pixman_transform_t halve;
  pixman_transform_init_scale(&halve, pixman_double_to_fixed(2.0), pixman_double_to_fixed(2.0));
  pixman_image_set_transform(src.peer, &halve);
  pixman_image_set_filter(src.peer, state.range(0) == 0 ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR, nullptr, 0);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src.peer, nullptr, dst.peer, 0, 0, 0, 0, 0, 0, width / 2, height / 2);
    benchmark::ClobberMemory();
  }
}

// The common conversion of a software draw target: A8R8G8B8 into R5G6B5.
void convert_565_ours(benchmark::State& state) {
  Picture src(width, height, quern::g::format_rgba8888, PIXMAN_a8r8g8b8, true);
  Picture dst(width, height, quern::g::format_rgb565, PIXMAN_r5g6b5, false);
  for (auto _ : state) {
    dst.image.copy(0, 0, &src.image, nullptr);
    benchmark::ClobberMemory();
  }
}

void convert_565_pixman(benchmark::State& state) {
  Picture src(width, height, quern::g::format_rgba8888, PIXMAN_a8r8g8b8, true);
  Picture dst(width, height, quern::g::format_rgb565, PIXMAN_r5g6b5, false);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src.peer, nullptr, dst.peer, 0, 0, 0, 0, 0, 0, width, height);
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(copy_ours);
BENCHMARK(copy_pixman);
BENCHMARK(copy_memcpy);
BENCHMARK(fill_ours);
BENCHMARK(fill_pixman);
BENCHMARK(draw_ours);
BENCHMARK(draw_pixman);
BENCHMARK(scale_ours)->Arg(0)->Arg(1);
BENCHMARK(scale_pixman)->Arg(0)->Arg(1);
BENCHMARK(convert_565_ours);
BENCHMARK(convert_565_pixman);

BENCHMARK_MAIN();
