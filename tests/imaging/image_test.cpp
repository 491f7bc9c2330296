/*
 * Covers the image class around its pixels: creation, locking, reading single pixels, colour keys,
 * cloning, and the dispatch of operations by format. For dispatch, a recording operation stands in
 * for a real one: apply or blit cuts the target rectangle to the clip, points the operation at the
 * result, calls the one visit that suits the format, and puts the operation's own rectangle
 * pointers back. The recorder must therefore copy rectangles during the visit. Rectangles are
 * left, top, right, bottom, the last two exclusive.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "image_helpers.h"
#include "q/g/image_context.h"
#include "q/g/image_row.h"
#include "q/g/op.h"
#include "q/g/palette.h"

using namespace quern::g;
using imaging_test::make_image;
using imaging_test::packed_at;
using imaging_test::put_packed;

TEST(ImageRow, PitchAndLockAddress) {
  ImageRow image;
  image.create(3, 2, PelFmt(format_rgb888));
  EXPECT_EQ(image.pitch(), 9);
  // Row 1, column 1 starts at 1 * 9 + 1 * 3 = 12 bytes, since rows are packed without padding. The
  // address handed out is that of the rectangle's first pixel, while the pitch stays that of the
  // whole image.
  const Rect r{1, 1, 3, 2};
  Image::Lock lock(image, &r, Image::read_only);
  EXPECT_EQ(lock.bits, image.pixels() + 12);
  EXPECT_EQ(lock.pitch, 9);
  EXPECT_EQ(lock.rect, r);
  // Taken while the first lock is still held, so locks on one image may overlap.
  Image::Lock whole(image, nullptr, Image::read_write);
  EXPECT_EQ(whole.bits, image.pixels());
  EXPECT_EQ(whole.rect, (Rect{0, 0, 3, 2}));
}

TEST(ImageRow, LocksOutsideTheImageAreRefused) {
  ImageRow image;
  image.create(4, 4, PelFmt(format_rgb565));
  // Each rectangle breaks one edge: left below 0, right past 4, bottom past 4.
  for (const Rect& r : {Rect{-1, 0, 2, 2}, Rect{0, 0, 5, 1}, Rect{3, 3, 4, 5}}) {
    Image::Lock lock;
    EXPECT_THROW(image.lock_(lock, &r, Image::read_only), std::out_of_range);
  }
  // An empty rectangle is not checked against the bounds, even at (9, 9) in a 4 x 4 image.
  const Rect empty{9, 9, 9, 9};
  Image::Lock lock(image, &empty, Image::read_only);  // reaches no pixel
  EXPECT_NE(lock.bits, nullptr);
}

TEST(ImageRow, CreateValidatesItsArguments) {
  ImageRow image;
  EXPECT_THROW(image.create(-1, 2, PelFmt(format_rgb565)), std::invalid_argument);
  // Format codes run from 0 to 12, so 13 is the first invalid one. The width below needs
  // 0x40000000 * 4 = 2^32 bytes a row, more than a 32-bit int pitch can hold. A size of zero is
  // valid.
  EXPECT_THROW(image.create(2, 2, PelFmt(13)), std::invalid_argument);
  EXPECT_THROW(image.create(0x40000000, 1, PelFmt(format_rgba8888)), std::invalid_argument);
  image.create(0, 0, PelFmt(format_rgb565));
  EXPECT_EQ(image.pitch(), 0);
}

TEST(ImageRow, ColourKeyStartsZeroed) {
  ImageRow image;
  EXPECT_FALSE(image.has_color_key());
  EXPECT_EQ(image.color_key(), 0u);
  EXPECT_EQ(image.color_key_rgb(), 0u);
}

TEST(ImageRow, GetPixelByFormat) {
  struct Case {
    int code;
    std::uint32_t stored;
    std::uint32_t expected;
  };
  // Only Rgbx8888 loses its x byte on reading; the x bit of Rgbx5551 comes back with the pixel.
  // Formats of plain 16 or 32 bits and the two-byte format read as 0 whatever they store, while
  // 8-bit pixels give their byte.
  const Case cases[] = {
      {format_rgb888, 0x123456, 0x123456},         {format_rgbx8888, 0xAB123456, 0x123456},
      {format_rgba8888, 0xAB123456, 0xAB123456},   {format_rgb565, 0xF81F, 0xF81F},
      {format_rgbx5551, 0x8001, 0x8001},           {format_rgba4444, 0x1234, 0x1234},
      {format_8bit, 0x7F, 0x7F},                   {format_16bit, 0x1234, 0},
      {format_32bit, 0x12345678, 0},               {format_two_byte, 0x1234, 0},
      {format_none, 0x12345678, 0},
  };
  for (const Case& c : cases) {
    ImageRow image;
    make_image(image, PelFmt(c.code), 2, 2);
    put_packed(image, 1, 1, c.stored);
    EXPECT_EQ(image.get_pixel(1, 1), c.expected) << "code " << c.code;
    // The left neighbour in the same row must stay 0, which catches a wrong pixel size in the
    // address.
    EXPECT_EQ(image.get_pixel(0, 1), 0u) << "code " << c.code;
  }
  ImageRow image;
  image.create(2, 2, PelFmt(format_rgb565));
  EXPECT_THROW(image.get_pixel(2, 0), std::out_of_range);
  EXPECT_THROW(image.get_pixel(0, -1), std::out_of_range);
}

TEST(ImageRow, ColourKeys) {
  ImageRow image;
  image.create(2, 2, PelFmt(format_rgb565));
  // The RGB form is converted for comparison with pixels, but the colour asked for is remembered
  // beside it.
  image.set_color_key_rgb(0x00FF00FF);
  EXPECT_TRUE(image.has_color_key());
  EXPECT_EQ(image.color_key(), 0xF81Fu);
  EXPECT_EQ(image.color_key_rgb(), 0x00FF00FFu);
  image.set_color_key(0x001F);
  EXPECT_EQ(image.color_key_rgb(), 0x0000FFu);  // the key as the format stores it
  // Clearing drops only the flag; the key value can still be read.
  image.clear_color_key();
  EXPECT_FALSE(image.has_color_key());
  EXPECT_EQ(image.color_key(), 0x001Fu);

  Palette palette(format_rgb888, 3);
  palette.set_entry(0, 0x000000);
  palette.set_entry(1, 0xF000F0);
  palette.set_entry(2, 0xF000F0);
  ImageRow indexed;
  indexed.create(2, 2, PelFmt(format_8bit, &palette));
  // On a palettised image the key becomes the index of a near entry. 0xF000F0 is 15 away in red
  // and blue, which is close enough, and the RGB getter still returns the colour asked for, not
  // the entry's.
  indexed.set_color_key_rgb(0x00FF00FF);
  EXPECT_EQ(indexed.color_key(), 1u);  // the first of two equal entries
  EXPECT_EQ(indexed.color_key_rgb(), 0x00FF00FFu);
  indexed.set_color_key(2);
  EXPECT_EQ(indexed.color_key_rgb(), 0xF000F0u);  // the entry's colour
  indexed.set_color_key_rgb(0x00808080);          // nothing within reach
  // Index 0 is the fallback, not the best match: grey 0x80 is 128 away from black in every
  // channel, but 112, 128 and 112 away from entry 1.
  EXPECT_EQ(indexed.color_key(), 0u);
}

TEST(ImageRow, CreateDropsTheKeyAndCloneCopiesThePixels) {
  ImageRow image;
  make_image(image, PelFmt(format_rgb565), 2, 1, {0xF81F, 0x1234});
  image.set_color_key(0xF81F);
  // A clone takes format and pixels but not the key, so the key pixel is copied as an ordinary
  // one.
  auto copy = image.clone();
  EXPECT_FALSE(copy->has_color_key());
  EXPECT_EQ(copy->format().code(), format_rgb565);
  EXPECT_EQ(copy->get_pixel(0, 0), 0xF81Fu);  // the key pixel too
  EXPECT_EQ(copy->get_pixel(1, 0), 0x1234u);

  image.create(3, 3, PelFmt(format_rgb565));
  EXPECT_FALSE(image.has_color_key());

  Palette palette(format_rgb888, 1);
  ImageRow indexed;
  indexed.create(1, 1, PelFmt(format_8bit, &palette));
  // The clone gets a palette of its own, so it does not depend on the lifetime of the local one.
  auto indexed_copy = indexed.clone();
  ASSERT_NE(indexed_copy->format().palette(), nullptr);
  EXPECT_NE(indexed_copy->format().palette(), &palette);
  EXPECT_TRUE(indexed_copy->format().owns_palette());
}

namespace {

// Records the visits it receives and the target rectangle at that moment.
struct RecordingOp : BOp {
  std::vector<std::string> visits;
  std::vector<Rect> rects;

  // Copies the rectangle by value, because the pointer is set only for the length of the visit. A
  // null pointer is recorded as all -1, which no expected rectangle equals.
  void note(const char* name) {
    visits.push_back(name);
    rects.push_back(rect ? *rect : Rect{-1, -1, -1, -1});
  }
  void visit_indexed() override { note("indexed"); }
  void visit_format12() override { note("format12"); }
  void visit_format9() override { note("format9"); }
  void visit_format10() override { note("format10"); }
  void visit_format11() override { note("format11"); }
  void visit_rgbx4444() override { note("rgbx4444"); }
  void visit_rgba4444() override { note("rgba4444"); }
  void visit_rgbx5551() override { note("rgbx5551"); }
  void visit_rgba5551() override { note("rgba5551"); }
  void visit_rgb565() override { note("rgb565"); }
  void visit_rgb888() override { note("rgb888"); }
  void visit_rgba8888() override { note("rgba8888"); }
  void visit_rgbx8888() override { note("rgbx8888"); }
};

}  // namespace

TEST(ImageDispatch, VisitByFormatCode) {
  // Indexed by format code; entry 0 is never compared, since that code causes no visit.
  const char* expected[] = {"",         "rgb888",   "rgbx8888", "rgba8888", "rgb565",   "rgbx5551", "rgba5551",
                            "rgbx4444", "rgba4444", "format9",  "format10", "format11", "format12"};
  for (int code = 0; code < 13; ++code) {
    ImageRow image;
    image.create(3, 2, PelFmt(code));
    RecordingOp op;
    image.apply(op);
    if (code == format_none) {
      EXPECT_TRUE(op.visits.empty());
      continue;
    }
    // Stops the test here if there was no visit, because the next lines read element 0.
    ASSERT_EQ(op.visits.size(), 1u) << code;
    EXPECT_EQ(op.visits[0], expected[code]);
    EXPECT_EQ(op.rects[0], (Rect{0, 0, 3, 2}));  // a null target means the whole image
    EXPECT_EQ(op.rect, nullptr);                  // and the op does not keep apply's rectangle
  }
  Palette palette(format_rgb888, 2);
  ImageRow image;
  // A palette takes precedence over the format code: Rgb888 alone would be visited as rgb888.
  image.create(2, 2, PelFmt(format_rgb888, &palette));
  RecordingOp op;
  image.apply(op);
  EXPECT_EQ(op.visits, std::vector<std::string>{"indexed"});
}

TEST(ImageDispatch, ClipRectangle) {
  ImageRow image;
  image.create(8, 8, PelFmt(format_rgb565));
  image.set_clip(Rect{2, 2, 6, 6});
  RecordingOp partly;
  // Cut to the clip: left max(0, 2) = 2, top 4, right 4, bottom min(8, 6) = 6. Afterwards the
  // operation points at the caller's rectangle again.
  const Rect r{0, 4, 4, 8};
  partly.rect = &r;
  image.apply(partly);
  ASSERT_EQ(partly.rects.size(), 1u);
  EXPECT_EQ(partly.rects[0], (Rect{2, 4, 4, 6}));
  EXPECT_EQ(partly.rect, &r);

  RecordingOp missing;
  // Lies wholly outside the clip. Apply still makes the visit, with a rectangle that has no area,
  // so operations must cope with one; blit with the same target makes no visit.
  const Rect away{7, 0, 8, 1};
  missing.rect = &away;
  image.apply(missing);
  ASSERT_EQ(missing.rects.size(), 1u);
  EXPECT_FALSE(missing.rects[0].has_area());

  RecordingOp no_area;
  // A target that has no area to begin with is dropped before any visit, unlike one emptied by the
  // clip.
  const Rect flat{3, 3, 3, 5};
  no_area.rect = &flat;
  image.apply(no_area);
  EXPECT_TRUE(no_area.visits.empty());

  ImageRow src;
  src.create(8, 8, PelFmt(format_rgb565));
  RecordingOp blit_missing;
  image.blit(&away, &src, nullptr, blit_missing);
  EXPECT_TRUE(blit_missing.visits.empty());

  // The source rectangle moves and shrinks with the clipped target.
  struct SourceRecorder : RecordingOp {
    Rect source;
    // Reads the source rectangle during the visit, as the pointer is null again once blit returns.
    void visit_rgb565() override { source = *src_rect; }
  } blit_partly;
  const Rect target{1, 1, 5, 5};
  // The clip cuts one column and one row off the target's top left, giving {2, 2, 5, 5}, so the
  // source start moves from (10, 20) to (11, 21) and its end stays. The recorder reads no pixels,
  // so these coordinates may exceed the 8 x 8 source.
  const Rect from{10, 20, 14, 24};
  image.blit(&target, &src, &from, blit_partly);
  EXPECT_EQ(blit_partly.source, (Rect{11, 21, 14, 24}));
  EXPECT_EQ(blit_partly.src_rect, nullptr);

  image.create(4, 4, PelFmt(format_rgb565));  // the clip follows the new size
  EXPECT_EQ(image.clip(), (Rect{0, 0, 4, 4}));
}

TEST(ImageContext, OneStatelessInstance) {
  ImageRow a, b;
  // Images share a single context, and releasing a null pointer through it must be accepted.
  EXPECT_EQ(a.context(), b.context());
  EXPECT_EQ(a.context(), ImageContext::instance());
  a.context()->release(nullptr);
}
