/*
 * Most tests go through the resample helper, which builds two images of one format, runs the plain
 * or keyed dispatcher between them and returns the destination's pixels. Expected values come from
 * arithmetic on unpacked channels, from a second route through the resampler that has to agree, or
 * from sample weights worked out by hand. The end of the file calls single kernels and the
 * collectors directly, to reach argument checks and weights that whole images do not show.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <vector>

#include "image_helpers.h"
#include "q/g/collectors.h"
#include "q/g/image_row.h"
#include "q/g/resample.h"

using namespace quern::g;
using imaging_test::all_packed;
using imaging_test::make_image;

namespace {

using Packed = std::vector<std::uint32_t>;

// Resamples a source of the given pixels through the dispatchers, keyed when a key is given, into
// a destination that starts as dst_fill.
Packed resample(int code, int sw, int sh, const Packed& pixels, int dw, int dh, int mode,
                std::optional<std::uint32_t> key = std::nullopt, std::uint32_t dst_fill = 0) {
  ImageRow src, dst;
  make_image(src, PelFmt(code), sw, sh, pixels);
  make_image(dst, PelFmt(code), dw, dh, Packed(dw * dh, dst_fill));
  {
    // The inner block ends both locks before the destination is read back.
    Image::Lock dst_lock(dst, nullptr, Image::write_discard);
    Image::Lock src_lock(src, nullptr, Image::read_only);
    // Tests whether a key was given, not its value, because 0 is a usable key.
    if (key)
      resample_keyed(dw, dh, mode, dst_lock, src_lock, *key, code, src);
    else
      resample_plain(dw, dh, mode, dst_lock, src_lock, 0, code, src);
  }
  return all_packed(dst);
}

template <class F>
std::array<unsigned, 4> fields(std::uint32_t packed) {
  const F p = F::from_packed(packed);
  // Formats without alpha report 0, so one four-element comparison serves all formats. The if
  // constexpr keeps alpha() from being compiled for them.
  unsigned a = 0;
  if constexpr (F::alpha_bits > 0) a = p.alpha();
  return {p.red(), p.green(), p.blue(), a};
}

template <class F>
std::uint32_t from_fields(unsigned r, unsigned g, unsigned b, unsigned a = 0) {
  // Value-initialised, so x bits are 0 in the packed result.
  F p{};
  p.set_red(r);
  p.set_green(g);
  p.set_blue(b);
  if constexpr (F::alpha_bits > 0) p.set_alpha(a);
  return p.packed();
}

// A spread of field values over the whole width of each field.
template <class F>
std::uint32_t sample_pixel(int i) {
  // Cuts a running number to the field's width: for i = 1 and a 5-bit red, 37 + 11 = 48 becomes
  // 16.
  auto field = [](unsigned v, int bits) { return v & ((1u << bits) - 1u); };
  return from_fields<F>(field(i * 37 + 11, F::red_bits), field(i * 53 + 5, F::green_bits),
                        field(i * 29 + 17, F::blue_bits), F::alpha_bits ? field(i * 41 + 3, F::alpha_bits) : 0);
}

// Leaves out nearest, which copies single pixels and averages nothing.
constexpr int filtered_modes[] = {clamp, wrap_u, wrap_v, wrap_uv};

}  // namespace

TEST(Resample, HalvingGivesTheRoundedDownMeanOfEachBlock) {
  // Relies on the colour formats having consecutive codes from format_rgb888 to format_rgba4444.
  for (int code = format_rgb888; code <= format_rgba4444; ++code) {
    dispatch_colour_format(code, [&](auto pixel) {
      using F = decltype(pixel);
      Packed src;
      for (int i = 0; i < 16; ++i) src.push_back(sample_pixel<F>(i));
      for (int mode : filtered_modes) {
        const Packed out = resample(code, 4, 4, src, 2, 2, mode);
        for (int by = 0; by < 2; ++by)
          for (int bx = 0; bx < 2; ++bx) {
            std::array<unsigned, 4> sum{};
            for (int y = 0; y < 2; ++y)
              for (int x = 0; x < 2; ++x) {
                // Block (bx, by) starts at column 2 * bx, row 2 * by of the source, which is 4
                // pixels wide.
                const auto f = fields<F>(src[(2 * by + y) * 4 + 2 * bx + x]);
                for (int c = 0; c < 4; ++c) sum[c] += f[c];
              }
            // Divides each channel's full sum once, rounding down; rounding the pixels before
            // adding them would lose more.
            for (unsigned& s : sum) s /= 4;
            EXPECT_EQ(fields<F>(out[by * 2 + bx]), sum) << "code " << code << " mode " << mode;
          }
      }
    });
  }
  const Packed red = {31u << 11, 0, 0, 0};
  // One red of 31 among four pixels gives 31 / 4 = 7.
  EXPECT_EQ(resample(format_rgb565, 2, 2, red, 1, 1, clamp), Packed{7u << 11});
  const Packed alpha_bits = {0xFFFF, 0xFFFF, 0xFFFF, 0x7FFF};
  // Three opaque pixels of four give 3 / 4 = 0, so one-bit alpha survives only when the whole
  // block is opaque.
  EXPECT_EQ(fields<Rgba5551>(resample(format_rgba5551, 2, 2, alpha_bits, 1, 1, wrap_uv)[0])[3], 0u);
}

TEST(Resample, WideBoxMeansEqualTheCollectorsMeans) {
  // Wide rows take the shortcuts of the plain box filter (2 x 2 blocks of 4-byte pixels run
  // several at a time); a keyed run whose key never occurs goes through the collectors.
  struct Case {
    int sw, sh, dw, dh;
  };
  // Whole-number ratios, in order: blocks of 2 x 2, 3 x 3, 4 x 2 and 2 x 1.
  const Case cases[] = {{22, 4, 11, 2}, {21, 9, 7, 3}, {16, 4, 4, 2}, {18, 2, 9, 2}};
  for (int code = format_rgb888; code <= format_rgba4444; ++code) {
    dispatch_colour_format(code, [&](auto pixel) {
      using F = decltype(pixel);
      for (const Case& c : cases) {
        Packed src;
        // The unsigned product wraps, and its top 12 bits give a scattered index from 0 to 4095,
        // so neighbouring pixels differ irregularly.
        for (int i = 0; i < c.sw * c.sh; ++i)
          src.push_back(sample_pixel<F>(static_cast<int>((static_cast<std::uint32_t>(i) * 2654435761u) >> 20)));
        // Finds the smallest packed value not in the source. The largest case has 21 * 9 = 189
        // pixels, so the search ends at 189 or earlier.
        std::uint32_t absent = 0;
        while (std::find(src.begin(), src.end(), absent) != src.end()) ++absent;
        EXPECT_EQ(resample(code, c.sw, c.sh, src, c.dw, c.dh, clamp),
                  resample(code, c.sw, c.sh, src, c.dw, c.dh, clamp, absent))
            << "code " << code << " " << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh;
      }
    });
  }
  // Every byte of a 4-byte pixel in range: 255 x 4 does not overflow, x bytes come out 0.
  EXPECT_EQ(resample(format_rgba8888, 10, 2, Packed(20, 0xFFFFFFFF), 5, 1, clamp), Packed(5, 0xFFFFFFFF));
  EXPECT_EQ(resample(format_rgbx8888, 10, 2, Packed(20, 0xFFFFFFFF), 5, 1, clamp), Packed(5, 0x00FFFFFF));
  // Each byte is below 4, so dividing the pixels by 4 before adding them would give 0. The low
  // bits have to take part in the sum.
  EXPECT_EQ(resample(format_rgba8888, 10, 2, Packed(20, 0x03020103), 5, 1, clamp), Packed(5, 0x03020103));
}

TEST(Resample, KeyedBlocksLeaveKeyPixelsOut) {
  for (int code = format_rgb888; code <= format_rgba4444; ++code) {
    dispatch_colour_format(code, [&](auto pixel) {
      using F = decltype(pixel);
      // Opaque keys, so that the forced alpha of wrap_uv changes nothing.
      const std::uint32_t key = from_fields<F>(1, 2, 3, (1u << F::alpha_bits) - 1u);
      // Differs from the key in every colour channel, and has alpha 0 where the format has alpha.
      const std::uint32_t other = from_fields<F>(9, 8, 7, 0);
      for (int mode : filtered_modes) {
        // Puts the one ordinary pixel in each corner in turn. It must come back unchanged, which
        // means the sum is divided by the one pixel counted and not by four.
        for (int at = 0; at < 4; ++at) {
          Packed block(4, key);
          block[at] = other;
          EXPECT_EQ(resample(code, 2, 2, block, 1, 1, mode, key), Packed{other})
              << "code " << code << " mode " << mode << " at " << at;
        }
        // With no pixel left to average, the result is the key itself, so the area stays
        // transparent to a later keyed operation.
        EXPECT_EQ(resample(code, 2, 2, Packed(4, key), 1, 1, mode, key), Packed{key});
        // Enlarged, every sample still sees key pixels only.
        EXPECT_EQ(resample(code, 2, 2, Packed(4, key), 3, 3, mode, key), Packed(9, key));
      }
    });
  }
}

TEST(Resample, WorkedExamplesOfTheGeneralPath) {
  using F = Rgba8888;
  const std::uint32_t a = 0x10203040, b = 0x50607088, c = 0x90A0B0F1;
  // Weighted mean per channel, rounded down, with the weights given as parts of den.
  auto mix = [](std::uint32_t p, std::uint32_t q, unsigned wp, unsigned wq, unsigned den) {
    const auto fp = fields<F>(p), fq = fields<F>(q);
    std::array<unsigned, 4> m{};
    for (int i = 0; i < 4; ++i) m[i] = static_cast<unsigned>((1ull * wp * fp[i] + 1ull * wq * fq[i]) / den);
    return from_fields<F>(m[0], m[1], m[2], m[3]);
  };
  struct Case {
    const char* what;
    Packed src;
    int dw;
    int mode;
    Packed expected;
  };
  // Enlarging steps through the source in 65536ths. A wrapped axis of two steps by 2/4 and mixes
  // the last sample with the first pixel, while a clamped one steps by (2 - 1)/4 and stays between
  // a and b. Two to three under wrap_v steps by 65536 / 3 = 21845, rounded down, hence weights
  // 21845 and 43690. Point sampling 4 to 3 steps by 87381 from 43690: the samples 43690, 131071
  // and 218452 lie in columns 0, 1 and 3, the middle one just short of column 2.
  const Case cases[] = {
      {"a, b, c to two under wrap_uv", {a, b, c}, 2, wrap_uv, {mix(a, b, 1, 1, 2), mix(b, c, 1, 3, 4)}},
      {"a, b to three under wrap_v (E = 1)",
       {a, b},
       3,
       wrap_v,
       {a, mix(a, b, 43691, 21845, 65536), mix(a, b, 21846, 43690, 65536)}},
      {"two to four, wrapped columns", {a, b}, 4, wrap_u, {a, mix(a, b, 1, 1, 2), b, mix(b, a, 1, 1, 2)}},
      {"two to four, clamped columns",
       {a, b},
       4,
       clamp,
       {a, mix(a, b, 3, 1, 4), mix(a, b, 1, 1, 2), mix(a, b, 1, 3, 4)}},
      {"point sampling 4 to 3", {a, b, c, 0x11111111}, 3, nearest, {a, b, 0x11111111}},
  };
  for (const Case& k : cases)
    EXPECT_EQ(resample(format_rgba8888, static_cast<int>(k.src.size()), 1, k.src, k.dw, 1, k.mode), k.expected)
        << k.what;
}

// One column keeps the kernel off the fast path; a clamped axis kept at its extent then samples
// over one pixel less.
TEST(Resample, KeptExtentOnTheGeneralPath) {
  const std::uint32_t a = 0x10203040, b = 0x50607080, mean = 0x30405060;
  // The clamped rows step by (2 - 1)/2, so the second sample lies halfway between a and b. wrap_u
  // still clamps the rows and gives the same, while wrap_v steps by a whole row and returns b.
  EXPECT_EQ(resample(format_rgba8888, 1, 2, {a, b}, 1, 2, clamp), (Packed{a, mean}));
  EXPECT_EQ(resample(format_rgba8888, 1, 2, {a, b}, 1, 2, wrap_u), (Packed{a, mean}));
  EXPECT_EQ(resample(format_rgba8888, 1, 2, {a, b}, 1, 2, wrap_v), (Packed{a, b}));
  EXPECT_EQ(resample(format_rgba8888, 2, 2, {a, b, b, a}, 2, 2, clamp), (Packed{a, b, b, a}));  // fast path
}

TEST(Resample, PointSampledHalvesTakeTheOddColumnsAndRows) {
  // 22 x 4 to 11 x 2: whole groups of four destination pixels and a tail.
  for (int code : {format_rgba8888, format_rgbx8888, format_rgb888, format_rgb565}) {
    Packed src;
    // The shift keeps as many top bits as the pixel has, so the x bytes of rgbx8888 are filled
    // too. They must come through, because point sampling copies whole pixels where averaging
    // clears those bytes.
    for (std::uint32_t i = 0; i < 88; ++i) src.push_back((i * 0x9E3779B9u) >> (32 - 8 * bytes_per_pixel(code)));
    Packed expected;
    for (int l = 0; l < 2; ++l)
      for (int k = 0; k < 11; ++k) expected.push_back(src[(2 * l + 1) * 22 + 2 * k + 1]);
    EXPECT_EQ(resample(code, 22, 4, src, 11, 2, nearest), expected) << code;
  }
}

TEST(Resample, EightBitImagesArePointSampledUnderEveryMode) {
  for (int mode = nearest; mode <= wrap_uv; ++mode) {
    // The bytes are palette indices, whose average would name an unrelated entry. The key is 11,
    // yet pixel 11 is still copied, so the key has no effect here.
    EXPECT_EQ(resample(format_8bit, 4, 1, {10, 11, 12, 13}, 2, 1, mode, 11u), (Packed{11, 13})) << mode;
    EXPECT_EQ(resample(format_8bit, 2, 2, {1, 2, 3, 4}, 4, 4, mode),
              (Packed{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}))
        << mode;
  }
}

TEST(Resample, Rgba8888KeyAlphaUnderWrapUv) {
  const std::uint32_t key = 0x00112233;  // stored with alpha 0
  const std::uint32_t opaque_key = 0xFF112233, other = 0xFF445566;
  // Under wrap_uv the key is compared with its alpha forced to 0xFF, so the three opaque key
  // pixels drop out. Under the other filtered modes they count: red is (3 * 0x11 + 0x44) / 4 = 119
  // / 4 = 29, which is 0x1D.
  const Packed block = {opaque_key, opaque_key, opaque_key, other};
  EXPECT_EQ(resample(format_rgba8888, 2, 2, block, 1, 1, wrap_uv, key), Packed{other});
  // A block of nothing but key pixels yields the key with the forced alpha, not the key as passed.
  EXPECT_EQ(resample(format_rgba8888, 2, 2, Packed(4, opaque_key), 1, 1, wrap_uv, key), Packed{opaque_key});
  // Modes 1-3 compare with the key as stored: nothing is left out.
  for (int mode : {clamp, wrap_u, wrap_v})
    EXPECT_EQ(resample(format_rgba8888, 2, 2, block, 1, 1, mode, key), Packed{0xFF1D2E3F}) << mode;
  const Packed stored_keys = {key, key, key, other};
  EXPECT_EQ(resample(format_rgba8888, 2, 2, stored_keys, 1, 1, clamp, key), Packed{other});
}

TEST(Resample, SingleColumnSourcesStayInsideTheImage) {
  const std::uint32_t key = 0xF81F, p = 0x1234;
  // With one column there is no right-hand neighbour to blend with. A read beyond the column could
  // bring in a foreign value, and then the results would not be uniform.
  for (int mode : filtered_modes) {
    EXPECT_EQ(resample(format_rgb565, 1, 1, {p}, 3, 2, mode), Packed(6, p)) << mode;
    EXPECT_EQ(resample(format_rgb565, 1, 1, {key}, 2, 2, mode, key), Packed(4, key)) << mode;
    // The key row has p on both sides, so each sample between rows finds at least one p and no key
    // comes out.
    EXPECT_EQ(resample(format_rgb565, 1, 3, {p, key, p}, 2, 5, mode, key), Packed(10, p)) << mode;
  }
}

TEST(Resample, UnknownModesAndFormatsWriteNothing) {
  // Modes run from 0 to 4, so 5 and -1 lie just outside. The 0xBEEF fill shows that the
  // destination was left untouched.
  EXPECT_EQ(resample(format_rgb565, 2, 2, {1, 2, 3, 4}, 1, 1, 5, std::nullopt, 0xBEEF), Packed{0xBEEF});
  EXPECT_EQ(resample(format_rgb565, 2, 2, {1, 2, 3, 4}, 1, 1, -1, 0u, 0xBEEF), Packed{0xBEEF});
  EXPECT_EQ(resample(format_16bit, 2, 2, {1, 2, 3, 4}, 1, 1, nearest, std::nullopt, 0xBEEF), Packed{0xBEEF});
  std::uint8_t dst[4] = {};
  const std::uint8_t src[4] = {};
  // Called directly, the kernels throw on a size of 0 and on 32768. The buffers hold 4 bytes, so
  // the refusal has to come before any pixel is read.
  EXPECT_THROW(resample_nearest<1>(dst, 1, 0, 1, src, 1, 1, 1, 0), std::invalid_argument);
  EXPECT_THROW(resample_clamp<RGBCollector<Rgb565>>(dst, 2, 1, 1, src, 2, 32768, 1, 0), std::invalid_argument);
}

TEST(Collectors, KeyedPairsPassTheirWeight) {
  using C = RGBCollectorVoid<Rgb888>;
  const Rgb888 k = Rgb888::from_packed(0x000000);
  const Rgb888 p = Rgb888::from_packed(0x400000), q = Rgb888::from_packed(0x800000);
  const Rgb888 r = Rgb888::from_packed(0xC00000), s = Rgb888::from_packed(0xF00000);
  // Weights are in 65536ths: 32768 is one half and 16384 one quarter.
  const std::int64_t half = 32768, quarter = 16384;
  struct Case {
    const char* what;
    Rgb888 p00, p10, p01, p11;
    std::uint32_t expected;
  };
  // Without a key the top pair gives (0x40 + 0x80) / 2 = 0x60 and the bottom pair 0xD8, then 0x60
  // * 3/4 + 0xD8 / 4 = 0x48 + 0x36 = 0x7E. A key pixel hands its weight to its partner in the row,
  // and a row of two keys hands its weight to the other row.
  const Case cases[] = {
      {"no key", p, q, r, s, 0x7E0000},  // top 0x60 at 3/4, bottom 0xD8 at 1/4
      {"top all key: bottom alone", k, k, r, s, 0xD80000},
      {"bottom all key: top alone", p, q, k, k, 0x600000},
      {"key gives its weight to its partner", k, q, r, k, 0x900000},  // (0x80 * 3 + 0xC0) / 4
  };
  for (const Case& c : cases) {
    C collector(k);
    collector.add_bilerp(c.p00, c.p10, c.p01, c.p11, half, quarter);
    EXPECT_EQ(collector.take_average().packed(), c.expected) << c.what;
  }
  C collector(k);
  collector.add_bilerp(k, k, k, k, half, quarter);
  collector.add_lerp(k, k, half);
  collector.add_pixel(k);
  // Samples made of key pixels alone are not counted, so the average below is taken over nothing
  // and gives the key's value, 0.
  EXPECT_EQ(collector.count(), 0);
  EXPECT_EQ(collector.take_average().packed(), 0x000000u);
  collector.add_lerp(k, q, quarter);
  collector.add_lerp(p, k, quarter);
  EXPECT_EQ(collector.take_average().packed(), 0x600000u);  // q and p, each at full weight
  // Taking the average also resets the collector, so it can go on to the next destination pixel.
  EXPECT_EQ(collector.count(), 0);

  RGBCollector<Rgb888> plain(k);
  // The plain collector ignores its key: k counts as black at 3/4 and q at 1/4, giving 0x80 / 4 =
  // 0x20.
  plain.add_lerp(k, q, quarter);
  EXPECT_EQ(plain.take_average().packed(), 0x200000u);
}
