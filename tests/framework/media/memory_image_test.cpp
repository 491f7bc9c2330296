/*
 * Checks that a memory image and the data derived from its pixels stay in step. Pixels may be
 * plain, packed by a purge, or a palette with indices; the tests move images between these forms
 * and read them back through Bits, whose GetBits call allocates or unpacks plain pixels on demand.
 * A null check on mBits therefore has to come before Bits. Run tables and native values are built
 * on request and freed by a change, so tests request them, change the image and look at the cache
 * fields. The registry tests create the application first, then images that attach themselves to
 * it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <random>
#include <set>
#include <vector>

#include "framework/media/memory_image.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/recording_services.h"
#include "memory_image_fixture.h"

using Loom::MemoryImage;
using Loom::NativePixelFormat;
using media_test::Bits;
using media_test::Loose;

namespace {

// Blue starts at bit 0, so its shift is left at the default; the expected 565 values below rely on
// that.
NativePixelFormat Format565() {
  NativePixelFormat f;
  f.mRedMask = 0xF800;
  f.mGreenMask = 0x07E0;
  f.mBlueMask = 0x001F;
  f.mRedBits = 5;
  f.mGreenBits = 6;
  f.mBlueBits = 5;
  f.mRedShift = 11;
  f.mGreenShift = 5;
  return f;
}

NativePixelFormat Format8888() {
  NativePixelFormat f;
  f.mRedMask = 0xFF0000;
  f.mGreenMask = 0xFF00;
  f.mBlueMask = 0xFF;
  f.mRedBits = f.mGreenBits = f.mBlueBits = 8;
  f.mRedShift = 16;
  f.mGreenShift = 8;
  return f;
}

// Compressible but not uniform: runs of a few colours.
std::vector<uint32_t> Stripes(int count) {
  // Seven pixels share a colour and the pattern repeats after 35. Stripes(4) is therefore plain
  // opaque black, and in Stripes(12) the colour changes at index 7.
  std::vector<uint32_t> pixels(count);
  for (int i = 0; i < count; ++i) pixels[i] = 0xFF000000u | uint32_t((i / 7) % 5) * 0x204060u;
  return pixels;
}

// The fixed seed gives the same pixels on each run, so whether they compress does not vary between
// runs.
std::vector<uint32_t> Noise(int count) {
  std::mt19937 random(12345);
  std::vector<uint32_t> pixels(count);
  for (auto& p : pixels) p = random();
  return pixels;
}

}  // namespace

// Each case: an image, the format for the additive table (null: the alpha table), the bytes.
struct RunLengthCase {
  const char* name;
  int width;
  int height;
  std::vector<uint32_t> pixels;
  // With neither flag set the alpha table is tested; additive565 wins if both are set.
  bool additive565;
  bool additive8888;
  // One byte per pixel: how many pixels of the same class remain in its row, itself included,
  // capped at 255. The returned pointer carries no length, so the size of this vector also decides
  // how many bytes are compared.
  std::vector<uint8_t> expected;
};

TEST(MemoryImageRunLengths, TableOfRows) {
  // For 300 equal pixels the remaining count runs from 300 down to 1. The 46 counts from 300 to
  // 255 all store 255, then 254 to 1 follow, which makes 300 bytes.
  std::vector<uint8_t> long_run(46, 255);
  for (int n = 254; n >= 1; --n) long_run.push_back(uint8_t(n));
  // Black by native value: transparent white premultiplies to black, and 0x010101 drops out of
  // 565 but not of 8888.
  const std::vector<uint32_t> additive_row = {0xFF000000, 0x00FFFFFF, 0xFF010101, 0xFFFFFFFF, 0xFF808080};
  const RunLengthCase cases[] = {
      {"alpha classes", 6, 1, {0x00000000, 0x00FFFFFF, 0xFF000000, 0x80000000, 0x80FFFFFF, 0x80123456}, false, false,
       {2, 1, 1, 3, 2, 1}},
      {"300 transparent", 300, 1, std::vector<uint32_t>(300, 0x00000000), false, false, long_run},
      {"width 1", 1, 3, {0x00000000, 0x00000000, 0xFF000000}, false, false, {1, 1, 1}},
      {"runs stop at the row end", 3, 2, std::vector<uint32_t>(6, 0xFFFFFFFF), false, false, {3, 2, 1, 3, 2, 1}},
      {"additive 565", 5, 1, additive_row, true, false, {3, 2, 1, 2, 1}},
      {"additive 8888", 5, 1, additive_row, false, true, {2, 1, 3, 2, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Loose image(c.pixels, c.width, c.height);
    const uint8_t* bytes = c.additive565    ? image.GetRLAdditiveData(Format565())
                           : c.additive8888 ? image.GetRLAdditiveData(Format8888())
                                            : image.GetRLAlphaData();
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + c.expected.size()), c.expected);
    // The palette form gives the same table.
    Loose palettized(c.pixels, c.width, c.height);
    // Converted before any table is requested, so the table has to be built from the palette form
    // and not taken from an earlier cache.
    ASSERT_TRUE(palettized.Palletize());
    const uint8_t* from_palette = c.additive565    ? palettized.GetRLAdditiveData(Format565())
                                  : c.additive8888 ? palettized.GetRLAdditiveData(Format8888())
                                                   : palettized.GetRLAlphaData();
    EXPECT_EQ(std::vector<uint8_t>(from_palette, from_palette + c.expected.size()), c.expected);
  }
}

// A channel becomes c x (alpha + 1) >> 8, so alpha 255 leaves it unchanged and alpha 0 clears it.
// For 0x80FF8040 the factor is 129: 255, 128 and 64 become 128, 64 and 32. In 565 these shrink to
// 16, 16 and 4, packed as 0x8204, with the alpha kept in the top byte.
TEST(MemoryImageCaches, NativeValuesPremultiplyByAlphaPlusOne) {
  const std::vector<uint32_t> pixels = {0xFFFFFFFF, 0x00FFFFFF, 0x80FF8040, 0xFF102030, 0xFF010101};
  Loose image(pixels, 5, 1);
  const uint32_t* native = image.GetNativeAlphaData(Format565());
  EXPECT_EQ(std::vector<uint32_t>(native, native + 5),
            (std::vector<uint32_t>{0xFF00FFFF, 0x00000000, 0x80008204, 0xFF001106, 0xFF000000}));
  // This request names another format and still gets the 565 values: the cache is not keyed by
  // format, so it must be freed before a new format takes effect.
  EXPECT_EQ(image.GetNativeAlphaData(Format8888()), native) << "kept until the pixels change";

  image.MarkBitsChanged();
  EXPECT_EQ(image.mNativeAlphaData, nullptr);
  native = image.GetNativeAlphaData(Format8888());
  EXPECT_EQ(std::vector<uint32_t>(native, native + 5),
            (std::vector<uint32_t>{0xFFFFFFFF, 0x00000000, 0x80804020, 0xFF102030, 0xFF010101}));
}

TEST(MemoryImageCaches, ChangesFreeEveryCache) {
  Loose image(Stripes(12), 4, 3);
  image.GetNativeAlphaData(Format565());
  image.GetRLAlphaData();
  image.GetRLAdditiveData(Format565());
  const int changes = image.mChangeCount;
  {
    // The rectangle starts at column 1 of row 2, which is pixel 2 x 4 + 1 = 9. The inner block
    // ends the lock before the checks run.
    MemoryImage::Lock lock(&image, Loom::Rect(1, 2, 1, 1), 2);
    *lock.mBits = 0x80000000;
  }
  EXPECT_EQ(image.mChangeCount, changes + 1);
  EXPECT_EQ(image.mNativeAlphaData, nullptr);
  EXPECT_EQ(image.mRLAlphaData, nullptr);
  EXPECT_EQ(image.mRLAdditiveData, nullptr);
  EXPECT_TRUE(image.mHasAlpha) << "the unlock rescans";
  // Row 2 was one opaque run, 4 3 2 1, so this byte was 3. The half transparent pixel now forms a
  // run of its own.
  EXPECT_EQ(image.GetRLAlphaData()[9], 1);
}

TEST(MemoryImageLocks, ReadOnlyLocksChangeNothing) {
  Loose image(Stripes(12), 4, 3);
  const int changes = image.mChangeCount;
  {
    MemoryImage::Lock lock(&image, Loom::Rect(1, 2, 2, 1), 1);
    EXPECT_EQ(lock.mBits, image.GetBits() + 2 * 4 + 1);
    // The pitch is in bytes and spans the whole image row, 4 pixels of 4 bytes, not the locked
    // width of 2.
    EXPECT_EQ(lock.mPitch, 16);
  }
  EXPECT_EQ(image.mChangeCount, changes);
  // Modes 0 and 3 both count as a change even though nothing is written. The count carries over
  // between the passes, hence one more for mode 3.
  for (int mode : {0, 3}) {
    { MemoryImage::Lock lock(&image, Loom::Rect(0, 0, 1, 1), mode); }
    EXPECT_EQ(image.mChangeCount, changes + 1 + (mode == 3)) << "mode " << mode;
  }
}

TEST(MemoryImagePixels, CreateGivesZerosAndBothFlagsUntilTheScan) {
  MemoryImage image(nullptr);
  image.Create(3, 2);
  // Create only records the size; the buffer appears with the first GetBits, zeroed and followed
  // by a guard word at index width x height.
  EXPECT_EQ(image.mBits, nullptr);
  EXPECT_FALSE(image.mPurgeWish);
  EXPECT_EQ(Bits(image), std::vector<uint32_t>(6, 0));
  EXPECT_EQ(image.mBits.load()[6], MemoryImage::kGuardWord);
  EXPECT_TRUE(image.mHasTrans);
  EXPECT_TRUE(image.mHasAlpha);
  image.RescanAlpha();
  // The two flags are separate: mHasTrans reports pixels of alpha 0, mHasAlpha those between clear
  // and opaque. An all-zero image sets just the first.
  EXPECT_TRUE(image.mHasTrans);
  EXPECT_FALSE(image.mHasAlpha);
}

TEST(MemoryImagePixels, ForcedAlphaSurvivesTheScan) {
  MemoryImage image(nullptr);
  image.SetForcedAlphaMode(false, true);
  // A real scan of these pixels would give the opposite of both forced flags, so the checks cannot
  // pass by accident.
  const std::vector<uint32_t> opaque_and_clear = {0xFF000000, 0x00000000};
  image.SetBits(opaque_and_clear.data(), 2, 1, true);
  image.RescanAlpha();
  EXPECT_FALSE(image.mHasTrans);
  EXPECT_TRUE(image.mHasAlpha);
}

TEST(MemoryImagePixels, SetBitsCopiesAndMovesTheGuard) {
  Loose image(Stripes(6), 3, 2);
  const int changes = image.mChangeCount;
  // Passing the image its own buffer at the same size is a no-op, even with commit set.
  image.SetBits(image.GetBits(), 3, 2, true);
  EXPECT_EQ(image.mChangeCount, changes) << "its own pixels change nothing";

  const std::vector<uint32_t> bigger = Stripes(20);
  image.SetBits(bigger.data(), 5, 4, false);
  EXPECT_EQ(image.GetWidth(), 5);
  EXPECT_EQ(image.GetHeight(), 4);
  EXPECT_EQ(Bits(image), bigger);
  EXPECT_EQ(image.mBits.load()[20], MemoryImage::kGuardWord);
  EXPECT_TRUE(image.mNeedsAlphaScan) << "no commit, no scan";

  image.Clear();
  EXPECT_EQ(Bits(image), std::vector<uint32_t>(20, 0));
}

TEST(MemoryImagePixels, AHugePixelCountFailsTheAllocation) {
  MemoryImage image(nullptr);
  // The product is 2^32, which wraps to 0 in 32 bits. Create accepts the size, and the failure
  // comes when the pixels are needed.
  image.Create(65536, 65536);
  EXPECT_THROW(image.GetBits(), std::bad_alloc);
  EXPECT_EQ(image.mBits, nullptr);
  image.Create(2, 2);
  EXPECT_EQ(Bits(image), std::vector<uint32_t>(4, 0));

  // The source holds a single pixel, so SetBits has to fail before it copies. The old size and
  // pixels must survive the throw.
  const uint32_t one = 0;
  EXPECT_THROW(image.SetBits(&one, 65536, 65536, false), std::bad_alloc);
  EXPECT_EQ(image.GetWidth(), 2);
  EXPECT_EQ(Bits(image), std::vector<uint32_t>(4, 0));
}

TEST(MemoryImagePurge, RoundTripIsExactAndThePackedCopyIsReused) {
  const std::vector<uint32_t> pixels = Stripes(64 * 32);
  Loose image(pixels, 64, 32);
  image.mPurgeWish = false;
  // The counters are static and shared with other tests, so only differences from these starting
  // values mean anything.
  const int compressions = MemoryImage::CompressionCount();
  const int restores = MemoryImage::RestoreCount();

  image.PurgeBits();
  EXPECT_TRUE(image.mPurgeWish);
  EXPECT_EQ(image.mBits, nullptr);
  ASSERT_NE(image.mPackedBits, nullptr);
  EXPECT_GT(image.mPackedSize, 0);
  EXPECT_LT(image.mPackedSize, 64 * 32 * 4);
  // 172 is the size reported for an image that holds no pixels of its own; plain and packed bytes
  // are added as far as they exist.
  EXPECT_EQ(image.GetMemorySize(), 172 + image.mPackedSize);
  EXPECT_EQ(MemoryImage::CompressionCount(), compressions + 1);

  EXPECT_EQ(Bits(image), pixels);
  EXPECT_EQ(image.mBits.load()[64 * 32], MemoryImage::kGuardWord);
  EXPECT_EQ(MemoryImage::RestoreCount(), restores + 1);
  EXPECT_NE(image.mPackedBits, nullptr) << "restoring keeps the packed copy";
  EXPECT_EQ(image.GetMemorySize(), 172 + 64 * 32 * 4 + image.mPackedSize);

  image.PurgeBits();
  EXPECT_EQ(MemoryImage::CompressionCount(), compressions + 1) << "the second purge reuses the copy";
  EXPECT_EQ(image.mBits, nullptr);
  EXPECT_EQ(Bits(image), pixels);

  // The read above has brought the plain pixels back, so the packed copy can go. Kept, it would
  // let a later purge and restore bring back outdated pixels.
  image.MarkBitsChanged();
  EXPECT_EQ(image.mPackedBits, nullptr);
  EXPECT_EQ(image.mPackedSize, 0);
  image.PurgeBits();
  EXPECT_EQ(MemoryImage::CompressionCount(), compressions + 2);
}

TEST(MemoryImagePurge, NoiseStaysPlainAndDropsTheWish) {
  const std::vector<uint32_t> pixels = Noise(32 * 32);
  Loose image(pixels, 32, 32);
  image.PurgeBits();
  // Packing that does not make the pixels smaller is discarded. Clearing the wish records that the
  // image stays plain.
  EXPECT_NE(image.mBits, nullptr);
  EXPECT_EQ(image.mPackedBits, nullptr);
  EXPECT_EQ(image.mPackedSize, 0);
  EXPECT_FALSE(image.mPurgeWish);
  EXPECT_EQ(Bits(image), pixels);
}

TEST(MemoryImagePurge, CreateForgetsThePackedPixels) {
  Loose image(Stripes(64), 8, 8);
  image.PurgeBits();
  ASSERT_NE(image.mPackedBits, nullptr);
  // The new shape also has 64 pixels, so leftover packed data would fit it exactly; the zeros show
  // that it was not unpacked.
  image.Create(16, 4);
  EXPECT_EQ(image.mPackedBits, nullptr);
  EXPECT_EQ(Bits(image), std::vector<uint32_t>(64, 0));
}

TEST(MemoryImagePalette, TwoHundredFiftySixColoursInOrderOfFirstAppearance) {
  // Colours appear in a scrambled order, each many times.
  std::vector<uint32_t> order;
  // 167 is odd, so i x 167 modulo 256 takes each value from 0 to 255 once, starting 0, 167, 78.
  for (uint32_t i = 0; i < 256; ++i) order.push_back(0xFF000000u | ((i * 167u) % 256u) * 0x010203u);
  std::vector<uint32_t> pixels;
  for (int round = 0; round < 3; ++round) pixels.insert(pixels.end(), order.begin(), order.end());
  Loose image(pixels, 64, 12);
  ASSERT_TRUE(image.Palletize());
  EXPECT_TRUE(image.mPalletized);
  EXPECT_EQ(image.mBits, nullptr);
  EXPECT_EQ(std::vector<uint32_t>(image.mPalette, image.mPalette + 256), order);
  // Palette slots are given out at first sight, so the three rounds repeat the indices 0 to 255.
  for (size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(image.mPaletteIndices[i], i % 256) << i;
  EXPECT_TRUE(image.Palletize()) << "already in the palette form";
}

TEST(MemoryImagePalette, TwoHundredFiftySevenColoursFailAndKeepThePixels) {
  std::vector<uint32_t> pixels;
  // For i = 256 the product carries into the alpha byte, which is already full, leaving
  // 0xFF010100. That differs from the 256 greys before it and is the colour too many.
  for (uint32_t i = 0; i < 257; ++i) pixels.push_back(0xFF000000u | (i * 0x010101u));
  pixels.push_back(pixels[5]);
  Loose image(pixels, 258, 1);
  EXPECT_FALSE(image.Palletize());
  EXPECT_FALSE(image.mPalletized);
  // A failed conversion must leave no partial palette behind, as the image goes on using its plain
  // pixels.
  EXPECT_EQ(image.mPalette, nullptr);
  EXPECT_EQ(image.mPaletteIndices, nullptr);
  EXPECT_EQ(Bits(image), pixels);
}

TEST(MemoryImagePalette, ScanOfThePaletteSeesOnlyTheColoursFound) {
  // Two palette entries are in use. A scan that ran past them could take an unused entry for a
  // clear pixel and set mHasTrans.
  Loose image({0xFF000000, 0x80FFFFFF, 0xFF000000}, 3, 1);
  ASSERT_TRUE(image.Palletize());
  image.MarkBitsChanged();
  image.RescanAlpha();
  EXPECT_FALSE(image.mHasTrans);
  EXPECT_TRUE(image.mHasAlpha);
  EXPECT_EQ(image.GetNativeAlphaData(Format8888())[1], 0x80808080u);
}

namespace {

// Logs the image of each texture drop in call order, so tests can check both the number and the
// sequence.
class DroppingDirect3D : public app_test::RecordingDirect3D {
public:
  void DropImageTexture(Loom::RegisteredImage* image) override { dropped.push_back(image); }
  std::vector<Loom::RegisteredImage*> dropped;
};

// An application whose live-image set and Direct3D interface the tests can see.
class RegistryApp : public Loom::LoomAppBase {
public:
  RegistryApp() {
    auto d3d = std::make_unique<DroppingDirect3D>();
    // The raw pointer is taken before the move, since the unique_ptr is null afterwards. The
    // application owns the interface, so the pointer is good while mD3DInterface holds it.
    direct3D = d3d.get();
    mD3DInterface = std::move(d3d);
  }
  const std::set<Loom::RegisteredImage*>& images() const { return mRegisteredImages; }
  DroppingDirect3D* direct3D;
};

}  // namespace

// With textures, the pixels and the size come from them (the Direct3D renderer's tests).
TEST(MemoryImageTexture, WithoutTexturesPixelsAndSizeComeFromTheBits) {
  Loose image(Stripes(4), 2, 2);
  EXPECT_EQ(image.GetPixel(1, 0), Loom::Color(Stripes(4)[1]));
  EXPECT_EQ(image.GetMemorySize(), 172 + 16);

  MemoryImage atlas(nullptr);
  const int rect[4] = {0, 0, 1, 1};
  atlas.SetAtlasParent(std::make_shared<Loose>(Stripes(4), 2, 2), rect);
  // An atlas image does not count its parent's pixels.
  EXPECT_EQ(atlas.GetMemorySize(), 172);
}

TEST(MemoryImageRegistry, ImagesRegisterForTheirLifeAndDropTheirTexture) {
  RegistryApp app;
  Loom::RegisteredImage* first_address = nullptr;
  {
    MemoryImage first;
    first_address = &first;
    // No owner was passed: the default constructor finds the current application, which must
    // therefore exist already.
    EXPECT_EQ(first.mOwnerApp, &app);
    first.SetBits(Stripes(4).data(), 2, 2, true);
    first.PurgeBits();
    MemoryImage copy(first);
    EXPECT_EQ(app.images(), (std::set<Loom::RegisteredImage*>{&first, &copy}));
    EXPECT_EQ(Bits(copy), Stripes(4));
    // Copying has to unpack the source to read it, and then returns it to its purged state.
    EXPECT_EQ(first.mBits, nullptr) << "the source is purged again";
    first.FreeTextureData();
    EXPECT_EQ(app.direct3D->dropped, std::vector<Loom::RegisteredImage*>{&first});
  }
  EXPECT_TRUE(app.images().empty());
  // One explicit drop plus one from each destructor. Locals are destroyed in reverse order, so the
  // copy goes before first, whose address is the last entry.
  EXPECT_EQ(app.direct3D->dropped.size(), 3u);
  EXPECT_EQ(app.direct3D->dropped.back(), first_address);
}

TEST(MemoryImageRegistry, TheApplicationFreesAndRebuildsEveryLiveImage) {
  RegistryApp app;
  MemoryImage plain;
  plain.SetBits(Stripes(4).data(), 2, 2, true);
  plain.GetRLAlphaData();
  plain.GetNativeAlphaData(Format565());
  MemoryImage palettized;
  palettized.SetBits(Stripes(4).data(), 2, 2, true);
  // Set by hand without calling Palletize, so the flag is on while no palette exists.
  // RebuildImages must act on the flag and build it, and leave the unflagged image without one.
  palettized.mPalletized = true;

  app.FreeImageNativeData();
  EXPECT_EQ(plain.mNativeAlphaData, nullptr);
  EXPECT_NE(plain.mRLAlphaData, nullptr) << "the alpha runs do not depend on the native format";
  app.FreeImageCaches();
  EXPECT_EQ(plain.mRLAlphaData, nullptr);
  // One drop for each of the two live images, counted over both calls above.
  EXPECT_EQ(app.direct3D->dropped.size(), 2u);

  app.RebuildImages();
  EXPECT_EQ(plain.mPalette, nullptr);
  ASSERT_NE(palettized.mPalette, nullptr);
  EXPECT_EQ(palettized.mBits, nullptr);
}
