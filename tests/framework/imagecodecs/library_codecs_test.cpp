// The readers and writers that go through libpng, libjpeg and libwebp, on files the libraries'
// own encoders made, and the writers' files read back by the libraries themselves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <png.h>

#include "codec_fixtures.h"
#include "framework/imagecodecs/image_codecs.h"
#include "support/scratch_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using ImagePtr = std::unique_ptr<ImageCodecs::Image>;
using codec_fixture::PngFixture;

using codec_fixture::PixelsOf;

// Pixels as a PNG stores them for colour type RGBA, 8 bits: red, green, blue, alpha.
Bytes RgbaRows(const std::vector<uint32_t>& pixels) {
  // Split by shifts, whatever the machine's byte order: 0x80112233 becomes 11 22 33 80.
  Bytes rows;
  for (uint32_t p : pixels) {
    rows.push_back(static_cast<uint8_t>(p >> 16));
    rows.push_back(static_cast<uint8_t>(p >> 8));
    rows.push_back(static_cast<uint8_t>(p));
    rows.push_back(static_cast<uint8_t>(p >> 24));
  }
  return rows;
}

// Each test works in its own scratch folder. Png writes a fixture with libpng's encoder and hands
// it to the reader under test; the ImageCodecs readers answer an image the caller owns, or null on
// failure, so their results go straight into an ImagePtr.
class LibraryCodecs : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return folder / name; }
  ImagePtr Png(const PngFixture& fixture) {
    codec_fixture::EncodePng(Path("f.png"), fixture);
    return ImagePtr(ImageCodecs::ReadPNG(Path("f.png")));
  }

  test_support::ScratchFolder folder{"image-codecs"};
};

TEST_F(LibraryCodecs, PngOfEveryKindReadsAsEightBitBlueGreenRedAlpha) {
  // Width and height differ, so swapped sizes show, and alpha varies, so lost or premultiplied
  // alpha shows too.
  const std::vector<uint32_t> rgba = codec_fixture::Pattern(7, 5, true);
  PngFixture plain{7, 5, 8, PNG_COLOR_TYPE_RGB_ALPHA, false, {}, {}, RgbaRows(rgba)};
  ImagePtr image = Png(plain);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetWidth(), 7);
  EXPECT_EQ(image->GetHeight(), 5);
  EXPECT_EQ(PixelsOf(*image), rgba);

  // Interlaced: the same pixels.
  PngFixture interlaced = plain;
  interlaced.interlaced = true;
  image = Png(interlaced);
  ASSERT_TRUE(image);
  EXPECT_EQ(PixelsOf(*image), rgba);

  // 16-bit channels keep their high bytes (rows are written little-endian: low byte first).
  PngFixture deep{7, 5, 16, PNG_COLOR_TYPE_RGB_ALPHA, false, {}, {}, {}};
  // The low byte is made to differ from the high one, 0x4A beside 0x10 for instance, so a reader
  // that took the wrong byte would fail.
  for (uint8_t b : RgbaRows(rgba)) deep.rows.insert(deep.rows.end(), {static_cast<uint8_t>(b ^ 0x5A), b});
  image = Png(deep);
  ASSERT_TRUE(image);
  EXPECT_EQ(PixelsOf(*image), rgba);

  // Palette with tRNS: entries past the alpha list stay opaque.
  PngFixture palette{4, 1, 8, PNG_COLOR_TYPE_PALETTE, false, {10, 20, 30, 40, 50, 60, 70, 80, 90}, {0, 128}, {2, 1, 0, 2}};
  image = Png(palette);
  ASSERT_TRUE(image);
  // Three colours, two alphas. Index 2 is 70, 80, 90 with no alpha listed, giving 0xFF46505A;
  // index 1 takes alpha 128, giving 0x8028323C; index 0 is fully transparent yet keeps its colour,
  // 0x000A141E.
  EXPECT_EQ(PixelsOf(*image), (std::vector<uint32_t>{0xFF46505A, 0x8028323C, 0x000A141E, 0xFF46505A}));

  // Grey, 8-bit and 1-bit, and grey with alpha.
  image = Png(PngFixture{3, 1, 8, PNG_COLOR_TYPE_GRAY, false, {}, {}, {0, 0x7F, 0xFF}});
  ASSERT_TRUE(image);
  EXPECT_EQ(PixelsOf(*image), (std::vector<uint32_t>{0xFF000000, 0xFF7F7F7F, 0xFFFFFFFF}));
  // 0xA0 is 101 followed by five padding bits: white, black, white.
  image = Png(PngFixture{3, 1, 1, PNG_COLOR_TYPE_GRAY, false, {}, {}, {0xA0}});
  ASSERT_TRUE(image);
  EXPECT_EQ(PixelsOf(*image), (std::vector<uint32_t>{0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}));
  // Pairs of grey and alpha: 0x10, 0x20 becomes 0x20101010.
  image = Png(PngFixture{2, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA, false, {}, {}, {0x10, 0x20, 0x30, 0x40}});
  ASSERT_TRUE(image);
  EXPECT_EQ(PixelsOf(*image), (std::vector<uint32_t>{0x20101010, 0x40303030}));

  // RGB without alpha gets the 0xFF filler.
  image = Png(PngFixture{1, 1, 8, PNG_COLOR_TYPE_RGB, false, {}, {}, {1, 2, 3}});
  ASSERT_TRUE(image);
  EXPECT_EQ(PixelsOf(*image), (std::vector<uint32_t>{0xFF010203}));
}

TEST_F(LibraryCodecs, BrokenPngsGiveNull) {
  codec_fixture::EncodePng(Path("f.png"), PngFixture{16, 16, 8, PNG_COLOR_TYPE_RGB_ALPHA, false, {}, {},
                                                  RgbaRows(codec_fixture::Pattern(16, 16, true))});
  Bytes whole = codec_fixture::ReadFile(Path("f.png"));
  // Half the file still has a valid signature and header, so the failure comes only while image
  // data is read.
  Bytes cut(whole.begin(), whole.begin() + whole.size() / 2);
  codec_fixture::WriteFile(Path("cut.png"), cut);
  EXPECT_FALSE(ImagePtr(ImageCodecs::ReadPNG(Path("cut.png"))));
  Bytes wrongSignature = whole;
  wrongSignature[1] = 'Q';
  codec_fixture::WriteFile(Path("sig.png"), wrongSignature);
  EXPECT_FALSE(ImagePtr(ImageCodecs::ReadPNG(Path("sig.png"))));
  codec_fixture::WriteFile(Path("empty.png"), {});
  EXPECT_FALSE(ImagePtr(ImageCodecs::ReadPNG(Path("empty.png"))));
  EXPECT_FALSE(ImagePtr(ImageCodecs::ReadPNG(Path("missing.png"))));
}

TEST_F(LibraryCodecs, GreyJpegGivesOpaqueGreyAndColourComesOutRgb) {
  Bytes grey;
  // 128 samples from 0 to 254 in steps of 2, so index 17 holds 34.
  for (int i = 0; i < 16 * 8; ++i) grey.push_back(static_cast<uint8_t>(i * 2));
  codec_fixture::EncodeJpeg(Path("grey.jpg"), 16, 8, 1, grey, 100);
  ImagePtr image(ImageCodecs::ReadJPEG(Path("grey.jpg")));
  ASSERT_TRUE(image);
  ASSERT_EQ(image->GetWidth(), 16);
  ASSERT_EQ(image->GetHeight(), 8);
  for (uint32_t p : PixelsOf(*image)) {
    const uint32_t v = p & 0xFF;
    // Multiplying by 0x010101 copies the grey into all three colours: 0x22 becomes 0x222222.
    EXPECT_EQ(p, 0xFF000000u | v * 0x010101u);
  }
  // Decoded samples stay near the originals.
  EXPECT_NEAR(static_cast<int>(image->GetBits()[17] & 0xFF), 34, 3);

  // A flat colour survives as red, green, blue.
  Bytes rgb;
  for (int i = 0; i < 16 * 16; ++i) rgb.insert(rgb.end(), {200, 100, 50});
  codec_fixture::EncodeJpeg(Path("rgb.jpg"), 16, 16, 3, rgb, 95);
  image.reset(ImageCodecs::ReadJPEG(Path("rgb.jpg")));
  ASSERT_TRUE(image);
  const uint32_t p = image->GetBits()[5 * 16 + 5];
  EXPECT_EQ(p >> 24, 0xFFu);
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 200, 3);
  EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 100, 3);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 50, 3);

  // Four-channel files cannot come out as red, green, blue here: no image, never misread bytes.
  codec_fixture::EncodeJpeg(Path("cmyk.jpg"), 8, 8, 4, Bytes(8 * 8 * 4, 0x40), 90);
  EXPECT_FALSE(ImagePtr(ImageCodecs::ReadJPEG(Path("cmyk.jpg"))));
}

TEST_F(LibraryCodecs, TruncatedJpegIsFinishedByTheDecoderAndAnEmptyOneGivesNull) {
  Bytes grey(64 * 64, 0);
  // i >> 6 is the row number in a 64-wide image. The busy pattern gives the compressed data enough
  // length that half the file still covers whole top rows; the comparison below needs eight, one
  // row of blocks in a grey JPEG.
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>((i * 7) ^ (i >> 6));
  codec_fixture::EncodeJpeg(Path("whole.jpg"), 64, 64, 1, grey, 90);
  ImagePtr whole(ImageCodecs::ReadJPEG(Path("whole.jpg")));
  ASSERT_TRUE(whole);

  const Bytes bytes = codec_fixture::ReadFile(Path("whole.jpg"));
  codec_fixture::WriteFile(Path("cut.jpg"), Bytes(bytes.begin(), bytes.begin() + bytes.size() / 2));
  ImagePtr cut(ImageCodecs::ReadJPEG(Path("cut.jpg")));
  // libjpeg takes an early end of data as a warning and fills in the rest, so unlike a cut PNG or
  // WebP this gives a full-size image.
  ASSERT_TRUE(cut);
  ASSERT_EQ(cut->GetWidth(), 64);
  ASSERT_EQ(cut->GetHeight(), 64);
  // The top rows arrived whole; the missing part is whatever the decoder filled in, all opaque.
  EXPECT_EQ(std::vector<uint32_t>(cut->GetBits(), cut->GetBits() + 64 * 8),
            std::vector<uint32_t>(whole->GetBits(), whole->GetBits() + 64 * 8));
  for (uint32_t p : PixelsOf(*cut)) ASSERT_EQ(p >> 24, 0xFFu);

  // Neither the empty nor the junk file has a JPEG start marker, which is an error and not a gap
  // to be filled in.
  codec_fixture::WriteFile(Path("empty.jpg"), {});
  EXPECT_FALSE(ImagePtr(ImageCodecs::ReadJPEG(Path("empty.jpg"))));
  codec_fixture::WriteFile(Path("junk.jpg"), {'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'});
  EXPECT_FALSE(ImagePtr(ImageCodecs::ReadJPEG(Path("junk.jpg"))));
  EXPECT_FALSE(ImagePtr(ImageCodecs::ReadJPEG(Path("missing.jpg"))));
}

TEST_F(LibraryCodecs, LosslessWebPReadsExactly) {
  const std::vector<uint32_t> pixels = codec_fixture::Pattern(9, 4, true, 7);
  const Bytes webp = codec_fixture::EncodeWebPLossless(9, 4, pixels);
  codec_fixture::WriteFile(Path("a.webp"), webp);
  ImagePtr image(ImageCodecs::ReadWebP(Path("a.webp")));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetWidth(), 9);
  EXPECT_EQ(image->GetHeight(), 4);
  EXPECT_EQ(PixelsOf(*image), pixels);

  codec_fixture::WriteFile(Path("cut.webp"), Bytes(webp.begin(), webp.begin() + webp.size() / 2));
  EXPECT_FALSE(ImagePtr(ImageCodecs::ReadWebP(Path("cut.webp"))));
  codec_fixture::WriteFile(Path("empty.webp"), {});
  EXPECT_FALSE(ImagePtr(ImageCodecs::ReadWebP(Path("empty.webp"))));
}

ImagePtr MakeImage(int width, int height, const std::vector<uint32_t>& pixels) {
  ImagePtr image(new ImageCodecs::Image);
  // The image keeps the buffer. pixels must not hold more than width * height values, because the
  // copy is bounded only by its size; with fewer, the rest stays zero.
  uint32_t* bits = image->Allocate(width, height);
  std::copy(pixels.begin(), pixels.end(), bits);
  return image;
}

TEST_F(LibraryCodecs, WrittenPngReadsBackExactlyInLibpngAndOurReader) {
  const std::vector<uint32_t> pixels = codec_fixture::Pattern(13, 6, true, 3);
  ImagePtr source = MakeImage(13, 6, pixels);
  ASSERT_TRUE(ImageCodecs::WritePNG(Path("out.png"), *source));
  int width = 0, height = 0;
  // libpng judges the file first: a mistake the writer and our reader share, such as swapped red
  // and blue, would cancel out in the second check alone.
  EXPECT_EQ(codec_fixture::DecodePngWithLibpng(Path("out.png"), &width, &height), pixels);
  EXPECT_EQ(width, 13);
  EXPECT_EQ(height, 6);
  ImagePtr back(ImageCodecs::ReadPNG(Path("out.png")));
  ASSERT_TRUE(back);
  EXPECT_EQ(PixelsOf(*back), pixels);
}

TEST_F(LibraryCodecs, WrittenJpegIsRgbWithoutAlpha) {
  // Halves that meet on a block edge, so a high quality keeps both colours close.
  std::vector<uint32_t> pixels(32 * 16);
  // 0xC86432 is 200, 100, 50 and 0x1E5AB4 is 30, 90, 180. The alphas, 0x20 and 0x80, must be
  // dropped and not blended in.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) pixels[y * 32 + x] = x < 16 ? 0x20C86432u : 0x801E5AB4u;
  ImagePtr source = MakeImage(32, 16, pixels);
  ASSERT_TRUE(ImageCodecs::WriteJPEG(Path("out.jpg"), *source, 95));
  int width = 0, height = 0;
  const Bytes rgb = codec_fixture::DecodeJpegWithLibjpeg(Path("out.jpg"), &width, &height);
  ASSERT_EQ(width, 32);
  ASSERT_EQ(height, 16);
  // Row 5, columns 5 and 26, three bytes per pixel: offsets 495 and 558, both away from the seam
  // at column 16.
  const size_t left = (5 * 32 + 5) * 3, right = (5 * 32 + 26) * 3;
  EXPECT_NEAR(rgb[left + 0], 200, 4);
  EXPECT_NEAR(rgb[left + 1], 100, 4);
  EXPECT_NEAR(rgb[left + 2], 50, 4);
  EXPECT_NEAR(rgb[right + 0], 30, 4);
  EXPECT_NEAR(rgb[right + 1], 90, 4);
  EXPECT_NEAR(rgb[right + 2], 180, 4);
  // Quality reaches the encoder: a low one makes a smaller file.
  ASSERT_TRUE(ImageCodecs::WriteJPEG(Path("low.jpg"), *MakeImage(64, 64, codec_fixture::Pattern(64, 64, false)), 10));
  // Same size and default seed as the low-quality image, so only the quality can make the files
  // differ.
  ASSERT_TRUE(ImageCodecs::WriteJPEG(Path("high.jpg"), *MakeImage(64, 64, codec_fixture::Pattern(64, 64, false)), 95));
  EXPECT_LT(codec_fixture::ReadFile(Path("low.jpg")).size(), codec_fixture::ReadFile(Path("high.jpg")).size());
}

TEST_F(LibraryCodecs, WritersReportFailuresAsFalse) {
  ImagePtr image = MakeImage(2, 2, {1, 2, 3, 4});
  // The folders in the path do not exist, and the writers are not expected to create them.
  EXPECT_FALSE(ImageCodecs::WritePNG(Path("no/such/folder/out.png"), *image));
  EXPECT_FALSE(ImageCodecs::WriteJPEG(Path("no/such/folder/out.jpg"), *image, 80));
  // An image without pixels is refused by both libraries.
  ImageCodecs::Image empty;
  EXPECT_FALSE(ImageCodecs::WritePNG(Path("empty.png"), empty));
  EXPECT_FALSE(ImageCodecs::WriteJPEG(Path("empty.jpg"), empty, 80));
  // A full disk shows when the file is flushed.
  if (FILE* full = std::fopen("/dev/full", "wb")) {
    // Opened just to learn whether the device exists; where it does not, these checks are skipped.
    // Writes to it fail with no space left.
    std::fclose(full);
    EXPECT_FALSE(ImageCodecs::WritePNG("/dev/full", *image));
    EXPECT_FALSE(ImageCodecs::WriteJPEG("/dev/full", *image, 80));
  }
}

TEST(ImageRecord, StartsEmptyAndRefusesSizesPast32Bits) {
  ImageCodecs::Image image;
  EXPECT_EQ(image.GetWidth(), 0);
  EXPECT_EQ(image.GetHeight(), 0);
  EXPECT_EQ(image.GetBits(), nullptr);
  // 65535 * 65535 is 4294836225, which still fits 32 bits, but at four bytes a pixel it is
  // 17179344900 and does not. A negative size is refused in the same way.
  EXPECT_THROW(image.Allocate(65535, 65535), std::bad_alloc);
  EXPECT_THROW(image.Allocate(-1, 2), std::bad_alloc);
  // A refused size leaves the image empty.
  EXPECT_EQ(image.GetBits(), nullptr);
  uint32_t* bits = image.Allocate(3, 2);
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(std::vector<uint32_t>(bits, bits + 6), std::vector<uint32_t>(6, 0));
}

}  // namespace
