// Image links: the ".ilnk" text rules, texture paths relative to the image, atlas textures shared
// with use counts, and the reduced ratio.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/imagecodecs/image_codecs.h"
#include "framework/media/memory_image.h"
#include "framework/media/reduced_ratio.h"
#include "framework/media/shared_image_cache.h"
#include "support/scratch_folder.h"

namespace {

using Loom::SharedImageCache;

struct LinkCase {
  const char* text;
  int rect[4];
  const char* texture;
};

TEST(ImageLinkTest, TextRules) {
  const LinkCase cases[] = {
      {"texture=atlas.png\r\nrect=0,32,64,16\r\n", {0, 32, 64, 16}, "atlas.png"},
      // Blanks before a number are skipped, so the next digit becomes the separator.
      {"rect=0 32 64 16\r\n", {0, 2, 4, 6}, ""},
      // Line feeds alone: every line but the last loses its last character.
      {"texture=atlas.png\nrect=1,2,3,44", {1, 2, 3, 44}, "atlas.pn"},
      {"rect=1,2,3,4\nrect=5,6,7,80\n", {5, 6, 7, 8}, ""},
      // Not four numbers: the rectangle stays 0.
      {"rect=1,2,3\r\n", {0, 0, 0, 0}, ""},
      {"rect=1,2,3,4,5\r\nnoise\r\ntexture=a\\b.png", {1, 2, 3, 4}, "a\\b.png"},
      {"texture=first.png\r\ntexture=second.png\r\n", {0, 0, 0, 0}, "second.png"},
      {"", {0, 0, 0, 0}, ""},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.text);
    Loom::ImageLink link = Loom::ParseImageLink(c.text);
    EXPECT_EQ(std::vector<int>(link.rect, link.rect + 4), std::vector<int>(c.rect, c.rect + 4));
    EXPECT_EQ(link.texture, c.texture);
  }
}

TEST(ImageLinkTest, TexturePathsClimbFolders) {
  EXPECT_EQ(Loom::LinkedTexturePath("gfx/menu/x.png", "..\\shared\\atlas.png"), "gfx/shared\\atlas.png");
  EXPECT_EQ(Loom::LinkedTexturePath("gfx/x.png", "..\\shared\\atlas.png"), "shared\\atlas.png");
  EXPECT_EQ(Loom::LinkedTexturePath("gfx/button.png", "atlas.png"), "gfx/atlas.png");
  EXPECT_EQ(Loom::LinkedTexturePath("x.png", "atlas.png"), "atlas.png");
  EXPECT_EQ(Loom::LinkedTexturePath("a/b/c/x.png", "..\\..\\t.png"), "a/t.png");
}

class SharedImageCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SharedImageCache::Get().Clear();
    std::filesystem::create_directories(folder_ / "gfx");
    WriteAtlas();
    WriteText("gfx/button.ilnk", "texture=atlas.png\r\nrect=0,32,64,16\r\n");
    WriteText("gfx/knob.ilnk", "texture=atlas.png\r\nrect=8,0,4,4\r\n");
  }
  void TearDown() override { SharedImageCache::Get().Clear(); }

  // 64 by 64, each pixel its own value.
  void WriteAtlas() {
    ImageCodecs::Image atlas;
    uint32_t* bits = atlas.Allocate(64, 64);
    for (int i = 0; i < 64 * 64; ++i) bits[i] = 0xFF000000u | static_cast<uint32_t>(i);
    ASSERT_TRUE(ImageCodecs::WritePNG(folder_ / "gfx/atlas.png", atlas));
  }
  void WriteText(const std::string& name, const std::string& text) {
    std::ofstream(folder_ / name, std::ios::binary) << text;
  }
  std::string Path(const std::string& name) { return folder_ / name; }

  test_support::ScratchFolder folder_;
};

TEST_F(SharedImageCacheTest, LinkedImagesShareOneTexture) {
  SharedImageCache& cache = SharedImageCache::Get();
  std::string atlasPath = Path("gfx/atlas.png");
  {
    std::shared_ptr<Loom::MemoryImage> button = cache.GetLinkedImage(Path("gfx/button.png"), true);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->GetWidth(), 64);
    EXPECT_EQ(button->GetHeight(), 16);
    EXPECT_EQ(button->mAtlasRect.mY, 32);
    ASSERT_TRUE(button->GetAtlasParent());
    EXPECT_EQ(button->GetAtlasParent()->mPath, atlasPath);
    EXPECT_EQ(button->GetPixel(1, 0).ToInt() & 0xFFFFFF, 32u * 64u + 1u);
    EXPECT_EQ(cache.GetUseCount(atlasPath), 1);

    std::shared_ptr<Loom::MemoryImage> knob = cache.GetLinkedImage(Path("gfx/knob.png"), true);
    ASSERT_TRUE(knob);
    EXPECT_EQ(knob->GetAtlasParent(), button->GetAtlasParent());
    EXPECT_EQ(cache.GetUseCount(atlasPath), 2);
    knob.reset();
    EXPECT_EQ(cache.GetUseCount(atlasPath), 1);
  }
  // The last release drops the texture: the next request reads the file again.
  EXPECT_EQ(cache.GetUseCount(atlasPath), 0);
  std::filesystem::remove(Path("gfx/atlas.png"));
  EXPECT_FALSE(cache.GetLinkedImage(Path("gfx/button.png"), true));
}

TEST_F(SharedImageCacheTest, MissingLinksAndTextures) {
  SharedImageCache& cache = SharedImageCache::Get();
  // No link file: nothing cached, so a link made later is found.
  EXPECT_FALSE(cache.GetLinkedImage(Path("gfx/later.png"), true));
  WriteText("gfx/later.ilnk", "texture=atlas.png\r\nrect=0,0,2,2\r\n");
  EXPECT_TRUE(cache.GetLinkedImage(Path("gfx/later.png"), true));
  // A texture that cannot be loaded gives nothing; the link entry stays and is not re-read.
  WriteText("gfx/lost.ilnk", "texture=none.png\r\nrect=0,0,2,2\r\n");
  EXPECT_FALSE(cache.GetLinkedImage(Path("gfx/lost.png"), true));
  WriteText("gfx/lost.ilnk", "texture=atlas.png\r\nrect=0,0,2,2\r\n");
  EXPECT_FALSE(cache.GetLinkedImage(Path("gfx/lost.png"), true));
  // Release of a texture the cache does not know is ignored.
  Loom::MemoryImage stranger;
  cache.Release(&stranger);
}

TEST(ReducedRatioTest, SetReducesByTheDivisor) {
  struct Case {
    int a, b, numerator, denominator;
  };
  const Case cases[] = {{1024, 768, 4, 3}, {800, 600, 4, 3}, {5, 0, 1, 0}, {0, 7, 0, 1}, {1920, 1080, 16, 9}};
  for (const Case& c : cases) {
    ReducedRatio ratio;
    ratio.Set(c.a, c.b);
    EXPECT_EQ(ratio.mNumerator, c.numerator) << c.a << ":" << c.b;
    EXPECT_EQ(ratio.mDenominator, c.denominator) << c.a << ":" << c.b;
  }
  // 0:0 has no divisor: the ratio is left as it was.
  ReducedRatio ratio;
  ratio.Set(0, 0);
  EXPECT_EQ(ratio.mNumerator, 1);
  EXPECT_EQ(ratio.mDenominator, 1);
}

}  // namespace
