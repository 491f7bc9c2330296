// Images and fonts as resources: empty for missing files, reloaded in place when the file's
// write time moves, linked images from the shared cache, and loading by type name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "framework/imagecodecs/image_codecs.h"
#include "framework/media/memory_image.h"
#include "framework/media/resource_types.h"
#include "framework/media/shared_image_cache.h"
#include "support/scratch_folder.h"

namespace {

// Makes an image two rows high, so width * 2 pixels get the colour. A failed ASSERT_TRUE here
// returns from this helper only; the calling test runs on.
void WriteImage(const std::string& path, int width, uint32_t colour) {
  ImageCodecs::Image image;
  uint32_t* bits = image.Allocate(width, 2);
  for (int i = 0; i < width * 2; ++i) bits[i] = colour;
  ASSERT_TRUE(ImageCodecs::WritePNG(path, image));
}

// Sets access and write time alike, to a whole second, so a test need not wait for the clock to
// move.
void SetWriteTime(const std::string& path, time_t seconds) {
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class ResourceTypesTest : public ::testing::Test {
 protected:
  // The cache is one object for the whole process, so entries left in it would reach the next
  // test.
  void TearDown() override { Loom::SharedImageCache::Get().Clear(); }
  test_support::ScratchFolder folder_;
};

TEST_F(ResourceTypesTest, MissingFilesGiveEmptyResources) {
  Loom::ResourceImage image(folder_ / "none.png", "");
  EXPECT_TRUE(image.is_empty());
  // An empty image counts as in use, while the empty font below does not.
  EXPECT_TRUE(image.is_in_use());
  EXPECT_EQ(image.memory_size(), 0u);
  // Nothing is checked after this call: it only has to return without a crash or an exception.
  image.reload();
  Loom::ResourceFont font(folder_ / "none.txt", "");
  EXPECT_TRUE(font.is_empty());
  EXPECT_FALSE(font.is_in_use());
  font.reload();
}

TEST_F(ResourceTypesTest, TouchedFileReloadsIntoTheSameImage) {
  std::string path = folder_ / "a.png";
  WriteImage(path, 2, 0xFF112233);
  SetWriteTime(path, 1000000);
  Loom::ResourceImage resource(path, "");
  ASSERT_FALSE(resource.is_empty());
  EXPECT_FALSE(resource.is_in_use());
  // A raw pointer, so that holding it adds no owner; it is compared after the reload to show that
  // the object was kept.
  Loom::Image* before = resource.mImage.get();
  EXPECT_EQ(before->GetWidth(), 2);
  int notified = 0;
  resource.add_reload_listener([&] { ++notified; });

  resource.reload();  // unchanged
  EXPECT_EQ(notified, 0);
  WriteImage(path, 3, 0xFF445566);
  // Must follow WriteImage, since writing the file stamps it with the current time.
  SetWriteTime(path, 2000000);
  resource.reload();
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(resource.mImage.get(), before);
  EXPECT_EQ(before->GetWidth(), 3);
  EXPECT_EQ(before->GetPixel(0, 0).ToInt(), 0xFF445566u);
}

TEST_F(ResourceTypesTest, LinkedImagesComeFromTheCacheAndNeverReload) {
  std::filesystem::create_directories(folder_ / "gfx");
  WriteImage(folder_ / "gfx/atlas.png", 8, 0xFF0000FF);
  // b.png is never written, so the picture can only come through the link: 4 by 2 pixels starting
  // at column 2 of the 8 by 2 atlas. The temporary stream closes at the end of this statement,
  // before the resource reads the file.
  std::ofstream(folder_ / "gfx/b.ilnk", std::ios::binary) << "texture=atlas.png\r\nrect=2,0,4,2\r\n";
  Loom::ResourceImage resource(folder_ / "gfx/b.png", "");
  ASSERT_FALSE(resource.is_empty());
  EXPECT_EQ(resource.mImage->GetWidth(), 4);
  EXPECT_TRUE(resource.mImage->GetAtlasParent());
  EXPECT_TRUE(resource.mColorWatcher.path.empty());
  int notified = 0;
  resource.add_reload_listener([&] { ++notified; });
  resource.ReloadImage();
  EXPECT_EQ(notified, 0);
}

TEST_F(ResourceTypesTest, ManagerLoadsByTypeName) {
  std::string path = folder_ / "a.png";
  WriteImage(path, 2, 0xFF112233);
  Loom::MakersResourceManager manager;
  // Has to run before the loaders are registered; afterwards the same call succeeds.
  EXPECT_THROW(manager.LoadImageResource(path), std::string);
  manager.RegisterFrameworkLoader("loom::image");
  manager.RegisterFrameworkLoader("loom::font");
  std::shared_ptr<Loom::Image> image = manager.LoadImageResource(path);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->mPath, path);
  // With a loader registered, a missing file gives a null pointer instead of an exception.
  EXPECT_FALSE(manager.LoadImageResource(folder_ / "none.png"));
  EXPECT_FALSE(manager.LoadFontResource(folder_ / "none.txt"));
}

}  // namespace
