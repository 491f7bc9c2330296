// The 128-byte particle definition: the parse field by field, files that are short or missing,
// and the skin's reader with its scaled speeds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "framework/media/memory_image.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/recording_services.h"
#include "src/quern/loom/gui/particle_settings.h"
#include "src/quern/loom/gui/skin.h"
#include "tests/framework/media/counting_resources.h"
#include "tests/quern/loom/gui/resource_shelf.h"
#include "tests/quern/loom/xml_files.h"

namespace ql = quern::loom;

namespace {

// Typed by hand: a first word of 0xDEADBEEF, and junk after the relative flag.
std::string sparkle_fixture() {
  // The root comes from the environment when it is set; otherwise the path is taken from the
  // working directory, so the test has to be run from the source root.
  const char* root = std::getenv("FH_SOURCE_DIR");
  return std::string(root ? root : ".") + "/tests/fixtures/particles/sparkle.psi";
}

// Holds what both readers must agree on. The speeds are checked apart, since one reader gives them
// as stored and the skin's reader scales them.
void expect_sparkle_except_speeds(const ql::ParticleSettings& s) {
  EXPECT_EQ(s.emission, 25);
  EXPECT_EQ(s.lifetime, -1.0f);
  EXPECT_EQ(s.life_min, 0.5f);
  EXPECT_EQ(s.life_max, 1.0f);
  EXPECT_EQ(s.direction, 1.5f);
  EXPECT_EQ(s.spread, 0.25f);
  EXPECT_TRUE(s.relative);
  EXPECT_EQ(s.size_start, 1.0f);
  EXPECT_EQ(s.size_end, 0.5f);
  EXPECT_EQ(s.size_variation, 0.25f);
  EXPECT_EQ(s.spin_start, 0.0f);
  EXPECT_EQ(s.spin_end, 3.0f);
  EXPECT_EQ(s.spin_variation, 1.0f);
  // The values differ between neighbouring channels, so a swapped channel or a start read as an
  // end shows up.
  const float start[4] = {1.0f, 0.5f, 0.25f, 1.0f}, end[4] = {0.0f, 0.75f, 1.0f, 0.0f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s.color_start[i], start[i]) << i;
    EXPECT_EQ(s.color_end[i], end[i]) << i;
  }
  EXPECT_EQ(s.color_variation, 0.5f);
  EXPECT_EQ(s.alpha_variation, 0.75f);
}

// The file's speeds and accelerations, divided by `divisor`.
void expect_sparkle_speeds(const ql::ParticleSettings& s, float divisor) {
  // Must list the fields in the order of the file values below, since the two arrays are compared
  // index by index.
  const float read[8] = {s.speed_min, s.speed_max, s.gravity_min, s.gravity_max,
                         s.radial_min, s.radial_max, s.tangential_min, s.tangential_max};
  const float file[8] = {100, 200, -50, 50, 10, 20, -300, 300};
  // The comparison is exact, so the reader has to arrive at the same float as this division; -50
  // by 100 gives -0.5.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(read[i], file[i] / divisor) << i;
}

// Samples fields from the first to the last, so a parse that stopped half way would leave one of
// them filled. An emission of 0 is what keeps such settings from giving birth.
void expect_all_zero(const ql::ParticleSettings& s) {
  const ql::ParticleSettings zero;
  EXPECT_EQ(s.emission, 0);
  EXPECT_EQ(s.lifetime, 0.0f);
  EXPECT_EQ(s.life_max, 0.0f);
  EXPECT_FALSE(s.relative);
  EXPECT_EQ(s.speed_max, 0.0f);
  EXPECT_EQ(s.tangential_max, 0.0f);
  EXPECT_EQ(s.alpha_variation, 0.0f);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.color_start[i], zero.color_start[i]);
}

TEST(ParticleDefinitionTest, FieldsReadLittleEndianFromOffsetFourAndTheImageIsKept) {
  ql::ParticleSettings s;
  auto image = std::make_shared<Loom::MemoryImage>(nullptr);
  // Set before the read, because the file carries no image and reading must leave this pointer as
  // it was.
  s.image = image;
  ASSERT_TRUE(ql::read_particle_settings(sparkle_fixture(), s));
  expect_sparkle_except_speeds(s);
  expect_sparkle_speeds(s, 1);
  EXPECT_EQ(s.image, image);
}

// A file that cannot give its 128 bytes leaves nothing half-read: every field 0, which emits
// nothing, even over settings that held values before.
TEST(ParticleDefinitionTest, AShortOrMissingFileGivesSettingsThatEmitNothing) {
  test_support::ScratchFolder folder;
  const std::string whole = xml_test::read_bytes(sparkle_fixture());
  // Guards the next line: cutting to 127 bytes tests a file one byte short only if the whole is
  // 128.
  ASSERT_EQ(whole.size(), 128u);
  const std::string short_file = xml_test::write_bytes(folder / "short.psi", whole.substr(0, 127));
  const std::string empty_file = xml_test::write_bytes(folder / "empty.psi", "");
  for (const std::string& path : {short_file, empty_file, folder / "missing.psi"}) {
    SCOPED_TRACE(path);
    ql::ParticleSettings s;
    // Filled from the good file first, so the zeros checked below come from the failed read and
    // not from the defaults.
    ASSERT_TRUE(ql::read_particle_settings(sparkle_fixture(), s));
    EXPECT_FALSE(ql::read_particle_settings(path, s));
    expect_all_zero(s);
  }
}

class SkinParticleSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_test::InstallRecordingServices();
    // Has to be in place before CreateResourceManager runs, which is what calls it.
    Loom::GetAppServiceFactories().makersResourceManager = [] {
      return std::make_unique<media_test::CountingResources>();
    };
    app_ = std::make_unique<Loom::LoomAppBase>();
    app_->CreateResourceManager();
    // The data folder is a global setting, so the old value is kept here and put back in TearDown
    // for the tests that follow.
    saved_data_folder_ = ql::data_folder();
    // The node's "psi" is taken relative to the data folder, so the fixture is copied to the same
    // relative place in the scratch folder.
    std::filesystem::create_directories(folder_ / "data/fx");
    std::filesystem::copy_file(sparkle_fixture(), folder_ / "data/fx/sparkle.psi");
    ql::set_data_folder(folder_ / "data/");
    const std::string skin_file = xml_test::write_bytes(
        folder_ / "skin.xml", "<root><sparkle psi=\"fx/sparkle.psi\" path=\"fx/sparkle.png\"/><bare/></root>");
    skin_ = std::make_unique<ql::Skin>(&shelf_, skin_file, "en", "", true);
  }
  // Takes things down in reverse: the skin goes while the app and the shelf still exist, and the
  // services go last, after the app that was built on them.
  void TearDown() override {
    skin_.reset();
    app_.reset();
    ql::set_data_folder(saved_data_folder_);
    app_test::RemoveServices();
  }

  test_support::ScratchFolder folder_;
  // The skin is given a pointer to this shelf, so the shelf is declared before it and outlives it.
  test_support::ResourceShelf shelf_;
  std::string saved_data_folder_;
  std::unique_ptr<Loom::LoomAppBase> app_;
  std::unique_ptr<ql::Skin> skin_;
};

TEST_F(SkinParticleSettingsTest, TheNodesDefinitionHasItsSpeedsAndAccelerationsDividedByAHundred) {
  // The stored speeds of 100 and 200 come back as 1 and 2, and the tangential -300 as -3;
  // emission, life, size, spin and colour are not scaled.
  const ql::ParticleSettings s = skin_->particle_settings("root/sparkle");
  expect_sparkle_except_speeds(s);
  expect_sparkle_speeds(s, 100);
  // The node names an image in "path", but this reader fills only the numbers and leaves the image
  // empty.
  EXPECT_EQ(s.image, nullptr);

  // Without a "psi" the data folder itself is no definition.
  expect_all_zero(skin_->particle_settings("root/bare"));
}

}  // namespace
