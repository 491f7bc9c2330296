/*
 * Scales an image into a destination buffer, either by picking one source pixel per destination
 * pixel or by averaging the source area that each one covers. resample_keyed and resample_plain
 * enter resample_dispatch, which turns format code and mode into one kernel pointer and calls it.
 * The filtered kernels share resample_filtered: two Axis objects place the destination cells on
 * the source in 16.16 fixed point, and a collector gathers the samples of one pixel at a time.
 */
#include "q/g/resample.h"

#include <cstring>
#include <stdexcept>
#include <type_traits>

#include "q/g/pixel_format.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quern::g {

namespace {

constexpr std::int64_t one = 65536;

// The upper limit keeps an extent in 16.16 inside a signed 32-bit integer: 32767 * 65536 is
// 2147418112, just under 2^31. The lower limit rules out a division by zero.
void check_extents(int dst_width, int dst_height, int src_width, int src_height) {
  if (!resample_extent_fits(dst_width) || !resample_extent_fits(dst_height) || !resample_extent_fits(src_width) ||
      !resample_extent_fits(src_height))
    throw std::invalid_argument("resample extents must lie in 1..32767");
}

// One axis of a filtered kernel: source extent s mapped onto destination extent d.
struct Axis {
  Axis(int source, int dest, bool wrap) : s(source), d(dest), wrapped(wrap), e(source) {
    // Source pixels per destination pixel, rounded down: 5 onto 2 gives 163840, which is 2.5.
    ratio = static_cast<std::int32_t>((static_cast<std::int64_t>(source) * one) / dest);
  }

  // Rounding down cannot fake a whole factor: with d at most 32767, a remainder of 1 already
  // leaves 2 or more in the low 16 bits. Equal extents count as factor 1.
  bool divides() const { return (ratio & 0xFFFF) == 0; }
  // A clamped axis that is enlarged or kept on the general path spreads its samples over one
  // pixel less, so that every sample's neighbour lies inside the image.
  void use_general_path() {
    // With s = 4 and d = 8, e becomes 3 and the last cell starts at 7 * 3 / 8 = 2.625, between
    // positions 2 and 3; with e = 4 it would start at 3.5 and need position 4. A reduced axis
    // starts its last cell before s - 1 anyway.
    if (!wrapped && ratio <= one) e = s - 1;
  }
  // Start of destination index k in 16.16.
  std::int64_t boundary(int k) const {
    // Multiplying before dividing keeps rounding errors from adding up over k. For 5 onto 2 the
    // boundaries are 0, 2.5 and 5.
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
  // The extent that boundary() divides among the cells: s, or s - 1 after use_general_path().
  std::int64_t e;
};

// pitch counts bytes, not pixels. at() checks nothing, so callers keep c and r inside the image.
template <class F>
struct SourcePixels {
  F at(int c, int r) const { return load_pixel<F>(bits + static_cast<std::ptrdiff_t>(r) * pitch + c * sizeof(F)); }

  const std::uint8_t* bits;
  int pitch;
};

// Two rows of 4-byte pixels halved both ways into n pixels: each byte the sum of its 2 x 2 block
// shifted down by 2, as the collector's mean rounds it; the fourth byte cleared when it carries
// no channel.
void halve_rows_8888(std::uint8_t* out, const std::uint8_t* row0, const std::uint8_t* row1, int n, bool keep_fourth) {
  int k = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i channels = _mm_set1_epi32(keep_fourth ? -1 : 0x00FFFFFF);
  for (; k + 4 <= n; k += 4) {
    auto column_sums = [&](int at, __m128i& lo, __m128i& hi) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row0 + at));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row1 + at));
      // Bytes are widened to 16 bits before adding, since a block can sum to 4 * 255 = 1020.
      lo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
      hi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
    };
    __m128i p01, p23, p45, p67;
    column_sums(8 * k, p01, p23);
    column_sums(8 * k + 16, p45, p67);
    // Each p holds two column sums. The unpacks set the even columns against the odd ones, so the
    // addition yields the block sums of two output pixels.
    const __m128i q01 = _mm_add_epi16(_mm_unpacklo_epi64(p01, p23), _mm_unpackhi_epi64(p01, p23));
    const __m128i q23 = _mm_add_epi16(_mm_unpacklo_epi64(p45, p67), _mm_unpackhi_epi64(p45, p67));
    // 1020 >> 2 is 255, so the saturating pack never clips.
    const __m128i means = _mm_packus_epi16(_mm_srli_epi16(q01, 2), _mm_srli_epi16(q23, 2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * k), _mm_and_si128(means, channels));
  }
#endif
  // Goes on from the k the vector loop reached: with n = 6 it does pixels 4 and 5. Without SSE2 it
  // does the whole row.
  for (; k < n; ++k) {
    for (int byte = 0; byte < 4; ++byte) {
      const int at = 8 * k + byte;
      const int sum = row0[at] + row0[at + 4] + row1[at] + row1[at + 4];
      out[4 * k + byte] = byte == 3 && !keep_fourth ? 0 : static_cast<std::uint8_t>(sum >> 2);
    }
  }
}

// The unkeyed box filter: every block holds block_w x block_h pixels, so each field of the mean
// is the field's sum over the block divided by that count and rounded down, exactly what the
// plain collectors give. Fields the format does not carry are 0.
template <class F>
void box_means(std::uint8_t* dst, int dst_pitch, int dst_width, int dst_height, const std::uint8_t* src,
               int src_pitch, int block_w, int block_h) {
  if constexpr (sizeof(F) == 4) {
    // A count of 4 means a shift by 2 in the loops below as well, so both ways round alike.
    if (block_w == 2 && block_h == 2) {
      for (int l = 0; l < dst_height; ++l) {
        const std::uint8_t* row0 = src + static_cast<std::ptrdiff_t>(2 * l) * src_pitch;
        halve_rows_8888(dst + static_cast<std::ptrdiff_t>(l) * dst_pitch, row0, row0 + src_pitch, dst_width,
                        F::alpha_bits > 0);
      }
      return;
    }
  }
  const std::uint64_t count = static_cast<std::uint64_t>(block_w) * static_cast<std::uint64_t>(block_h);
  const bool power_of_two = (count & (count - 1)) == 0;
  // Used only when count is a power of two: 4 x 2 gives 8 and a shift of 3, while 3 x 2 gives 6
  // and mean() divides. __builtin_ctzll is undefined for 0, but count is at least 1.
  const int shift = __builtin_ctzll(count);
  auto mean = [&](std::uint64_t sum) {
    return static_cast<unsigned>(power_of_two ? sum >> shift : sum / count);
  };
  const SourcePixels<F> source{src, src_pitch};
  for (int l = 0; l < dst_height; ++l) {
    std::uint8_t* out = dst + static_cast<std::ptrdiff_t>(l) * dst_pitch;
    for (int k = 0; k < dst_width; ++k, out += sizeof(F)) {
      std::uint64_t sum[4] = {0, 0, 0, 0};
      // The factors divide both extents, so the blocks tile the source exactly and the last one
      // ends at its edge.
      for (int r = l * block_h; r < (l + 1) * block_h; ++r) {
        for (int c = k * block_w; c < (k + 1) * block_w; ++c) {
          const F p = source.at(c, r);
          sum[0] += p.red();
          sum[1] += p.green();
          sum[2] += p.blue();
          if constexpr (F::alpha_bits > 0) sum[3] += p.alpha();
        }
      }
      F m{};
      m.set_red(mean(sum[0]));
      m.set_green(mean(sum[1]));
      m.set_blue(mean(sum[2]));
      if constexpr (F::alpha_bits > 0) m.set_alpha(mean(sum[3]));
      store_pixel(out, m);
    }
  }
}

template <class Collector, bool WrapU, bool WrapV>
void resample_filtered(std::uint8_t* dst, int dst_pitch, int dst_width, int dst_height, const std::uint8_t* src,
                       int src_pitch, int src_width, int src_height, std::uint32_t key) {
  using F = typename Collector::Pixel;
  check_extents(dst_width, dst_height, src_width, src_height);
  // One collector serves the whole image and nothing here resets it, so take_average() has to
  // leave it empty for the next pixel.
  Collector collector(F::from_packed(key));
  const SourcePixels<F> source{src, src_pitch};
  Axis ax(src_width, dst_width, WrapU);
  Axis ay(src_height, dst_height, WrapV);
  auto out = [&](int k, int l) {
    return dst + static_cast<std::ptrdiff_t>(l) * dst_pitch + static_cast<std::ptrdiff_t>(k) * sizeof(F);
  };

  // A whole reduction factor on both axes: a plain box filter.
  if (ax.divides() && ay.divides() && src_width >= 2 && src_height >= 2) {
    // box_means() divides by a fixed count, which suits only collectors that count every pixel of
    // a block.
    if constexpr (!Collector::leaves_key_out) {
      box_means<F>(dst, dst_pitch, dst_width, dst_height, src, src_pitch, ax.ratio >> 16, ay.ratio >> 16);
      return;
    }
    for (int l = 0; l < dst_height; ++l) {
      // e is still s here, so the boundaries are whole: 6 onto 2 gives 0, 3 and 6. After
      // use_general_path() a clamped axis of equal extents would end one pixel short.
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
  // An axis with a whole factor still comes here when the other has none or a source extent is 1.
  // A clamped axis of extent 1 gets e = 0: its boundaries are all 0 and its loop over whole
  // positions never runs.
  ay.use_general_path();
  for (int l = 0; l < dst_height; ++l) {
    const std::int64_t y0 = ay.boundary(l), y1 = ay.boundary(l + 1);
    const int ry = static_cast<int>(y0 >> 16), ny = ay.next(ry);
    const std::int64_t fy = y0 & 0xFFFF;
    // Subtracting 1 makes the end exclusive. For 5 onto 2 the second cell runs from 2.5 to 5.0,
    // and (327680 - 1) >> 16 is 4, so row 5 outside the image is not read.
    const int last_row = static_cast<int>((y1 - 1) >> 16);
    for (int k = 0; k < dst_width; ++k) {
      const std::int64_t x0 = ax.boundary(k), x1 = ax.boundary(k + 1);
      const int cx = static_cast<int>(x0 >> 16), nx = ax.next(cx);
      const std::int64_t fx = x0 & 0xFFFF;
      const int last_column = static_cast<int>((x1 - 1) >> 16);
      // For 5 x 5 onto 2 x 2 each pixel gathers nine samples: this corner, two along the top edge
      // blended by fy, two down the left edge blended by fx, and four whole pixels.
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

// Point sampling copies bytes without reading channels, so the pixel size alone picks the kernel.
// On null resample_dispatch writes nothing.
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
  // The range test depends on nearest being the lowest mode value and wrap_uv the highest.
  if (mode < nearest || mode > wrap_uv) return;
  if (!dst.bits || !src.bits) return;
  Kernel kernel = nullptr;
  if (code == format_8bit || (mode == nearest && is_colour_format(code))) {
    kernel = nearest_kernel(code);
  } else if (is_colour_format(code)) {
    // Sets the key's top eight bits for this one pair of mode and format. key is a local copy, so
    // the caller's value does not change.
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
  // The destination size comes from the caller, not from the lock, so dst has to hold width x
  // height pixels.
  if (kernel) kernel(dst.bits, dst.pitch, width, height, src.bits, src.pitch, source.width(), source.height(), key);
}

}  // namespace

// Reads the source at the centre of each destination cell. Doubling 2 columns to 4 gives a step of
// 32768 and the positions 16384, 49152, 81920 and 114688, so columns 0, 0, 1 and 1. The unnamed
// key only keeps the signature equal to Kernel.
template <int Size>
void resample_nearest(std::uint8_t* dst, int dst_pitch, int dst_width, int dst_height, const std::uint8_t* src,
                      int src_pitch, int src_width, int src_height, std::uint32_t) {
  check_extents(dst_width, dst_height, src_width, src_height);
  // The product is formed in int, so it depends on the limits check_extents() has just enforced.
  const std::int32_t step_x = src_width * 65536 / dst_width;
  const std::int32_t step_y = src_height * 65536 / dst_height;
  for (int l = 0; l < dst_height; ++l) {
    const int row = (step_y / 2 + l * step_y) >> 16;
    const std::uint8_t* from = src + static_cast<std::ptrdiff_t>(row) * src_pitch;
    std::uint8_t* to = dst + static_cast<std::ptrdiff_t>(l) * dst_pitch;
    int k = 0;
#if defined(__SSE2__)
    // Halving, as every mip level does, takes the odd columns: four pixels from eight at a time.
    if constexpr (Size == 4) {
      if (step_x == 2 * 65536) {
        for (; k + 4 <= dst_width; k += 4) {
          const __m128 a = _mm_loadu_ps(reinterpret_cast<const float*>(from + 8 * k));
          const __m128 b = _mm_loadu_ps(reinterpret_cast<const float*>(from + 8 * k + 16));
          // The float shuffle only moves 32-bit lanes, 1 and 3 of a and then of b. No arithmetic
          // touches them, so the pixel bits stay unchanged.
          _mm_storeu_ps(reinterpret_cast<float*>(to + 4 * k), _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
        }
      }
    }
#endif
    // Column k is (step_x / 2 + k step_x) >> 16; the sum never passes the source's 16.16 width.
    for (std::int32_t at = step_x / 2 + k * step_x; k < dst_width; ++k, at += step_x)
      std::memcpy(to + k * Size, from + (at >> 16) * Size, Size);
  }
}

template <class Collector>
void resample_clamp(std::uint8_t* dst, int dst_pitch, int dst_width, int dst_height, const std::uint8_t* src,
                    int src_pitch, int src_width, int src_height, std::uint32_t key) {
  resample_filtered<Collector, false, false>(dst, dst_pitch, dst_width, dst_height, src, src_pitch, src_width,
                                             src_height, key);
}

// Columns wrap and rows clamp: the right edge can blend into column 0, while the bottom edge stays
// inside the image.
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
// The templates are defined in this source file, so a caller elsewhere can link only to the
// instances listed here. A new pixel size or format needs its own line.
template void resample_nearest<1>(QUERN_G_KERNEL_ARGS);
template void resample_nearest<2>(QUERN_G_KERNEL_ARGS);
template void resample_nearest<3>(QUERN_G_KERNEL_ARGS);
template void resample_nearest<4>(QUERN_G_KERNEL_ARGS);
#define QUERN_G_FILTERED_KERNELS(C)                \
  template void resample_clamp<C>(QUERN_G_KERNEL_ARGS);   \
  template void resample_wrap_u<C>(QUERN_G_KERNEL_ARGS);  \
  template void resample_wrap_v<C>(QUERN_G_KERNEL_ARGS);  \
  template void resample_wrap_uv<C>(QUERN_G_KERNEL_ARGS);
// The split mirrors CollectorFor: formats without alpha get the RGB pair, those with alpha the
// RGBA pair.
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
