#include "q/g/resample.h"

#include <cstring>
#include <stdexcept>
#include <type_traits>

#include "q/g/pixel_format.h"

namespace quern::g {

namespace {

constexpr std::int64_t one = 65536;
constexpr int max_extent = 32767;

void check_extents(int dst_width, int dst_height, int src_width, int src_height) {
  auto fits = [](int v) { return v >= 1 && v <= max_extent; };
  if (!fits(dst_width) || !fits(dst_height) || !fits(src_width) || !fits(src_height))
    throw std::invalid_argument("resample extents must lie in 1..32767");
}

// One axis of a filtered kernel: source extent s mapped onto destination extent d.
struct Axis {
  Axis(int source, int dest, bool wrap) : s(source), d(dest), wrapped(wrap), e(source) {
    ratio = static_cast<std::int32_t>((static_cast<std::int64_t>(source) * one) / dest);
  }

  bool divides() const { return (ratio & 0xFFFF) == 0; }
  // A clamped axis that is enlarged or kept on the general path spreads its samples over one
  // pixel less, so that every sample's neighbour lies inside the image.
  void use_general_path() {
    if (!wrapped && ratio <= one) e = s - 1;
  }
  // Start of destination index k in 16.16.
  std::int64_t boundary(int k) const {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(k) * static_cast<std::uint64_t>(e) *
                                     static_cast<std::uint64_t>(one) / static_cast<std::uint64_t>(d));
  }
  // The neighbour after c. A clamped axis of extent 1 has none inside the image; the pixel itself
  // stands in (its weight is zero unless a keyed collector moves the weight onto it).
  int next(int c) const {
    if (c + 1 < s) return c + 1;
    return wrapped ? 0 : c;
  }

  int s;
  int d;
  bool wrapped;
  std::int32_t ratio;
  std::int64_t e;
};

template <class F>
struct SourcePixels {
  F at(int c, int r) const { return load_pixel<F>(bits + static_cast<std::ptrdiff_t>(r) * pitch + c * sizeof(F)); }

  const std::uint8_t* bits;
  int pitch;
};

template <class Collector, bool WrapU, bool WrapV>
void resample_filtered(std::uint8_t* dst, int dst_pitch, int dst_width, int dst_height, const std::uint8_t* src,
                       int src_pitch, int src_width, int src_height, std::uint32_t key) {
  using F = typename Collector::Pixel;
  check_extents(dst_width, dst_height, src_width, src_height);
  Collector collector(F::from_packed(key));
  const SourcePixels<F> source{src, src_pitch};
  Axis ax(src_width, dst_width, WrapU);
  Axis ay(src_height, dst_height, WrapV);
  auto out = [&](int k, int l) {
    return dst + static_cast<std::ptrdiff_t>(l) * dst_pitch + static_cast<std::ptrdiff_t>(k) * sizeof(F);
  };

  // A whole reduction factor on both axes: a plain box filter.
  if (ax.divides() && ay.divides() && src_width >= 2 && src_height >= 2) {
    for (int l = 0; l < dst_height; ++l) {
      const int r0 = static_cast<int>(ay.boundary(l) >> 16), r1 = static_cast<int>(ay.boundary(l + 1) >> 16);
      for (int k = 0; k < dst_width; ++k) {
        const int c0 = static_cast<int>(ax.boundary(k) >> 16), c1 = static_cast<int>(ax.boundary(k + 1) >> 16);
        for (int r = r0; r < r1; ++r)
          for (int c = c0; c < c1; ++c) collector.add_pixel(source.at(c, r));
        store_pixel(out(k, l), collector.take_average());
      }
    }
    return;
  }

  // The fractional start of each interval plus every whole position strictly inside it.
  ax.use_general_path();
  ay.use_general_path();
  for (int l = 0; l < dst_height; ++l) {
    const std::int64_t y0 = ay.boundary(l), y1 = ay.boundary(l + 1);
    const int ry = static_cast<int>(y0 >> 16), ny = ay.next(ry);
    const std::int64_t fy = y0 & 0xFFFF;
    const int last_row = static_cast<int>((y1 - 1) >> 16);
    for (int k = 0; k < dst_width; ++k) {
      const std::int64_t x0 = ax.boundary(k), x1 = ax.boundary(k + 1);
      const int cx = static_cast<int>(x0 >> 16), nx = ax.next(cx);
      const std::int64_t fx = x0 & 0xFFFF;
      const int last_column = static_cast<int>((x1 - 1) >> 16);
      collector.add_bilerp(source.at(cx, ry), source.at(nx, ry), source.at(cx, ny), source.at(nx, ny), fx, fy);
      for (int c = cx + 1; c <= last_column; ++c) collector.add_lerp(source.at(c, ry), source.at(c, ny), fy);
      for (int r = ry + 1; r <= last_row; ++r) {
        collector.add_lerp(source.at(cx, r), source.at(nx, r), fx);
        for (int c = cx + 1; c <= last_column; ++c) collector.add_pixel(source.at(c, r));
      }
      store_pixel(out(k, l), collector.take_average());
    }
  }
}

template <class F, bool Keyed>
using CollectorFor =
    std::conditional_t<(F::alpha_bits > 0), std::conditional_t<Keyed, RGBACollectorVoid<F>, RGBACollector<F>>,
                       std::conditional_t<Keyed, RGBCollectorVoid<F>, RGBCollector<F>>>;

using Kernel = void (*)(std::uint8_t*, int, int, int, const std::uint8_t*, int, int, int, std::uint32_t);

Kernel nearest_kernel(int code) {
  switch (bytes_per_pixel(code)) {
    case 1: return &resample_nearest<1>;
    case 2: return &resample_nearest<2>;
    case 3: return &resample_nearest<3>;
    case 4: return &resample_nearest<4>;
    default: return nullptr;
  }
}

template <bool Keyed>
void resample_dispatch(int width, int height, int mode, Image::Lock& dst, Image::Lock& src, std::uint32_t key,
                       int code, const Image& source) {
  if (mode < nearest || mode > wrap_uv) return;
  if (!dst.bits || !src.bits) return;
  Kernel kernel = nullptr;
  if (code == format_8bit || (mode == nearest && is_colour_format(code))) {
    kernel = nearest_kernel(code);
  } else if (is_colour_format(code)) {
    if (mode == wrap_uv && code == format_rgba8888) key |= 0xFF000000u;
    dispatch_colour_format(code, [&](auto pixel) {
      using C = CollectorFor<decltype(pixel), Keyed>;
      switch (mode) {
        case clamp: kernel = &resample_clamp<C>; break;
        case wrap_u: kernel = &resample_wrap_u<C>; break;
        case wrap_v: kernel = &resample_wrap_v<C>; break;
        default: kernel = &resample_wrap_uv<C>; break;
      }
    });
  }
  if (kernel) kernel(dst.bits, dst.pitch, width, height, src.bits, src.pitch, source.width(), source.height(), key);
}

}  // namespace

template <int Size>
void resample_nearest(std::uint8_t* dst, int dst_pitch, int dst_width, int dst_height, const std::uint8_t* src,
                      int src_pitch, int src_width, int src_height, std::uint32_t) {
  check_extents(dst_width, dst_height, src_width, src_height);
  const std::int32_t step_x = src_width * 65536 / dst_width;
  const std::int32_t step_y = src_height * 65536 / dst_height;
  for (int l = 0; l < dst_height; ++l) {
    const int row = (step_y / 2 + l * step_y) >> 16;
    const std::uint8_t* from = src + static_cast<std::ptrdiff_t>(row) * src_pitch;
    std::uint8_t* to = dst + static_cast<std::ptrdiff_t>(l) * dst_pitch;
    for (int k = 0; k < dst_width; ++k) {
      const int column = (step_x / 2 + k * step_x) >> 16;
      std::memcpy(to + k * Size, from + column * Size, Size);
    }
  }
}

template <class Collector>
void resample_clamp(std::uint8_t* dst, int dst_pitch, int dst_width, int dst_height, const std::uint8_t* src,
                    int src_pitch, int src_width, int src_height, std::uint32_t key) {
  resample_filtered<Collector, false, false>(dst, dst_pitch, dst_width, dst_height, src, src_pitch, src_width,
                                             src_height, key);
}

template <class Collector>
void resample_wrap_u(std::uint8_t* dst, int dst_pitch, int dst_width, int dst_height, const std::uint8_t* src,
                     int src_pitch, int src_width, int src_height, std::uint32_t key) {
  resample_filtered<Collector, true, false>(dst, dst_pitch, dst_width, dst_height, src, src_pitch, src_width,
                                            src_height, key);
}

template <class Collector>
void resample_wrap_v(std::uint8_t* dst, int dst_pitch, int dst_width, int dst_height, const std::uint8_t* src,
                     int src_pitch, int src_width, int src_height, std::uint32_t key) {
  resample_filtered<Collector, false, true>(dst, dst_pitch, dst_width, dst_height, src, src_pitch, src_width,
                                            src_height, key);
}

template <class Collector>
void resample_wrap_uv(std::uint8_t* dst, int dst_pitch, int dst_width, int dst_height, const std::uint8_t* src,
                      int src_pitch, int src_width, int src_height, std::uint32_t key) {
  resample_filtered<Collector, true, true>(dst, dst_pitch, dst_width, dst_height, src, src_pitch, src_width,
                                           src_height, key);
}

void resample_keyed(int width, int height, int mode, Image::Lock& dst, Image::Lock& src, std::uint32_t key, int code,
                    const Image& source) {
  resample_dispatch<true>(width, height, mode, dst, src, key, code, source);
}

void resample_plain(int width, int height, int mode, Image::Lock& dst, Image::Lock& src, std::uint32_t key, int code,
                    const Image& source) {
  resample_dispatch<false>(width, height, mode, dst, src, key, code, source);
}

// Every kernel exists for callers outside this file: 4 point samplers and 4 modes x 16 collectors.
#define QUERN_G_KERNEL_ARGS std::uint8_t*, int, int, int, const std::uint8_t*, int, int, int, std::uint32_t
template void resample_nearest<1>(QUERN_G_KERNEL_ARGS);
template void resample_nearest<2>(QUERN_G_KERNEL_ARGS);
template void resample_nearest<3>(QUERN_G_KERNEL_ARGS);
template void resample_nearest<4>(QUERN_G_KERNEL_ARGS);
#define QUERN_G_FILTERED_KERNELS(C)                \
  template void resample_clamp<C>(QUERN_G_KERNEL_ARGS);   \
  template void resample_wrap_u<C>(QUERN_G_KERNEL_ARGS);  \
  template void resample_wrap_v<C>(QUERN_G_KERNEL_ARGS);  \
  template void resample_wrap_uv<C>(QUERN_G_KERNEL_ARGS);
#define QUERN_G_RGB_KERNELS(F) QUERN_G_FILTERED_KERNELS(RGBCollector<F>) QUERN_G_FILTERED_KERNELS(RGBCollectorVoid<F>)
#define QUERN_G_RGBA_KERNELS(F) \
  QUERN_G_FILTERED_KERNELS(RGBACollector<F>) QUERN_G_FILTERED_KERNELS(RGBACollectorVoid<F>)
QUERN_G_RGB_KERNELS(Rgb888)
QUERN_G_RGB_KERNELS(Rgbx8888)
QUERN_G_RGB_KERNELS(Rgb565)
QUERN_G_RGB_KERNELS(Rgbx5551)
QUERN_G_RGB_KERNELS(Rgbx4444)
QUERN_G_RGBA_KERNELS(Rgba8888)
QUERN_G_RGBA_KERNELS(Rgba5551)
QUERN_G_RGBA_KERNELS(Rgba4444)
#undef QUERN_G_RGBA_KERNELS
#undef QUERN_G_RGB_KERNELS
#undef QUERN_G_FILTERED_KERNELS
#undef QUERN_G_KERNEL_ARGS

}  // namespace quern::g
