// Image texture data: the piece grid, the format choice, the upload with its repeated column and
// row, re-uploads and the rebuild after the device lost its video memory. Textures are read
// back by locking them.
#include <gtest/gtest.h>

#include "framework/d3d/texture_data.h"
#include "interface_fixture.h"
#include "q/g/d3d/device.h"

namespace d3d_interface_test {
namespace {

using Loom::TextureData;

// The pixel's position is its colour, x in red and y in green, so a misplaced texel shows up. Both
// wrap at 256: column 261 has the red of column 5.
uint32_t Opaque(int x, int y) { return 0xFF000000u | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | 0x5A; }
// The same pattern at half alpha, which keeps the image out of the 565 format.
uint32_t Translucent(int x, int y) { return 0x80000000u | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | 0x21; }

// Keeps the top 5, 6 and 5 bits of red, green and blue. For 0xFF123456 that is 0x1000 | 0x01A0 |
// 0x000A = 0x11AA.
uint32_t To565(uint32_t c) { return ((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F); }

// The side may be smaller than the length, which then takes several pieces: 600 gives 64, so nine
// full pieces and 24 left over. A single 1024 would leave 424 unused.
TEST(PieceSides, TheSideTableWastesLittle) {
  const int rows[][2] = {{100, 128}, {191, 128}, {192, 256}, {320, 256},  {600, 64},
                         {640, 512}, {800, 256}, {1100, 64}, {2000, 2048}, {64, 64}};
  for (const auto& row : rows) EXPECT_EQ(Loom::GoodPieceSide(row[0]), row[1]) << row[0];
}

class TextureDataTest : public InterfaceTest {};

TEST_F(TextureDataTest, AnOpaque800x600ImageOnAPow2DeviceIsCutIntoAGrid) {
  ASSERT_TRUE(Open(TextureProfile(2048, 0, true)));
  auto image = MakeImage(app_.get(), 800, 600, Opaque);
  ASSERT_TRUE(d3d_->PrepareImageTexture(*image));
  const TextureData& data = *image->mTextureData;
  // Each direction picks its side by itself: 800 / 256 = 3.125 and 600 / 64 = 9.375. These are
  // maxU and maxV, and rounded up they give 4 columns and 10 rows.
  EXPECT_EQ(data.pieceWidth, 256);
  EXPECT_EQ(data.pieceHeight, 64);
  EXPECT_EQ(data.columns, 4);
  EXPECT_EQ(data.rows, 10);
  EXPECT_EQ(data.maxU, 3.125f);
  EXPECT_EQ(data.maxV, 9.375f);
  EXPECT_EQ(data.format, uint32_t(Loom::TEXTURE_FORMAT_R5G6B5));
  ASSERT_EQ(data.pieces.size(), 40u);

  uint32_t bytes = 0;
  for (size_t i = 0; i < data.pieces.size(); ++i) {
    // Pieces are stored row by row, so i % 4 is the column and i / 4 the row.
    const bool lastColumn = i % 4 == 3, lastRow = i / 4 == 9;
    // The last column has 800 - 768 = 32 pixels, already a power of two. The last row has 600 -
    // 576 = 24 and is rounded up to 32.
    const int width = lastColumn ? 32 : 256, height = lastRow ? 32 : 64;
    SCOPED_TRACE(i);
    EXPECT_EQ(data.pieces[i].width, width);
    EXPECT_EQ(data.pieces[i].height, height);
    const D3DSURFACE_DESC desc = Describe(data.pieces[i].texture);
    EXPECT_EQ(desc.Width, UINT(width));
    EXPECT_EQ(desc.Height, UINT(height));
    EXPECT_EQ(desc.Format, D3DFMT_R5G6B5);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    // R5G6B5 takes two bytes per texel, and the padding counts as well.
    bytes += uint32_t(width * height * 2);
  }
  EXPECT_EQ(data.textureBytes, bytes);
  // The memory size adds the 32-bit pixels kept by the image to the texture bytes.
  EXPECT_EQ(image->GetMemorySize(), 172 + 800 * 600 * 4 + int(bytes));

  // The last-row piece holds image rows 576 to 599 and one repeated row.
  const Texels lastRow = ReadTexels(data.pieces[37].texture);
  // Piece 37 is row 9, column 1, so its texel (5, 0) is image pixel (256 + 5, 576).
  EXPECT_EQ(lastRow.at(5, 0), To565(Opaque(256 + 5, 576)));
  EXPECT_EQ(lastRow.at(5, 23), To565(Opaque(256 + 5, 599)));
  EXPECT_EQ(lastRow.at(5, 24), lastRow.at(5, 23));
  // The corner holds the image's last pixel.
  const Texels corner = ReadTexels(data.pieces[39].texture);
  // 768 + 31 = 799 and 576 + 23 = 599. This piece has no spare column, as its 32 texels are all
  // used, so the repeat is found only below.
  EXPECT_EQ(corner.at(31, 23), To565(Opaque(799, 599)));
  EXPECT_EQ(corner.at(31, 24), corner.at(31, 23));
}

TEST_F(TextureDataTest, FlagsAndDevicesChooseFormatAndPieces) {
  struct Row {
    const char* name;
    bool pow2;
    int flags;
    uint32_t format;
    D3DFORMAT d3dFormat;
    size_t pieces;
    // The side of a full piece; pieces in the last column and row may be smaller.
    int pieceWidth, pieceHeight;
  };
  // The image is opaque in each row, so 565 is the choice unless a flag forbids it. With 64 x 64
  // pieces, 800 x 600 needs 13 * 10 = 130. Without the power-of-two limit one texture has the
  // image's exact size.
  const Row rows[] = {
      {"no 565", true, Loom::TEXTURE_NO_565, Loom::TEXTURE_FORMAT_A8R8G8B8, D3DFMT_A8R8G8B8, 40, 256, 64},
      {"4444 preferred", true, Loom::TEXTURE_NO_565 | Loom::TEXTURE_PREFER_4444, Loom::TEXTURE_FORMAT_A4R4G4B4,
       D3DFMT_A4R4G4B4, 40, 256, 64},
      {"64 pieces", true, Loom::TEXTURE_64_PIECES, Loom::TEXTURE_FORMAT_R5G6B5, D3DFMT_R5G6B5, 130, 64, 64},
      {"fewest pieces", true, Loom::TEXTURE_FEWEST_PIECES, Loom::TEXTURE_FORMAT_R5G6B5, D3DFMT_R5G6B5, 1, 1024,
       1024},
      {"any size", false, 0, Loom::TEXTURE_FORMAT_R5G6B5, D3DFMT_R5G6B5, 1, 800, 600},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(Open(TextureProfile(2048, 0, row.pow2)));
    {
      // The image lives in an inner block so that it and its textures are gone before the
      // application is reset.
      auto image = MakeImage(app_.get(), 800, 600, Opaque);
      image->mTextureFlags = row.flags;
      ASSERT_TRUE(d3d_->PrepareImageTexture(*image));
      const TextureData& data = *image->mTextureData;
      EXPECT_EQ(data.format, row.format);
      EXPECT_EQ(data.textureFlags, uint32_t(row.flags));
      EXPECT_EQ(data.pieces.size(), row.pieces);
      EXPECT_EQ(data.pieceWidth, row.pieceWidth);
      EXPECT_EQ(data.pieceHeight, row.pieceHeight);
      EXPECT_EQ(Describe(data.pieces[0].texture).Format, row.d3dFormat);
    }
    // Takes down what Open built, in the same order as TearDown, because the next row opens a
    // fresh application under another profile.
    app_.reset();
    DestroyWindow(window_);
    // After the last row TearDown runs too, and must not destroy this window a second time.
    window_ = nullptr;
  }
}

TEST_F(TextureDataTest, TheLastColumnAndRowRepeatIntoThePadding) {
  ASSERT_TRUE(Open(TextureProfile(2048, 0, true)));
  auto image = MakeImage(app_.get(), 100, 10, Translucent);
  ASSERT_TRUE(d3d_->PrepareImageTexture(*image));
  const TextureData& data = *image->mTextureData;
  ASSERT_EQ(data.pieces.size(), 1u);
  // The pixels have alpha 0x80, which 565 cannot hold.
  EXPECT_EQ(data.format, uint32_t(Loom::TEXTURE_FORMAT_A8R8G8B8));
  const Texels texels = ReadTexels(data.pieces[0].texture);
  ASSERT_EQ(texels.width, 128);
  ASSERT_EQ(texels.height, 16);
  for (int y = 0; y < 10; ++y) {
    EXPECT_EQ(texels.at(0, y), Translucent(0, y));
    EXPECT_EQ(texels.at(99, y), Translucent(99, y));
    // Only the first padding column is a copy. Filtering at the image's edge then blends the last
    // pixel with itself instead of with unrelated texels.
    EXPECT_EQ(texels.at(100, y), texels.at(99, y)) << y;
  }
  // Runs to 100 inclusive, so the corner where the repeated column and the repeated row meet is
  // checked too.
  for (int x = 0; x <= 100; ++x) EXPECT_EQ(texels.at(x, 10), texels.at(x, 9)) << x;

  // The pixel read of an image with textures comes from them.
  EXPECT_EQ(image->GetPixel(37, 4), Loom::Color(Translucent(37, 4)));
}

TEST_F(TextureDataTest, PixelsConvertThroughTheFormatAndThePalette) {
  ASSERT_TRUE(Open(TextureProfile(2048, 0, true)));
  struct Row {
    uint32_t argb;
    int flags;
    uint32_t texel;
  };
  // The opaque colour becomes 565. At half alpha the 4444 preference keeps the top four bits of
  // each channel, giving 8, 1, 3, 5, and without the flag the value stays whole.
  const Row rows[] = {
      {0xFF123456u, 0, 0x11AAu},
      {0x80123456u, Loom::TEXTURE_PREFER_4444, 0x8135u},
      {0x80123456u, 0, 0x80123456u},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.texel);
    auto image = MakeImage(app_.get(), 4, 4, [&](int, int) { return row.argb; });
    image->mTextureFlags = row.flags;
    ASSERT_TRUE(d3d_->PrepareImageTexture(*image));
    // Texel (3, 3) is the last pixel of the 4 x 4 image.
    EXPECT_EQ(ReadTexels(image->mTextureData->pieces[0].texture).at(3, 3), row.texel);
  }

  // Four colours through the colour table.
  const uint32_t colours[] = {0xFF0000FFu, 0x8000FF00u, 0x00000000u, 0xFFFFFFFFu};
  auto palettized = MakeImage(app_.get(), 4, 4, [&](int x, int y) { return colours[(x + y) % 4]; });
  ASSERT_TRUE(palettized->Palletize());
  ASSERT_NE(palettized->mPalette, nullptr);
  ASSERT_TRUE(d3d_->PrepareImageTexture(*palettized));
  const Texels texels = ReadTexels(palettized->mTextureData->pieces[0].texture);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(texels.at(x, y), colours[(x + y) % 4]) << x << "," << y;
}

TEST_F(TextureDataTest, NewPixelsUploadInPlaceAndANewSizeMakesNewTextures) {
  ASSERT_TRUE(Open(TextureProfile(2048, 0, true)));
  auto image = MakeImage(app_.get(), 100, 10, Translucent);
  ASSERT_TRUE(d3d_->PrepareImageTexture(*image));
  IDirect3DTexture9* first = image->mTextureData->pieces[0].texture;
  const uint64_t creates = td::calls("CreateTexture");
  // Counted before any ReadTexels call, since reading back locks the texture too.
  const uint64_t locks = td::calls("Texture.LockRect");

  // Unchanged pixels: nothing reaches the device.
  ASSERT_TRUE(d3d_->PrepareImageTexture(*image));
  EXPECT_EQ(td::calls("Texture.LockRect"), locks);

  image->GetBits()[0] = 0xFF00FF00u;
  // The pixels were written through a raw pointer; this moves the change count on, and the next
  // prepare uploads because its recorded version is behind.
  image->MarkBitsChanged();
  ASSERT_TRUE(d3d_->PrepareImageTexture(*image));
  EXPECT_EQ(image->mTextureData->pieces[0].texture, first);
  EXPECT_EQ(td::calls("CreateTexture"), creates);
  EXPECT_EQ(ReadTexels(first).at(0, 0), 0xFF00FF00u);
  // Recording the count uploaded is what lets a later prepare skip unchanged pixels.
  EXPECT_EQ(image->mTextureData->bitsVersion, uint32_t(image->mChangeCount));

  std::vector<uint32_t> wider(200 * 10, 0xFF336699u);
  // Both size and opacity change, so the old textures can serve neither the new grid nor the new
  // 565 format.
  image->SetBits(wider.data(), 200, 10, true);
  ASSERT_TRUE(d3d_->PrepareImageTexture(*image));
  EXPECT_GT(td::calls("CreateTexture"), creates);
  EXPECT_EQ(image->mTextureData->width, 200);
  EXPECT_EQ(image->mTextureData->format, uint32_t(Loom::TEXTURE_FORMAT_R5G6B5));
}

TEST_F(TextureDataTest, AnImageMarkedForPurgingGivesUpItsPixelsAfterTheFirstUpload) {
  ASSERT_TRUE(Open(TextureProfile(2048, 0, true)));
  // Halves of two colours, so that the pixels pack.
  auto image = MakeImage(app_.get(), 64, 64, [](int x, int) { return x < 32 ? 0x80FF0000u : 0x4000FF00u; });
  // MakeImage turned this off; here it is the behaviour under test.
  image->mPurgeWish = true;
  ASSERT_TRUE(d3d_->PrepareImageTexture(*image));
  EXPECT_EQ(image->mBits, nullptr);
  EXPECT_NE(image->mPackedBits, nullptr);
  // One pixel from each half, with the unpacked bits gone: x = 40 is past the split at 32, x = 5
  // before it.
  EXPECT_EQ(image->GetPixel(40, 6), Loom::Color(0x4000FF00u));
  EXPECT_EQ(image->GetPixel(5, 60), Loom::Color(0x80FF0000u));
}

TEST_F(TextureDataTest, ALostDeviceDropsTheTexturesAndTheNextDrawRebuildsThem) {
  ASSERT_TRUE(Open(TextureProfile(2048, 0, true)));
  auto image = MakeImage(app_.get(), 100, 10, Translucent);
  ASSERT_TRUE(d3d_->PrepareImageTexture(*image));
  const Texels before = ReadTexels(image->mTextureData->pieces[0].texture);

  td::lose_device(0);
  // Finishing the frame is where the loss is noticed and the interface drops its textures.
  d3d_->FinishFrame();
  EXPECT_EQ(image->mTextureData, nullptr);
  EXPECT_FALSE(d3d_->IsTextured(image.get()));

  // The image kept its pixels, since MakeImage clears the purge wish, so the textures can be built
  // again without the test supplying them.
  ASSERT_TRUE(d3d_->PrepareImageTexture(*image));
  EXPECT_TRUE(d3d_->IsTextured(image.get()));
  const Texels after = ReadTexels(image->mTextureData->pieces[0].texture);
  EXPECT_EQ(after.values, before.values);
}

TEST_F(TextureDataTest, AFailedLockIsReportedAndLeavesTheTexture) {
  ASSERT_TRUE(Open(TextureProfile(2048, 0, true)));
  auto image = MakeImage(app_.get(), 16, 16, Translucent);
  td::inject("Texture.LockRect", D3DERR_INVALIDCALL);
  // Preparing still succeeds: the texture exists, and the failed lock shows only in the registry
  // value, as the step's name and the error code.
  EXPECT_TRUE(d3d_->PrepareImageTexture(*image));
  EXPECT_EQ(RuntimeError(), "Lock Texture: D3DERR_INVALIDCALL");
}

TEST_F(TextureDataTest, PieceLookupStaysInsideTheGrid) {
  ASSERT_TRUE(Open(TextureProfile(2048, 0, true)));
  auto image = MakeImage(app_.get(), 800, 600, Opaque);
  ASSERT_TRUE(d3d_->PrepareImageTexture(*image));
  TextureData& data = *image->mTextureData;
  struct Row {
    int x, y, width, height;
    size_t piece;
    int outWidth, outHeight;
    float uMin, vMin, uMax, vMax;
  };
  // First row: 300 - 256 = 44 and 70 - 64 = 6 fall in column 1, row 1, which is piece 1 * 4 + 1 =
  // 5. All 100 columns fit, but only 64 - 6 = 58 rows are left. In the corner piece 32 - 22 = 10
  // and 32 - 14 = 18 remain, padding included. A negative x is taken as 0 and the width is kept.
  const Row rows[] = {
      {300, 70, 100, 100, 5, 100, 58, 44 / 256.0f, 6 / 64.0f, 144 / 256.0f, 1.0f},
      {790, 590, 50, 50, 39, 10, 18, 22 / 32.0f, 14 / 32.0f, 1.0f, 1.0f},
      // Beyond the grid: the nearest piece and nothing of it.
      {5000, 4000, 10, 10, 39, 0, 0, 1.0f, 1.0f, 1.0f, 1.0f},
      {-20, 3, 10, 10, 0, 10, 10, 0.0f, 3 / 64.0f, 10 / 256.0f, 13 / 64.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.x);
    // Passed by reference: the wanted size goes in, and the part this piece can supply comes out.
    // A caller covers a larger area by asking again from there.
    int w = row.width, h = row.height;
    float u0, v0, u1, v1;
    EXPECT_EQ(data.piece_at(row.x, row.y, w, h, u0, v0, u1, v1), data.pieces[row.piece].texture);
    EXPECT_EQ(w, row.outWidth);
    EXPECT_EQ(h, row.outHeight);
    EXPECT_FLOAT_EQ(u0, row.uMin);
    EXPECT_FLOAT_EQ(v0, row.vMin);
    EXPECT_FLOAT_EQ(u1, row.uMax);
    EXPECT_FLOAT_EQ(v1, row.vMax);
  }
}

TEST_F(TextureDataTest, AnImageThatGoesAwayTakesItsTexturesWithIt) {
  ASSERT_TRUE(Open(TextureProfile(2048, 0, true)));
  // Kept past the image's life as a key for the lookup and not dereferenced after that.
  Loom::MemoryImage* address;
  {
    auto image = MakeImage(app_.get(), 100, 10, Translucent);
    address = image.get();
    ASSERT_TRUE(d3d_->PrepareImageTexture(*image));
    EXPECT_TRUE(d3d_->IsTextured(address));
    image->FreeTextureData();
    EXPECT_EQ(image->mTextureData, nullptr);
    // The textures are made once more, so the end of the block tests release by the destructor as
    // well as by FreeTextureData.
    ASSERT_TRUE(d3d_->PrepareImageTexture(*image));
  }
  EXPECT_FALSE(d3d_->IsTextured(address));
  // The fixture's tear-down finds no texture left alive.
}

}  // namespace
}  // namespace d3d_interface_test
