/*
 * Checks which formats an operation accepts and how it treats its images, more than the colours it
 * produces. Operations are kept as lists of small functions, so that one loop puts each through
 * the same formats. Targets without colour channels meet two answers: fill, lines and blend throw,
 * whereas copy and draw leave them alone or pass index bytes through. Later tests use
 * PaddedImage's record of locks to see what is locked, in which mode, and what follows when a lock
 * fails or has no pixels.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "image_helpers.h"
#include "op_helpers.h"
#include "padded_image.h"
#include "q/g/image_row.h"
#include "q/g/palette.h"

using namespace quern::g;
using namespace imaging_test;

namespace {

const std::vector<std::uint32_t> ones(std::size_t n) { return std::vector<std::uint32_t>(n, 1); }

}  // namespace

// The makers put the values into an operation object and neither clamp nor normalise them, so a
// length of -7 or a weight of -3 comes back as given. The image, source and rectangle pointers
// start null and are left for the caller to fill in.
TEST(ImageContextMakers, StoreOnlyTheirArguments) {
  ImageContext* ctx = ImageContext::instance();
  ctx->hook_1(nullptr, nullptr);

  const Point start{3, -4};
  OpPtr<UOpHLineStd> h(ctx->new_hline(0xAABBCCDD, &start, -7, 0x0F0F0F0F));
  EXPECT_EQ(h->colour, 0xAABBCCDDu);
  EXPECT_EQ(h->x, 3);
  EXPECT_EQ(h->y, -4);
  EXPECT_EQ(h->length, -7);
  EXPECT_EQ(h->pattern, 0x0F0F0F0Fu);
  EXPECT_EQ(h->rect, nullptr);
  EXPECT_EQ(h->image, nullptr);
  OpPtr<UOpVLineStd> v(ctx->new_vline(1, &start, 9, 5));
  EXPECT_EQ(v->length, 9);
  EXPECT_EQ(v->pattern, 5u);

  const Segment segment{0.5f, 1.5f, 2.5f, 3.5f};
  OpPtr<UOpLineStd> l(ctx->new_line(2, &segment, 0x55));
  EXPECT_EQ(l->x0, 0.5f);
  EXPECT_EQ(l->y1, 3.5f);
  EXPECT_EQ(l->pattern, 0x55u);

  OpPtr<BOpAlphaK> k(ctx->new_alpha_blend(-3));  // stored unchecked
  EXPECT_EQ(k->k, -3);
  EXPECT_EQ(k->src, nullptr);
  EXPECT_EQ(k->src_rect, nullptr);
  OpPtr<UOpFillStd> f(ctx->new_fill(0x12345678));
  EXPECT_EQ(f->colour, 0x12345678u);

  EXPECT_THROW(ctx->new_hline(0, nullptr, 1, 1), std::invalid_argument);
  EXPECT_THROW(ctx->new_vline(0, nullptr, 1, 1), std::invalid_argument);
  EXPECT_THROW(ctx->new_line(0, nullptr, 1), std::invalid_argument);
}

TEST(BlitDispatch, UnaryOperationsAndBlendRefuseTargetsWithoutChannels) {
  Palette palette(format_rgb565, 4);
  ImageRow src;
  make_image(src, PelFmt(format_rgb565), 2, 2);
  const std::vector<std::function<void(Image&)>> ops = {
      [](Image& d) { d.fill(1, nullptr); },
      [](Image& d) { hline(d, 1, 0, 0, 1); },
      [](Image& d) { vline(d, 1, 0, 0, 1); },
      [](Image& d) { line(d, 1, 0, 0, 1, 1); },
      [&](Image& d) { blend(d, 0, 0, src, 128); },
  };
  // Rgb565 is refused here only because of the palette attached to it; plain Rgb565 serves as a
  // target in the tests below.
  const PelFmt targets[] = {PelFmt(format_rgb565, &palette), PelFmt(format_8bit), PelFmt(format_16bit),
                            PelFmt(format_32bit), PelFmt(format_two_byte)};
  for (const PelFmt& format : targets) {
    for (std::size_t i = 0; i < ops.size(); ++i) {
      PaddedImage dst(2, 2, format);
      EXPECT_TRUE(throws_not_implemented([&] { ops[i](dst); })) << "op " << i << " code " << format.code();
      // No lock and no changed pixel: the refusal comes before the target is touched.
      EXPECT_TRUE(dst.locks.empty());
      EXPECT_EQ(dst.all(), std::vector<std::uint32_t>(4, 0));
    }
  }
}

TEST(BlitDispatch, BinaryOperationsRefuseSourcesWithoutChannels) {
  const std::vector<std::function<void(Image&, Image&)>> ops = {
      [](Image& d, Image& s) { assign(d, 0, 0, s); },
      [](Image& d, Image& s) { draw(d, 0, 0, s); },
      [](Image& d, Image& s) { blend(d, 0, 0, s, 256); },
  };
  for (int code : {format_8bit, format_16bit, format_32bit, format_two_byte}) {
    for (std::size_t i = 0; i < ops.size(); ++i) {
      ImageRow src, dst;
      make_image(src, PelFmt(code), 2, 1, ones(2));
      make_image(dst, PelFmt(format_rgb565), 2, 1);
      EXPECT_TRUE(throws_not_implemented([&] { ops[i](dst, src); })) << "op " << i << " code " << code;
      EXPECT_EQ(all_packed(dst), (std::vector<std::uint32_t>{0, 0}));
    }
  }
  // With a palette the same index bytes are colours.
  Palette palette(format_rgb565, 2);
  palette.set_entry(1, 0xF800);
  for (std::size_t i = 0; i < ops.size(); ++i) {
    ImageRow src, dst;
    make_image(src, PelFmt(format_8bit, &palette), 2, 1, {1, 0});
    // Starting from 0x001F tells a written 0 from an untouched pixel: index 1 becomes 0xF800, and
    // index 0, whose entry is not set here, becomes 0. The blend can share the expectation because
    // weight 256 copies the colour.
    make_image(dst, PelFmt(format_rgb565), 2, 1, {0x001F, 0x001F});
    ops[i](dst, src);
    EXPECT_EQ(all_packed(dst), (std::vector<std::uint32_t>{0xF800, 0})) << "op " << i;
  }
}

TEST(BlitDispatch, CopyAndDrawIgnoreWhatTheyCannotWrite) {
  Palette palette(format_rgb888, 2);
  const std::vector<std::function<void(Image&, Image&)>> ops = {
      [](Image& d, Image& s) { assign(d, 0, 0, s); },
      [](Image& d, Image& s) { draw(d, 0, 0, s); },
  };
  for (std::size_t i = 0; i < ops.size(); ++i) {
    // Channel-less destinations: nothing, whatever the source.
    for (int code : {format_16bit, format_32bit, format_two_byte}) {
      ImageRow src, dst;
      make_image(src, PelFmt(format_rgba8888), 2, 1, ones(2));
      make_image(dst, PelFmt(code), 2, 1);
      ops[i](dst, src);
      EXPECT_EQ(all_packed(dst), (std::vector<std::uint32_t>{0, 0})) << "op " << i << " code " << code;
    }
    // 8-bit and palettised destinations take index bytes from a code 9 source only.
    for (const PelFmt& format : {PelFmt(format_8bit), PelFmt(format_8bit, &palette)}) {
      ImageRow colour, bytes, dst;
      make_image(colour, PelFmt(format_rgb565), 2, 1, ones(2));
      // Index bytes are moved as they are, not looked up: 7 and 200 arrive unchanged although the
      // palette has two entries.
      make_image(bytes, PelFmt(format_8bit, &palette), 2, 1, {7, 200});
      make_image(dst, format, 2, 1);
      ops[i](dst, colour);
      EXPECT_EQ(all_packed(dst), (std::vector<std::uint32_t>{0, 0}));
      ops[i](dst, bytes);
      EXPECT_EQ(all_packed(dst), (std::vector<std::uint32_t>{7, 200}));
    }
  }
}

TEST(BlitDispatch, NullTargetRectangleCoversTheWholeImage) {
  PaddedImage dst(3, 2, PelFmt(format_rgbx8888));
  // The operation is built by hand with its rect left null, and the recorded lock shows that this
  // stands for the image's full bounds.
  OpPtr<UOpFillStd> op(dst.context()->new_fill(0x01020304));
  op->image = &dst;
  dst.apply(*op);
  EXPECT_EQ(dst.all(), std::vector<std::uint32_t>(6, 0x01020304));
  ASSERT_EQ(dst.locks.size(), 1u);
  EXPECT_EQ(dst.locks[0].rect, (Rect{0, 0, 3, 2}));
  EXPECT_EQ(dst.locks[0].mode, Image::read_write);
}

TEST(BlitDispatch, PairBodiesLockTargetThenSourceAndReleaseBoth) {
  PaddedImage dst(4, 4, PelFmt(format_rgb565));
  PaddedImage src(4, 4, PelFmt(format_rgba8888));
  // The source rectangle is 2 by 2, so at position 2,1 the target lock must be {2, 1, 4, 3}.
  const Rect from{1, 2, 3, 4};
  for (auto run : {assign, draw}) {
    dst.locks.clear();
    src.locks.clear();
    run(dst, 2, 1, src, &from);
    ASSERT_EQ(dst.locks.size(), 1u);
    EXPECT_EQ(dst.locks[0].rect, (Rect{2, 1, 4, 3}));
    EXPECT_EQ(dst.locks[0].mode, Image::read_write);
    ASSERT_EQ(src.locks.size(), 1u);
    EXPECT_EQ(src.locks[0].rect, from);
    EXPECT_EQ(src.locks[0].mode, Image::read_only);
  }
  // A source rectangle past the source's edge fails in its lock; the target's lock is released.
  const int unlocks = dst.unlocks;
  const Rect past{2, 2, 6, 4};
  // The right edge 6 is beyond the source's width of 4. The target is already locked by then, so
  // the exception must release that lock on its way out, or the count of unlocks would not rise.
  EXPECT_THROW(blend(dst, 0, 0, src, 100, &past), std::out_of_range);
  EXPECT_EQ(dst.unlocks, unlocks + 1);
  EXPECT_TRUE(dst.guards_intact());
}

TEST(BlitDispatch, LocksWithoutPixelsWriteNothing) {
  PaddedImage lost(4, 2, PelFmt(format_rgba8888));
  lost.no_pixels = true;
  PaddedImage src(4, 2, PelFmt(format_rgba8888));
  src.fill_all(0x80FFFFFF);
  lost.fill(1, nullptr);
  hline(lost, 1, 0, 0, 3);
  vline(lost, 1, 0, 0, 1);
  line(lost, 1, 0, 0, 3, 1);
  assign(lost, 0, 0, src);
  draw(lost, 0, 0, src);
  blend(lost, 0, 0, src, 128);
  // Seven operations take one lock each. A lock that gives no pixels is not followed by an unlock,
  // so that count stays 0.
  EXPECT_EQ(lost.locks.size(), 7u);
  EXPECT_EQ(lost.unlocks, 0);
  // And a source that has lost its pixels gives nothing to the target.
  PaddedImage dst(4, 2, PelFmt(format_rgba8888));
  src.no_pixels = true;
  assign(dst, 0, 0, src);
  draw(dst, 0, 0, src);
  blend(dst, 0, 0, src, 256);
  EXPECT_EQ(dst.all(), std::vector<std::uint32_t>(8, 0));
  lost.no_pixels = false;
  EXPECT_EQ(lost.all(), std::vector<std::uint32_t>(8, 0));
}

TEST(BlitDispatch, SecondDispatchIgnoresTheSourceClip) {
  ImageRow src, dst;
  make_image(src, PelFmt(format_rgb565), 2, 1, {5, 6});
  make_image(dst, PelFmt(format_rgb565), 4, 1);
  // This clip covers only the first source pixel, yet both 5 and 6 arrive: a clip limits an image
  // as a target, not as a source.
  src.set_clip(Rect{0, 0, 1, 1});
  assign(dst, 2, 0, src);
  EXPECT_EQ(all_packed(dst), (std::vector<std::uint32_t>{0, 0, 5, 6}));
}

TEST(BlitDispatch, CopyOntoItselfRunsForwardPixelByPixel) {
  ImageRow image;
  make_image(image, PelFmt(format_rgb565), 4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
  const Rect head{0, 0, 3, 2};
  // Each pixel is read after its left neighbour was written: x = 1 receives 1, x = 2 then reads
  // that 1, and so on along the row. Reading the whole row beforehand would give 1, 1, 2, 3
  // instead.
  assign(image, 1, 0, image, &head);
  EXPECT_EQ(all_packed(image), (std::vector<std::uint32_t>{1, 1, 1, 1, 5, 5, 5, 5}));
}
