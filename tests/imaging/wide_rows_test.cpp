// The operations run whole rows several pixels at a time where they can. Those paths must give
// exactly what the per-pixel rule gives: checked here against the same operation run one pixel
// at a time, and, for the conversion rows, on every instruction set this machine runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "imaging/ops/convert_rows.h"
#include "imaging/ops/copy_pixel.h"
#include "imaging/ops/draw_pixel.h"
#include "imaging/ops/draw_rows.h"
#include "imaging/ops/lane_rows.h"
#include "image_helpers.h"
#include "op_helpers.h"
#include "padded_image.h"
#include "q/g/channel_tables.h"
#include "q/g/image_row.h"
#include "q/g/pel_fmt.h"
#include "q/g/pixel_types.h"

using namespace quern::g;
using platform::runs_vector_isa;
using platform::VectorIsa;
using namespace imaging_test;

namespace {

// 43 pixels: eight clear, sixteen opaque, then a mix, so that whole vector groups of each kind
// and a tail occur. Alpha-less formats take the same values as raw pixels.
constexpr int row_width = 43;

std::uint32_t source_pixel(int code, int x) {
  std::uint32_t alpha = x < 8 ? 0 : x < 24 ? 255 : static_cast<std::uint32_t>(x * 37) & 0xFF;
  if (x == 30) alpha = 0;
  const std::uint32_t colour = (static_cast<std::uint32_t>(x) * 0x0B1D37u + 0x102030u) & 0xFFFFFF;
  return PelFmt(format_rgba8888).convert_color(alpha << 24 | colour, code);
}

using Run = std::function<void(Image& dst, int x, Image& src, const Rect* src_rect)>;

struct NamedRun {
  const char* name;
  Run run;
};

const NamedRun runs[] = {
    {"copy", [](Image& d, int x, Image& s, const Rect* r) { assign(d, x, 0, s, r); }},
    {"draw", [](Image& d, int x, Image& s, const Rect* r) { draw(d, x, 0, s, r); }},
    {"blend 100", [](Image& d, int x, Image& s, const Rect* r) { blend(d, x, 0, s, 100, r); }},
    {"blend 255", [](Image& d, int x, Image& s, const Rect* r) { blend(d, x, 0, s, 255, r); }},
};

const int colour_codes[] = {format_rgb888,   format_rgbx8888, format_rgba8888, format_rgb565,
                            format_rgbx5551, format_rgba5551, format_rgbx4444, format_rgba4444};

}  // namespace

TEST(WideRows, WholeRowsEqualOnePixelAtATime) {
  for (const NamedRun& op : runs) {
    for (int dst_code : colour_codes) {
      for (int src_code : colour_codes) {
        for (bool keyed : {false, true}) {
          PaddedImage src(row_width, 1, PelFmt(src_code));
          for (int x = 0; x < row_width; ++x) src.put(x, 0, source_pixel(src_code, x));
          if (keyed) src.set_color_key(src.at(12, 0));
          PaddedImage whole(row_width + 1, 1, PelFmt(dst_code)), single(row_width + 1, 1, PelFmt(dst_code));
          for (int x = 0; x <= row_width; ++x) {
            // Destination bytes that differ in every bit position, x and alpha bits included.
            const std::uint32_t before = 0xC3A55A3Cu ^ static_cast<std::uint32_t>(x) * 0x01010101u;
            whole.put(x, 0, before);
            single.put(x, 0, before);
          }
          // One pixel in: the rows start at an odd address.
          op.run(whole, 1, src, nullptr);
          for (int x = 0; x < row_width; ++x) {
            const Rect one{x, 0, x + 1, 1};
            op.run(single, 1 + x, src, &one);
          }
          EXPECT_EQ(whole.all(), single.all())
              << op.name << " to " << dst_code << " from " << src_code << (keyed ? " keyed" : "");
          EXPECT_TRUE(whole.guards_intact());
        }
      }
    }
  }
}

// Images whose rows follow one another without padding run as one block of pixels, so vector
// groups straddle the rows: the pixels must be those of the same images run row by row (padded).
TEST(WideRows, UnpaddedBlocksEqualRowByRow) {
  constexpr int w = 13, h = 3;
  for (const NamedRun& op : runs) {
    for (int dst_code : colour_codes) {
      for (int src_code : colour_codes) {
        std::vector<std::uint32_t> source, before;
        for (int i = 0; i < w * h; ++i) {
          source.push_back(source_pixel(src_code, (i * 5) % row_width));
          before.push_back(0xC3A55A3Cu ^ static_cast<std::uint32_t>(i) * 0x01010101u);
        }
        ImageRow src, block;
        make_image(src, PelFmt(src_code), w, h, source);
        make_image(block, PelFmt(dst_code), w, h, before);
        PaddedImage padded_src(w, h, PelFmt(src_code)), rows(w, h, PelFmt(dst_code));
        for (int i = 0; i < w * h; ++i) {
          padded_src.put(i % w, i / w, source[i]);
          rows.put(i % w, i / w, before[i]);
        }
        op.run(block, 0, src, nullptr);
        op.run(rows, 0, padded_src, nullptr);
        EXPECT_EQ(all_packed(block), rows.all()) << op.name << " to " << dst_code << " from " << src_code;
      }
    }
  }
}

namespace {

using RowFn = void (*)(std::uint8_t*, const std::uint8_t*, int, VectorIsa);

// Runs row on n pixels of src into dst (both given in their own pixel sizes) and compares with
// copy_pixel of the pair, pixel by pixel.
template <class D, class S>
void check_row(RowFn row, VectorIsa isa, const std::vector<std::uint32_t>& src_pixels, int n) {
  std::vector<std::uint8_t> src(sizeof(S) * n + 1), dst(sizeof(D) * n + 16, 0x5A), expected;
  // Odd addresses on both sides.
  for (int i = 0; i < n; ++i) store_pixel(src.data() + 1 + sizeof(S) * i, S::from_packed(src_pixels[i]));
  for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = static_cast<std::uint8_t>(i * 29 + 3);
  expected = dst;
  for (int i = 0; i < n; ++i) {
    std::uint8_t* at = expected.data() + 1 + sizeof(D) * i;
    D d = load_pixel<D>(at);
    copy_pixel(d, load_pixel<S>(src.data() + 1 + sizeof(S) * i));
    store_pixel(at, d);
  }
  row(dst.data() + 1, src.data() + 1, n, isa);
  ASSERT_EQ(dst, expected) << "isa " << static_cast<int>(isa) << " n " << n;
}

}  // namespace

TEST(WideRows, ConversionRowsOnEveryInstructionSet) {
  // Every byte in every channel of a 32-bit pixel; every field value of an Rgb565 word.
  std::vector<std::uint32_t> wide, narrow;
  for (std::uint32_t i = 0; i < 320; ++i) {
    wide.push_back((i * 13 + 7) << 24 | (255 - i % 256) << 16 | ((i * 7 + 3) % 256) << 8 | i % 256);
    narrow.push_back((i % 32) << 11 | ((i * 5) % 64) << 5 | (i * 3) % 32);
  }
  for (VectorIsa isa : {VectorIsa::kScalar, VectorIsa::kSse2, VectorIsa::kAvx2}) {
    if (!runs_vector_isa(isa)) continue;
    for (int n : {0, 1, 7, 8, 9, 15, 16, 17, 31, 33, 320}) {
      check_row<Rgb565, Rgba8888>(&convert_row_565_from_8888, isa, wide, n);
      check_row<Rgb565, Rgbx8888>(&convert_row_565_from_8888, isa, wide, n);
      check_row<Rgba8888, Rgb565>(&convert_row_rgba8888_from_565, isa, narrow, n);
      check_row<Rgbx8888, Rgb565>(&convert_row_rgbx8888_from_565, isa, narrow, n);
      check_row<Rgba8888, Rgbx8888>(&convert_row_rgba8888_from_rgbx8888, isa, wide, n);
    }
  }
  // The pixel rule itself is the tables'.
  const Rgb565 w = Rgb565::from_packed(17u << 11 | 40u << 5 | 3u);
  Rgba8888 p;
  copy_pixel(p, w);
  EXPECT_EQ(p.packed(), 0xFFu << 24 | std::uint32_t{table_5_to_8[17]} << 16 | std::uint32_t{table_6_to_8[40]} << 8 |
                            table_5_to_8[3]);
}

namespace {

using DrawRowFn = void (*)(std::uint8_t*, const std::uint8_t*, int, bool, std::uint32_t, VectorIsa);

// Runs row over n source pixels onto a destination of D pixels, `offset` bytes into both
// buffers, and compares with PelDrawStd, pixel by pixel; keyed rows skip pixels equal to the
// first source pixel.
template <class D>
void check_draw_row(DrawRowFn row, VectorIsa isa, const std::vector<std::uint32_t>& src_pixels, int n, bool keyed,
                    int offset) {
  std::vector<std::uint8_t> src(4 * n + offset), dst(sizeof(D) * n + 32 + offset), expected;
  for (int i = 0; i < n; ++i) store_pixel(src.data() + offset + 4 * i, Rgba8888::from_packed(src_pixels[i]));
  for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = static_cast<std::uint8_t>(i * 53 + 11);
  expected = dst;
  const std::uint32_t key = src_pixels[0];
  for (int i = 0; i < n; ++i) {
    if (keyed && src_pixels[i] == key) continue;
    PelDrawStd<D, Rgba8888>{}(expected.data() + offset + sizeof(D) * i, Rgba8888::from_packed(src_pixels[i]));
  }
  row(dst.data() + offset, src.data() + offset, n, keyed, key, isa);
  ASSERT_EQ(dst, expected) << "isa " << static_cast<int>(isa) << " n " << n << " offset " << offset
                           << (keyed ? " keyed" : "");
}

}  // namespace

TEST(WideRows, DrawRowsOnEveryInstructionSet) {
  // Runs of clear and of opaque pixels long enough to fill whole vectors, mixed runs with every
  // alpha value, and the key (the first pixel) among them at every alignment.
  std::vector<std::uint32_t> pixels;
  for (std::uint32_t i = 0; i < 400; ++i) {
    const std::uint32_t colour = (i * 0x9E3779B9u) >> 8;
    const std::uint32_t alpha = i < 40 ? 0 : i < 80 ? 255 : (i * 7) & 0xFF;
    pixels.push_back(alpha << 24 | colour);
  }
  for (std::uint32_t i = 5; i < 400; i += 37) pixels[i] = pixels[0] = 0x80123456;
  for (VectorIsa isa : {VectorIsa::kScalar, VectorIsa::kSse2, VectorIsa::kAvx2, VectorIsa::kAvx512}) {
    if (!runs_vector_isa(isa)) continue;
    for (bool keyed : {false, true}) {
      // Every split of a row between the 16- or 8-pixel groups, the 4- or 8-pixel ones after
      // them and the pixels left one at a time, at aligned and unaligned addresses.
      for (int n : {0, 1, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 23, 24, 31, 32, 33, 47, 400})
        for (int offset : {0, 1, 2, 6}) {
          check_draw_row<Rgba8888>(&draw_row_8888, isa, pixels, n, keyed, offset);
          check_draw_row<Rgb565>(&draw_row_565, isa, pixels, n, keyed, offset);
        }
    }
  }
}

TEST(WideRows, LaneDrawRowOnEveryInstructionSet) {
  // Clear and opaque runs of whole vectors, then every alpha; destinations with any alpha byte,
  // which clear pixels keep and all others replace.
  std::vector<std::uint32_t> src, dst;
  for (std::uint32_t i = 0; i < 300; ++i) {
    const std::uint32_t alpha = i < 24 ? 0 : i < 48 ? 255 : (i * 11) & 0xFF;
    src.push_back(alpha << 24 | ((i * 0x9E3779B9u) >> 8));
    dst.push_back(i * 0x85EBCA6Bu);
  }
  auto channel = [](std::uint32_t p, int shift) { return p >> shift & 0xFF; };
  for (VectorIsa isa : {VectorIsa::kScalar, VectorIsa::kSse2, VectorIsa::kAvx2, VectorIsa::kAvx512}) {
    if (!runs_vector_isa(isa)) continue;
    for (int n : {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 300})
      for (int offset : {0, 1, 3}) {
        if (offset + n > 300) continue;
        std::vector<std::uint32_t> out = dst;
        draw_row_lanes_onto_opaque(out.data() + offset, src.data() + offset, n, isa);
        for (int i = 0; i < 300; ++i) {
          const std::uint32_t d = dst[i], s = src[i], a = s >> 24;
          std::uint32_t want = d;
          if (i >= offset && i < offset + n && a == 255) want = s;
          if (i >= offset && i < offset + n && a != 0 && a != 255) {
            const std::uint32_t red = (channel(d, 16) * (256 - a) + channel(s, 16) * a) >> 8;
            const std::uint32_t green = (channel(d, 8) * (256 - a) + channel(s, 8) * a) >> 8;
            const std::uint32_t blue = (channel(d, 0) * (256 - a) >> 8) + (channel(s, 0) * a >> 8);
            want = 0xFF000000u | red << 16 | green << 8 | blue;
          }
          ASSERT_EQ(out[i], want) << "isa " << static_cast<int>(isa) << " n " << n << " offset " << offset
                                  << " pixel " << i;
        }
      }
  }
}

TEST(WideRows, StraightLaneDrawRowOnEveryInstructionSet) {
  // Every pair of source and destination alpha, so the vector divisions meet each quotient, with
  // colours that change from pixel to pixel.
  std::vector<std::uint32_t> src, dst;
  for (std::uint32_t a = 0; a < 256; ++a)
    for (std::uint32_t da = 0; da < 256; ++da) {
      const std::uint32_t i = a * 256 + da;
      src.push_back(a << 24 | ((i * 0x9E3779B9u) >> 8));
      dst.push_back(da << 24 | ((i * 0x85EBCA6Bu) >> 8));
    }
  auto channel = [](std::uint32_t p, int shift) { return p >> shift & 0xFF; };
  std::vector<std::uint32_t> want = dst;
  for (std::size_t i = 0; i < src.size(); ++i) {
    const std::uint32_t d = dst[i], s = src[i], a = s >> 24, da = d >> 24;
    if (a == 0) continue;
    const std::uint32_t alpha = da + (255 - da) * a / 255, w = a * 255 / alpha;
    const std::uint32_t red = (channel(d, 16) * (256 - w) + channel(s, 16) * w) >> 8;
    const std::uint32_t green = (channel(d, 8) * (256 - w) + channel(s, 8) * w) >> 8;
    const std::uint32_t blue = (channel(d, 0) * (256 - w) >> 8) + (channel(s, 0) * w >> 8);
    want[i] = alpha << 24 | red << 16 | green << 8 | blue;
  }
  for (VectorIsa isa : {VectorIsa::kScalar, VectorIsa::kSse2, VectorIsa::kAvx2, VectorIsa::kAvx512}) {
    if (!runs_vector_isa(isa)) continue;
    std::vector<std::uint32_t> out = dst;
    draw_row_lanes_straight(out.data(), src.data(), static_cast<int>(src.size()), isa);
    ASSERT_EQ(out, want) << "isa " << static_cast<int>(isa);
    // Short rows at unaligned starts: the pixels past the row's end stay.
    for (int n : {0, 1, 7, 8, 9, 17})
      for (int offset : {1, 3}) {
        out = dst;
        draw_row_lanes_straight(out.data() + 300 + offset, src.data() + 300 + offset, n, isa);
        for (int i = 295; i < 330; ++i) {
          const bool inside = i >= 300 + offset && i < 300 + offset + n;
          ASSERT_EQ(out[i], inside ? want[i] : dst[i]) << "isa " << static_cast<int>(isa) << " n " << n << " pixel " << i;
        }
      }
  }
}

TEST(WideRows, FillRowOfWordsAtEveryStartAndLength) {
  // Heads up to a 32-byte boundary, whole rounds of 128 bytes, single vectors and tails; the
  // words either side stay.
  for (int offset = 0; offset < 8; ++offset)
    for (int n : {0, 1, 7, 8, 9, 31, 32, 33, 40, 71, 200}) {
      std::vector<std::uint32_t> row(240, 0x11111111u);
      fill_row_32(row.data() + 1 + offset, static_cast<std::size_t>(n), 0xA5B6C7D8u);
      for (int i = 0; i < 240; ++i) {
        const bool inside = i >= 1 + offset && i < 1 + offset + n;
        ASSERT_EQ(row[i], inside ? 0xA5B6C7D8u : 0x11111111u) << "offset " << offset << " n " << n << " word " << i;
      }
    }
}
