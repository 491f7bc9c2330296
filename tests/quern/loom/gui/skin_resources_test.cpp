// The skin's caches of images, fonts and frame tables, the resources named by nodes, and a
// group that cannot load.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "framework/media/memory_image.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/recording_services.h"
#include "src/quern/loom/animation_data.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/paths.h"
#include "tests/framework/media/counting_resources.h"
#include "tests/quern/loom/gui/resource_shelf.h"
#include "tests/quern/loom/xml_files.h"
#include "win32/files.h"

namespace ql = quern::loom;
using quern::math::Dimensions2;

namespace {

// Each test reads a fresh common skin, built over two sources: the shelf answers lookups by
// resource id, and the counting manager behind files_ answers requests by file path. Tests put a
// resource in one of them, ask the skin, then read the lookup counts to tell a cached answer from
// a new request.
class SkinResourcesTest : public ::testing::Test {
 protected:
  // The factory has to be in place before CreateResourceManager, because that call runs it and so
  // fills files_, which the tests use without a null check.
  void SetUp() override {
    app_test::InstallRecordingServices();
    Loom::GetAppServiceFactories().makersResourceManager = [this] {
      auto files = std::make_unique<media_test::CountingResources>();
      // The plain pointer is taken before the return hands ownership to the application, so it is
      // good only while app_ keeps its manager.
      files_ = files.get();
      return files;
    };
    app_ = std::make_unique<Loom::LoomAppBase>();
    app_->CreateResourceManager();
    ql::set_language_id("ru");
    skin_ = std::make_unique<ql::Skin>(&shelf_, skin_file(), "ru", "", true);
  }
  // Undone in reverse: the skin goes before the application whose manager serves it, and the
  // language id, which outlives the fixture, is emptied for the next test.
  void TearDown() override {
    skin_.reset();
    app_.reset();
    ql::set_language_id("");
    app_test::RemoveServices();
  }
  // A small common skin of nodes naming files and ids.
  std::string skin_file() {
    return xml_test::write_bytes(folder_ / "skin.xml",
                                 "<root><logo path=\"a\"/><icon path=\"icons/i%n%.png\"/><bare/>"
                                 "<title id=\"font.title\"/><loose id=\"font.none\"/></root>");
  }
  // The name is both the key the manager serves the image under and the image's own mPath, by
  // which frame tables are later found from the image alone.
  std::shared_ptr<Loom::MemoryImage> serve_image(const std::string& name, int width = 4, int height = 2) {
    auto image = std::make_shared<Loom::MemoryImage>(nullptr);
    image->Create(width, height);
    image->mPath = name;
    files_->images[name] = image;
    return image;
  }

  test_support::ScratchFolder folder_;
  test_support::ResourceShelf shelf_;
  media_test::CountingResources* files_ = nullptr;
  std::unique_ptr<Loom::LoomAppBase> app_;
  std::unique_ptr<ql::Skin> skin_;
};

TEST_F(SkinResourcesTest, AnImageLoadsOncePerPathAndAFailureIsRemembered) {
  auto image = serve_image("data/a.png");
  EXPECT_EQ(skin_->get_image("data/a.png"), image);
  // load_image answers from the same cache as get_image, so the count below is still 1 after both
  // calls.
  EXPECT_EQ(skin_->load_image("data/a.png"), image);
  // The language's local file was asked for first, once.
  EXPECT_EQ(files_->lookups[ql::resource_local_path("data/a.png")], 1);
  EXPECT_EQ(files_->lookups["data/a.png"], 1);

  // Without the cache every request loads and nothing stays.
  EXPECT_EQ(skin_->get_image("data/b.png", true), nullptr);
  EXPECT_EQ(skin_->get_image("data/b.png", true), nullptr);
  EXPECT_EQ(files_->lookups["data/b.png"], 2);

  EXPECT_EQ(skin_->get_image("data/c.png"), nullptr);
  // The file turns up only after the failure was cached. The empty entry keeps answering null,
  // with no new lookup, until the cache is cleared.
  auto late = serve_image("data/c.png");
  EXPECT_EQ(skin_->get_image("data/c.png"), nullptr);
  EXPECT_EQ(files_->lookups["data/c.png"], 1);
  skin_->clear_image_cache();
  EXPECT_EQ(skin_->get_image("data/c.png"), late);
}

TEST_F(SkinResourcesTest, TheLanguagesLocalFileWinsOverTheCommonOne) {
  serve_image("data/a.png");
  auto local = serve_image(ql::resource_local_path("data/a.png"));
  EXPECT_EQ(skin_->get_image("data/a.png"), local);
  EXPECT_EQ(files_->lookups["data/a.png"], 0);
}

TEST_F(SkinResourcesTest, FontPathsMeetWhateverTheirSlashesAndCase) {
  auto font = std::make_shared<test_support::NamedFont>();
  files_->fonts["fonts/big.txt"] = font;
  // The path is lower-cased and its backslashes turned before the lookup: "Fonts\\Big.TXT" asks
  // for "fonts/big.txt", the one name the manager knows.
  EXPECT_EQ(skin_->get_font("Fonts\\Big.TXT"), font);
  EXPECT_EQ(skin_->get_font("fonts/big.txt"), font);
  EXPECT_EQ(files_->lookups["fonts/big.txt"], 1);
  EXPECT_EQ(skin_->get_font(""), nullptr);
  // A font that cannot load is not remembered.
  EXPECT_EQ(skin_->get_font("fonts/none.txt"), nullptr);
  EXPECT_EQ(skin_->get_font("fonts/none.txt"), nullptr);
  EXPECT_EQ(files_->lookups["fonts/none.txt"], 2);
  skin_->clear_font_cache();
  EXPECT_EQ(skin_->get_font("FONTS/BIG.txt"), font);
  EXPECT_EQ(files_->lookups["fonts/big.txt"], 2);
}

TEST_F(SkinResourcesTest, FontsLoadedWithAGroupAreFoundByTheirPath) {
  ASSERT_TRUE(shelf_.ParseManifestFile(xml_test::write_bytes(
      folder_ / "fonts.xml",
      "<ResourceManifest>\n<Resources id=\"g\">\n<Font id=\"font.small\" path=\"Fonts\\Small.txt\"/>\n"
      "<Font id=\"font.idle\" path=\"fonts/idle.txt\"/>\n</Resources>\n</ResourceManifest>\n")));
  // Only font.small is put on the shelf, so font.idle stays declared without being loaded. The
  // skin has to join the manifest's path with the shelf's font through their shared id.
  auto small = std::make_shared<test_support::NamedFont>();
  shelf_.add_font("font.small", small);
  skin_->cache_resource_fonts();
  EXPECT_EQ(skin_->get_font("fonts/small.txt"), small);
  EXPECT_EQ(files_->lookups["fonts/small.txt"], 0);
  // A declared font that is not loaded is not entered.
  EXPECT_EQ(skin_->get_font("fonts/idle.txt"), nullptr);
}

TEST_F(SkinResourcesTest, NodesNameImagesUnderTheDataFolderAndFontsById) {
  // The node's path "a" becomes "data/a": the folder is put in front and no extension is added.
  auto logo = serve_image("data/a");
  EXPECT_EQ(skin_->image_at("root/logo"), logo);
  EXPECT_EQ(skin_->image_at("root/bare"), nullptr);
  quern::PathPlaceholderMap placeholders;
  placeholders.set("%n%", "7");
  auto icon = serve_image("data/icons/i7.png");
  EXPECT_EQ(skin_->image_at("root/icon", placeholders), icon);
  const size_t asked = files_->lookups.size();
  EXPECT_EQ(skin_->image_at("root/bare"), nullptr);
  EXPECT_EQ(files_->lookups.size(), asked);

  auto title = std::make_shared<test_support::NamedFont>();
  shelf_.add_font("font.title", title);
  EXPECT_EQ(skin_->font_at("root/title"), title);
  EXPECT_EQ(skin_->font_at("root/bare"), nullptr);
  // A node without an id gives null, but an id naming a font that is not loaded throws.
  EXPECT_THROW(skin_->font_at("root/loose"), std::runtime_error);
}

TEST_F(SkinResourcesTest, FrameTablesComeFromTheFileBesideTheImageOrAGrid) {
  ASSERT_TRUE(CreateDirectoryA((folder_ / "fx").c_str(), nullptr));
  // Version 0, two frames of 25 bytes (version, left, top, right, bottom, offset x, offset y),
  // then the frame box 16 x 8.
  std::string table("\x00\x02\x00\x00\x00", 5);
  const int frames[2][6] = {{0, 0, 5, 6, 1, 2}, {5, 0, 9, 7, 3, 0}};
  for (const auto& frame : frames) {
    table += '\0';
    // Each number is four bytes, low byte first. Writing only the low byte is enough because no
    // value here exceeds 9; with the version byte a frame comes to 1 + 6 * 4 = 25 bytes.
    for (int v : frame) table += std::string{char(v), '\0', '\0', '\0'};
  }
  // The length is given because the text holds zero bytes, which would otherwise end it after the
  // first one.
  table += std::string("\x10\0\0\0\x08\0\0\0", 8);
  xml_test::write_bytes(folder_ / "fx/star_anim.dat", table);

  // The table's name comes from the image's: star.png leads to star_anim.dat in the same folder.
  // Only the table is on disk; the image is served from memory.
  const std::string star = folder_ / "fx/star.png";
  auto image = serve_image(star, 32, 8);
  std::shared_ptr<ql::AnimationData> data = skin_->animation_data(image.get());
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->frame_count(), 2);
  EXPECT_EQ(data->frame_dimensions(), Dimensions2<int>(16, 8));
  // The offset comes first in a frame but last in the file, so the row 5, 0, 9, 7, 3, 0 reads back
  // as 3, 0, 5, 0, 9, 7.
  EXPECT_EQ(data->frame(1), (ql::AnimationFrame{3, 0, 5, 0, 9, 7}));
  EXPECT_EQ(skin_->animation_data(star), data);

  // Without a table: the image's own grid, kept under its path.
  auto plain = serve_image(folder_ / "fx/plain.png", 32, 8);
  // Two columns split the 32 x 8 image into two frames of 16 x 8.
  plain->mCelColumns = 2;
  std::shared_ptr<ql::AnimationData> grid = skin_->animation_data(folder_ / "fx/plain.png");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->frame_count(), 2);
  EXPECT_EQ(grid->frame_dimensions(), Dimensions2<int>(16, 8));
  EXPECT_EQ(skin_->animation_data(plain.get()), grid);
  EXPECT_EQ(skin_->animation_data(folder_ / "fx/none.png"), nullptr);

  // An image made in memory gets a new grid every time.
  auto made = std::make_shared<Loom::MemoryImage>(nullptr);
  made->Create(8, 8);
  auto first = skin_->animation_data(made.get());
  ASSERT_NE(first, nullptr);
  EXPECT_NE(skin_->animation_data(made.get()), first);

  // The size-and-grid form without a file, cached only under a path.
  auto sized = skin_->animation_data(folder_ / "fx/sheet.png", Dimensions2<int>(30, 20), Dimensions2<int>(3, 2));
  EXPECT_EQ(sized->frame_count(), 6);
  EXPECT_EQ(sized->frame_dimensions(), Dimensions2<int>(10, 10));
  // The path alone is the key: the 1 x 1 size and grid given here are ignored, and the six frames
  // of 10 x 10 made before come back. The last check does the same with the table read from
  // star_anim.dat.
  EXPECT_EQ(skin_->animation_data(folder_ / "fx/sheet.png", Dimensions2<int>(1, 1), Dimensions2<int>(1, 1)), sized);
  auto unnamed = skin_->animation_data("", Dimensions2<int>(30, 20), Dimensions2<int>(3, 2));
  EXPECT_NE(skin_->animation_data("", Dimensions2<int>(30, 20), Dimensions2<int>(3, 2)), unnamed);
  EXPECT_EQ(skin_->animation_data(folder_ / "fx/star.png", Dimensions2<int>(1, 1), Dimensions2<int>(1, 1)), data);
}

}  // namespace
