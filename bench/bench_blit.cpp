// The blits of every software draw on 800x600 images, each next to its peer doing the same work
// in the same run: pixman's SRC, OVER, fill and scaled SRC, and memcpy for the plain copy. The
// run ends with a table of our time over the peer's, case by case with the same arguments.
// Arguments are format codes: 3 A8R8G8B8, 2 X8R8G8B8, 4 R5G6B5.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "q/g/image_context.h"
#include "q/g/image_row.h"
#include "q/g/op_draw.h"
#include "q/g/pixel_format.h"
#include "peer_pictures.h"
#include "ratio_table.h"

namespace {

using bench::count_pixels;
using bench::premultiplied;
using bench::same_picture;
using bench::sample_pixel;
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

// ---- the same picture on both sides --------------------------------------------------------
// A ratio means something only when both sides drew the same picture. Each case draws once on
// each side from the same pixels and compares, channel by channel at the destination's own
// widths, before either side is timed; a case beyond its bound reports an error instead of a
// time. The bounds are the two rounding rules apart, and no more:
//  - copies and fills: exact, but a narrowing to Rgb565 rounds on our side and truncates on
//    pixman's (one step), and widening from it rounds where pixman repeats bits (one step);
//  - the alpha draw: ours weights a straight source by a/256 and the destination by
//    (256 - a)/256, rounding each product down; pixman's OVER takes a premultiplied copy of the
//    source (rounded) and weights the destination by (255 - a)/255: at most three steps. Onto
//    Rgb565 ours mixes at the 5 and 6 bits themselves (up to two and a half steps under) and
//    pixman at 8 bits, cutting the result down (up to one under): three steps of 565 too;
//  - scaling: nearest samples the same pixel (exact); the filtered halving is a mean of four
//    on both sides, rounded down on ours: at most one step.
// Only the channels both sides keep are compared: no fourth byte of an Rgbx8888 destination,
// and no alpha where the destination keeps its own (the draw onto an opaque destination).

// 0..255 channels of a pixel of the format, red, green, blue, alpha, at their own widths.
struct Channels {
  int c[4];
};

Channels channels_of(const std::uint8_t* p, int code) {
  if (code == quern::g::format_rgb565) {
    std::uint16_t w;
    std::memcpy(&w, p, 2);
    return Channels{{w >> 11, (w >> 5) & 63, w & 31, 0}};
  }
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return Channels{{int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF), int(v >> 24)}};
}

struct Agreement {
  int largest = 0;  // channel difference, in steps of the destination's widths
};

Agreement compare(const ImageRow& ours, const ImageRow& peer, int code, bool alpha) {
  Agreement r;
  const int size = quern::g::bytes_per_pixel(code);
  for (int y = 0; y < ours.height(); ++y)
    for (int x = 0; x < ours.width(); ++x) {
      const Channels a = channels_of(ours.pixels() + y * ours.pitch() + size * x, code);
      const Channels b = channels_of(peer.pixels() + y * peer.pitch() + size * x, code);
      for (int k = 0; k < (alpha ? 4 : 3); ++k) r.largest = std::max(r.largest, std::abs(a.c[k] - b.c[k]));
    }
  return r;
}

std::string key_of(const char* name, const benchmark::State& state, int args) {
  std::string key = name;
  for (int i = 0; i < args; ++i) key += "/" + std::to_string(state.range(i));
  return key;
}

int narrowing_bound(int dst, int src) { return dst != src && (dst == quern::g::format_rgb565 || src == quern::g::format_rgb565) ? 1 : 0; }

// copy: range(0) destination, range(1) source.
bool copy_agrees(benchmark::State& state) {
  const int dst_code = code_of(state, 0), src_code = code_of(state, 1);
  return same_picture(state, key_of("copy", state, 2), narrowing_bound(dst_code, src_code), [&] {
    Picture src(width, height, src_code, true);
    Picture ours(width, height, dst_code, false), peer(width, height, dst_code, false);
    ours.image.copy(0, 0, &src.image, nullptr);
    pixman_image_composite32(PIXMAN_OP_SRC, src.peer, nullptr, peer.peer, 0, 0, 0, 0, 0, 0, width, height);
    return compare(ours.image, peer.image, dst_code, dst_code == quern::g::format_rgba8888).largest;
  });
}

void copy_ours(benchmark::State& state) {
  if (!copy_agrees(state)) return;
  Picture src(width, height, code_of(state, 1), true);
  Picture dst(width, height, code_of(state, 0), false);
  for (auto _ : state) {
    dst.image.copy(0, 0, &src.image, nullptr);
    benchmark::ClobberMemory();
  }
  count_pixels(state, width, height);
}

void copy_pixman(benchmark::State& state) {
  if (!copy_agrees(state)) return;
  Picture src(width, height, code_of(state, 1), true);
  Picture dst(width, height, code_of(state, 0), false);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src.peer, nullptr, dst.peer, 0, 0, 0, 0, 0, 0, width, height);
    benchmark::ClobberMemory();
  }
  count_pixels(state, width, height);
}

// memcpy copies the bytes: the same picture by construction. Its arguments are the 8888 copy's,
// so the ratio table pairs the two.
void copy_memcpy(benchmark::State& state) {
  Picture src(width, height, quern::g::format_rgba8888, true);
  Picture dst(width, height, quern::g::format_rgba8888, false);
  for (auto _ : state) {
    std::memcpy(dst.image.pixels(), src.image.pixels(), static_cast<std::size_t>(src.image.pitch()) * height);
    benchmark::ClobberMemory();
  }
  count_pixels(state, width, height);
}

// fill: range(0) destination. pixman fills a raw pixel value: the one our fill stores for the
// colour, read back from our own picture.
constexpr std::uint32_t fill_colour = 0x80402010;

std::uint32_t stored_fill_value(int code) {
  Picture probe(2, 1, code, false);
  probe.image.fill(fill_colour, nullptr);
  std::uint32_t v = 0;
  std::memcpy(&v, probe.image.pixels(), quern::g::bytes_per_pixel(code));
  return v;
}

void peer_fill(Picture& dst, int code, std::uint32_t value) {
  const int bpp = 8 * quern::g::bytes_per_pixel(code);
  pixman_fill(reinterpret_cast<std::uint32_t*>(dst.image.pixels()), dst.image.pitch() / 4, bpp, 0, 0, width, height,
              value);
}

bool fill_agrees(benchmark::State& state) {
  const int code = code_of(state, 0);
  return same_picture(state, key_of("fill", state, 1), 0, [&] {
    Picture ours(width, height, code, false), peer(width, height, code, false);
    ours.image.fill(fill_colour, nullptr);
    peer_fill(peer, code, stored_fill_value(code));
    return compare(ours.image, peer.image, code, true).largest;
  });
}

void fill_ours(benchmark::State& state) {
  if (!fill_agrees(state)) return;
  Picture dst(width, height, code_of(state, 0), false);
  for (auto _ : state) {
    dst.image.fill(fill_colour, nullptr);
    benchmark::ClobberMemory();
  }
  count_pixels(state, width, height);
}

void fill_pixman(benchmark::State& state) {
  if (!fill_agrees(state)) return;
  const int code = code_of(state, 0);
  Picture dst(width, height, code, false);
  const std::uint32_t value = stored_fill_value(code);
  for (auto _ : state) {
    peer_fill(dst, code, value);
    benchmark::ClobberMemory();
  }
  count_pixels(state, width, height);
}

// draw: an A8R8G8B8 source with straight alpha over range(0), opaque, range(1) pixels wide and
// three quarters as high: 800 as the frame, 200 as a sprite sheet (both images then fit the
// core's own cache, so the arithmetic shows rather than the memory). pixman's OVER reads
// premultiplied pixels, so it gets the source premultiplied. The work per pixel depends on the
// source's alpha alone, so rounds after the first cost the same although they draw over their
// own result.
constexpr std::uint32_t draw_background = 0xFF336699;

void premultiply(Picture& p) {
  for (int y = 0; y < p.image.height(); ++y)
    for (int x = 0; x < p.image.width(); ++x) {
      std::uint8_t* at = p.image.pixels() + y * p.image.pitch() + 4 * x;
      const int a = at[3];
      for (int k = 0; k < 3; ++k) at[k] = static_cast<std::uint8_t>(premultiplied(at[k], a));
    }
}

struct DrawCase {
  explicit DrawCase(const benchmark::State& state, bool premultiplied_source)
      : w(static_cast<int>(state.range(1))),
        h(w * 3 / 4),
        src(w, h, quern::g::format_rgba8888, true),
        dst(w, h, code_of(state, 0), false) {
    if (premultiplied_source) premultiply(src);
    dst.image.fill(draw_background, nullptr);
  }
  void ours() {
    std::unique_ptr<quern::g::OpDrawStd> op(dst.image.context()->new_draw());
    const Rect whole = src.image.rect();
    dst.image.blit(&whole, &src.image, &whole, *op);
  }
  void peer() { pixman_image_composite32(PIXMAN_OP_OVER, src.peer, nullptr, dst.peer, 0, 0, 0, 0, 0, 0, w, h); }

  int w, h;
  Picture src, dst;
};

bool draw_agrees(benchmark::State& state) {
  const int code = code_of(state, 0);
  return same_picture(state, key_of("draw", state, 2), 3, [&] {
    DrawCase ours(state, false), peer(state, true);
    ours.ours();
    peer.peer();
    return compare(ours.dst.image, peer.dst.image, code, code == quern::g::format_rgba8888).largest;
  });
}

void draw_ours(benchmark::State& state) {
  if (!draw_agrees(state)) return;
  DrawCase c(state, false);
  for (auto _ : state) {
    c.ours();
    benchmark::ClobberMemory();
  }
  count_pixels(state, c.w, c.h);
}

void draw_pixman(benchmark::State& state) {
  if (!draw_agrees(state)) return;
  DrawCase c(state, true);
  for (auto _ : state) {
    c.peer();
    benchmark::ClobberMemory();
  }
  count_pixels(state, c.w, c.h);
}

// A mip level: both sides halved, range(0) the mode (0 nearest, 1 filtered). Our scaling
// re-creates the destination on every call, as the textures do. Our nearest sampling takes
// source pixel 2k + 1 for destination pixel k; pixman's maps the destination's centre k + 1/2 to
// 2k + 1, on the border of two pixels, and takes the left one, so its map is moved by half a
// pixel to land inside 2k + 1. The filtered halving is a mean of each 2x2 block's channels on
// both sides (pixman's bilinear filter halfway between four pixel centres).
pixman_transform_t halving(int mode) {
  const pixman_fixed_t two = pixman_double_to_fixed(2.0), shift = mode == 0 ? pixman_double_to_fixed(0.5) : 0;
  pixman_transform_t t = {{{two, 0, shift}, {0, two, shift}, {0, 0, pixman_fixed_1}}};
  return t;
}

void scale_peer_once(Picture& src, Picture& dst, int mode) {
  const pixman_transform_t t = halving(mode);
  pixman_image_set_transform(src.peer, &t);
  pixman_image_set_filter(src.peer, mode == 0 ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR, nullptr, 0);
  pixman_image_composite32(PIXMAN_OP_SRC, src.peer, nullptr, dst.peer, 0, 0, 0, 0, 0, 0, width / 2, height / 2);
}

bool scale_agrees(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  return same_picture(state, key_of("scale", state, 1), mode == 0 ? 0 : 1, [&] {
    Picture src(width, height, quern::g::format_rgba8888, true);
    Picture peer_src(width, height, quern::g::format_rgba8888, true);
    Picture peer(width / 2, height / 2, quern::g::format_rgba8888, false);
    ImageRow ours;
    ours.scale_from(src.image, width / 2, height / 2, mode);
    scale_peer_once(peer_src, peer, mode);
    return compare(ours, peer.image, quern::g::format_rgba8888, true).largest;
  });
}

void scale_ours(benchmark::State& state) {
  if (!scale_agrees(state)) return;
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
  if (!scale_agrees(state)) return;
  const int mode = static_cast<int>(state.range(0));
  Picture src(width, height, quern::g::format_rgba8888, true);
  Picture dst(width / 2, height / 2, quern::g::format_rgba8888, false);
  for (auto _ : state) {
    scale_peer_once(src, dst, mode);
    benchmark::ClobberMemory();
  }
  count_pixels(state, width / 2, height / 2);
}

// Each case registered beside its peers, ours first, so that the two run next to each other;
// with repetitions, the run interleaves them at random (see run_with_ratio_table).
void register_cases() {
  using namespace quern::g;
  using Fn = void (*)(benchmark::State&);
  auto pair = [](const char* ours, Fn ours_fn, const char* peer, Fn peer_fn, std::vector<std::int64_t> args) {
    benchmark::RegisterBenchmark(ours, ours_fn)->Args(args);
    benchmark::RegisterBenchmark(peer, peer_fn)->Args(args);
  };
  const int pairs[][2] = {{format_rgba8888, format_rgba8888}, {format_rgbx8888, format_rgba8888},
                          {format_rgba8888, format_rgbx8888}, {format_rgb565, format_rgb565},
                          {format_rgb565, format_rgba8888},   {format_rgba8888, format_rgb565}};
  for (const auto& p : pairs) {
    pair("copy_ours", copy_ours, "copy_pixman", copy_pixman, {p[0], p[1]});
    if (p[0] == format_rgba8888 && p[1] == format_rgba8888)
      benchmark::RegisterBenchmark("copy_memcpy", copy_memcpy)->Args({p[0], p[1]});
  }
  for (int code : {format_rgba8888, format_rgb565}) pair("fill_ours", fill_ours, "fill_pixman", fill_pixman, {code});
  for (int w : {width, 200})
    for (int code : {format_rgba8888, format_rgbx8888, format_rgb565})
      pair("draw_ours", draw_ours, "draw_pixman", draw_pixman, {code, w});
  for (int mode : {0, 1}) pair("scale_ours", scale_ours, "scale_pixman", scale_pixman, {mode});
}

}  // namespace

int main(int argc, char** argv) {
  register_cases();
  return bench::run_with_ratio_table(argc, argv);
}
