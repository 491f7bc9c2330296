// The loader's extension rules and search order, separate alpha files, and the resolver naming
// the same files the loader reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <png.h>

#include "codec_fixtures.h"
#include "framework/imagecodecs/image_codecs.h"
#include "support/scratch_folder.h"

namespace {

using ImagePtr = std::unique_ptr<ImageCodecs::Image>;

using codec_fixture::PixelsOf;

// The fixture pictures: 2 by 2 unless named "big".
const std::vector<uint32_t> kPngColour = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
// Differs from kPngColour in every pixel, so the decoded pixels alone show which file the loader
// chose.
const std::vector<uint32_t> kTgaColour = {0x11010203, 0x22040506, 0x33070809, 0x440A0B0C};
// The values sit in the blue byte while the alpha byte stays 0xFF, so taking alpha from the wrong
// channel would show as 0xFF.
const std::vector<uint32_t> kFrontAlpha = {0xFF0000AA, 0xFF0000BB, 0xFF0000CC, 0xFF0000DD};  // "_logo"
const std::vector<uint32_t> kBackAlpha = {0xFF000011, 0xFF000022, 0xFF000033, 0xFF000044};   // "logo_"

// Pixels are packed as 0xAARRGGBB and split into the red, green, blue, alpha byte order of PNG
// rows: 0xFF102030 becomes 10 20 30 FF.
void WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels) {
  codec_fixture::PngFixture fixture{width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, false, {}, {}, {}};
  for (uint32_t p : pixels)
    fixture.rows.insert(fixture.rows.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                                       static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 24)});
  codec_fixture::EncodePng(path, fixture);
}

// A 2 by 2 32-bit TGA, bottom row first.
void WriteTga(const std::string& path, const std::vector<uint32_t>& pixels) {
  // The 18-byte header: type 2 is uncompressed true colour, the two sizes are little-endian words,
  // and descriptor 8 declares 8 alpha bits with the origin at the bottom left.
  std::vector<uint8_t> file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 8};
  // Row 1 goes first because the descriptor leaves the top-origin bit clear. The rising shifts
  // write blue, green, red, alpha, so 0x11010203 becomes 03 02 01 11.
  for (int row : {1, 0})
    for (int x = 0; x < 2; ++x)
      for (int shift : {0, 8, 16, 24}) file.push_back(static_cast<uint8_t>(pixels[row * 2 + x] >> shift));
  codec_fixture::WriteFile(path, file);
}

// Each alpha pixel's blue byte becomes the colour's alpha.
std::vector<uint32_t> WithAlpha(const std::vector<uint32_t>& colour, const std::vector<uint32_t>& alpha) {
  std::vector<uint32_t> out;
  // The shift pushes out all but the low byte: colour 0xFF102030 with alpha pixel 0xFF0000AA gives
  // 0xAA102030.
  for (size_t i = 0; i < colour.size(); ++i) out.push_back((colour[i] & 0x00FFFFFFu) | (alpha[i] << 24));
  return out;
}

class Loader : public ::testing::Test {
 protected:
  // Makes a fresh folder holding the named fixtures and answers its path.
  std::string Folder(const std::vector<std::string>& files) {
    // The counter gives each call its own folder, so files from an earlier table row can't be
    // found by a later one.
    const std::string root = folder / std::to_string(count++);
    std::filesystem::create_directories(root + "/images");
    for (const std::string& f : files) {
      const std::string path = root + "/" + f;
      // The name selects the contents as well as the place. The prefixed names "big:" and "24bit:"
      // are not paths; their branches write to a path of their own.
      if (f == "logo.png" || f == "images/logo.png") WritePng(path, 2, 2, kPngColour);
      else if (f == "logo.tga") WriteTga(path, kTgaColour);
      else if (f == "images/_logo.png") WritePng(path, 2, 2, kFrontAlpha);
      else if (f == "logo_.png" || f == "images/logo_.png") WritePng(path, 2, 2, kBackAlpha);
      else if (f == "big:images/_logo.png") WritePng(root + "/images/_logo.png", 3, 3, std::vector<uint32_t>(9, 0xFF000077));
      else if (f == "24bit:logo.tga") {
        // A 1 by 1 picture of depth 24, which ReadTGA refuses: the file exists but yields no
        // image.
        std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 1, 2, 3};
        codec_fixture::WriteFile(root + "/logo.tga", tga);
      } else {
        // A non-fatal failure, since gtest's fatal ones need a function returning void.
        ADD_FAILURE() << "no fixture " << f;
      }
    }
    return root;
  }
  // The setting is static and would carry over into later tests; this runs even when an ASSERT
  // ends the test early.
  void TearDown() override { ImageCodecs::LookForAlphaFiles = true; }

  test_support::ScratchFolder folder{"image-loader"};
  int count = 0;
};

TEST_F(Loader, SearchOrderAlphaFilesAndTheResolverAgree) {
  struct Row {
    const char* what;
    std::vector<std::string> files;
    std::string path;  // below the folder
    bool lookForAlpha;
    std::vector<uint32_t> pixels;  // empty: null
    std::string colourFile;        // what the resolver names, below the folder ("" for none)
    std::string alphaFile;
  };
  const std::vector<uint32_t> none;
  // With no colour file the colour is white, and kBackAlpha's blue bytes 0x11 to 0x44 become the
  // alpha.
  const std::vector<uint32_t> alphaOnly = {0x11FFFFFF, 0x22FFFFFF, 0x33FFFFFF, 0x44FFFFFF};
  // The loader and the resolver may differ: for the alpha file of another size the pixels stay
  // plain, yet the resolver still names that file.
  const std::vector<Row> rows = {
      {"no extension finds the PNG", {"logo.png"}, "logo", true, kPngColour, "logo.png", ""},
      {"no extension prefers TGA", {"logo.tga", "logo.png"}, "logo", true, kTgaColour, "logo.tga", ""},
      {"an extension tries only its reader", {"logo.tga", "logo.png"}, "logo.PNG", true, kPngColour, "logo.png", ""},
      {"another extension finds nothing", {"logo.png"}, "logo.jpg", true, none, "", ""},
      {"_name before name_", {"images/logo.png", "images/_logo.png", "images/logo_.png"}, "images/logo.png", true,
       WithAlpha(kPngColour, kFrontAlpha), "images/logo.png", "images/_logo.png"},
      {"name_ alone", {"images/logo.png", "images/logo_.png"}, "images/logo.png", true,
       WithAlpha(kPngColour, kBackAlpha), "images/logo.png", "images/logo_.png"},
      {"backslash separates too", {"images/logo.png", "images/_logo.png"}, "images\\logo.png", true,
       WithAlpha(kPngColour, kFrontAlpha), "images\\logo.png", "images\\_logo.png"},
      {"an alpha file of another size is ignored", {"images/logo.png", "big:images/_logo.png"}, "images/logo.png",
       true, kPngColour, "images/logo.png", "images/_logo.png"},
      {"the caller declines alpha files", {"images/logo.png", "images/_logo.png"}, "images/logo.png", false,
       kPngColour, "images/logo.png", ""},
      {"an alpha file alone fills white", {"logo_.png"}, "logo.bmp", true, alphaOnly, "", "logo_.png"},
      {"nothing at all", {}, "logo", true, none, "", ""},
  };
  for (const Row& row : rows) {
    const std::string root = Folder(row.files);
    const std::string path = root + "/" + row.path;
    ImagePtr image(ImageCodecs::LoadImageFile(path, row.lookForAlpha));
    if (row.pixels.empty()) {
      EXPECT_FALSE(image) << row.what;
    } else {
      // Not an ASSERT, so one failing row doesn't hide the rest; the check below then guards the
      // dereference.
      EXPECT_TRUE(image) << row.what;
      if (image) {
        EXPECT_EQ(PixelsOf(*image), row.pixels) << row.what;
      }
    }
    const ImageCodecs::ImageFileNames names = ImageCodecs::ResolveImageFiles(path, row.lookForAlpha);
    // An empty name must stay empty rather than become the bare folder. The backslash row also
    // shows that the caller's separator is kept in the answer.
    EXPECT_EQ(names.colorFile, row.colourFile.empty() ? "" : root + "/" + row.colourFile) << row.what;
    EXPECT_EQ(names.alphaFile, row.alphaFile.empty() ? "" : root + "/" + row.alphaFile) << row.what;
  }
}

// The static setting wins over the argument: both calls pass true with _logo.png present, and
// neither uses it.
TEST_F(Loader, TheSettingTurnsAlphaFilesOffForLoaderAndResolver) {
  const std::string root = Folder({"images/logo.png", "images/_logo.png"});
  ImageCodecs::LookForAlphaFiles = false;
  ImagePtr image(ImageCodecs::LoadImageFile(root + "/images/logo.png", true));
  ASSERT_TRUE(image);
  EXPECT_EQ(PixelsOf(*image), kPngColour);
  EXPECT_EQ(ImageCodecs::ResolveImageFiles(root + "/images/logo.png", true).alphaFile, "");
}

// Without an extension TGA comes first. Its reader gives null here, so the loader goes on to
// logo.png.
TEST_F(Loader, AnUnreadableFileFallsThroughToTheNextReaderWhileTheResolverOnlyTestsExistence) {
  const std::string root = Folder({"24bit:logo.tga", "logo.png"});
  ImagePtr image(ImageCodecs::LoadImageFile(root + "/logo", true));
  ASSERT_TRUE(image);
  EXPECT_EQ(PixelsOf(*image), kPngColour);
  // The resolver doesn't decode, so it names logo.tga although the pixels above came from
  // logo.png.
  EXPECT_EQ(ImageCodecs::ResolveImageFiles(root + "/logo", true).colorFile, root + "/logo.tga");
}

}  // namespace
