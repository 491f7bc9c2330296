// Every reader reads archive entries through the pak interface, and the resolver finds them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <png.h>

#include "codec_fixtures.h"
#include "framework/imagecodecs/image_codecs.h"
#include "framework/shell/pak_store.h"
#include "support/scratch_folder.h"
#include "tools/pak/pak_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using ImagePtr = std::unique_ptr<ImageCodecs::Image>;

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(ImagesInPaks, ReadersTakeArchiveEntriesAndTheResolverFindsThem) {
  test_support::ScratchFolder folder("image-pak");
  // Made on disk by the encoders, then moved into the archive.
  const std::vector<uint32_t> colour = codec_fixture::Pattern(40, 30, false, 5);
  codec_fixture::PngFixture png{40, 30, 8, PNG_COLOR_TYPE_RGB_ALPHA, false, {}, {}, {}};
  for (uint32_t p : colour)
    png.rows.insert(png.rows.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                                     static_cast<uint8_t>(p), 0xFF});
  codec_fixture::EncodePng(folder / "tile.png", png);
  Bytes grey;
  // Noisy enough to span several of the source's 4096-byte reads.
  for (int i = 0; i < 192 * 128; ++i) grey.push_back(static_cast<uint8_t>((i * 37) % 251));
  codec_fixture::EncodeJpeg(folder / "photo.jpg", 192, 128, 1, grey, 90);
  ASSERT_GT(codec_fixture::ReadFile(folder / "photo.jpg").size(), 3u * 4096);
  // A 40 by 30 alpha TGA whose blue bytes count up.
  Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 30, 0, 32, 8};
  for (int i = 0; i < 40 * 30; ++i) tga.insert(tga.end(), {static_cast<uint8_t>(i), 0, 0, 0xFF});
  const Bytes webp = codec_fixture::EncodeWebPLossless(40, 30, colour);

  const std::vector<PakSource> entries = {
      {"pakgfx\\tile.png", {0, 0}, Text(codec_fixture::ReadFile(folder / "tile.png"))},
      {"pakgfx\\_tile.tga", {0, 0}, Text(tga)},
      {"pakgfx\\photo.jpg", {0, 0}, Text(codec_fixture::ReadFile(folder / "photo.jpg"))},
      {"pakgfx\\pic.webp", {0, 0}, Text(webp)},
  };
  codec_fixture::WriteFile(folder / "images.pak", BuildPakImage(entries));
  ASSERT_TRUE(GetPakStore()->RegisterPakFile(folder / "images.pak"));

  ImagePtr tile(ImageCodecs::LoadImageFile("pakgfx/tile", true));
  ASSERT_TRUE(tile);
  ASSERT_EQ(tile->GetWidth(), 40);
  // The colour of the PNG under the alpha of the TGA (bottom row first in the file).
  EXPECT_EQ(tile->GetBits()[0], (colour[0] & 0xFFFFFF) | (static_cast<uint32_t>(static_cast<uint8_t>(29 * 40)) << 24));
  EXPECT_EQ(tile->GetBits()[29 * 40 + 3], (colour[29 * 40 + 3] & 0xFFFFFF) | (3u << 24));
  const ImageCodecs::ImageFileNames names = ImageCodecs::ResolveImageFiles("pakgfx/tile", true);
  EXPECT_EQ(names.colorFile, "pakgfx/tile.png");
  EXPECT_EQ(names.alphaFile, "pakgfx/_tile.tga");

  ImagePtr photo(ImageCodecs::ReadJPEG("pakgfx/photo.jpg"));
  ASSERT_TRUE(photo);
  ImagePtr fromDisk(ImageCodecs::ReadJPEG(folder / "photo.jpg"));
  ASSERT_TRUE(fromDisk);
  EXPECT_EQ(std::vector<uint32_t>(photo->GetBits(), photo->GetBits() + 192 * 128),
            std::vector<uint32_t>(fromDisk->GetBits(), fromDisk->GetBits() + 192 * 128));

  ImagePtr pic(ImageCodecs::ReadWebP("pakgfx/pic.webp"));
  ASSERT_TRUE(pic);
  EXPECT_EQ(std::vector<uint32_t>(pic->GetBits(), pic->GetBits() + 40 * 30), colour);
}

}  // namespace
