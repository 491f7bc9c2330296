// A particle effect from the common skin drawn through the Direct3D renderer on the headless
// back-end: rotated, scaled, tinted sparks added onto a dark background.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "drawing_fixture.h"
#include "framework/shell/app_services.h"
#include "framework/shell/random.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/gui/static_particles.h"
#include "support/scratch_folder.h"
#include "tests/quern/loom/controls/one_image_files.h"
#include "tests/quern/loom/gui/resource_shelf.h"
#include "tests/quern/loom/xml_files.h"

namespace control_test {
namespace {

namespace ql = quern::loom;
namespace td = platform::testing::d3d;

const Loom::Color kParticlesBackground(20, 24, 40);

// The frame around the effect: it starts near the top and its sparks fall.
constexpr int kAreaLeft = 100, kAreaTop = 0, kAreaWidth = 120, kAreaHeight = 160;

class ParticlesFrameTest : public d3d_interface_test::DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    OpenScreen();
    std::filesystem::create_directories(folder_ / "fx");
    const char* root = std::getenv("FH_SOURCE_DIR");
    std::filesystem::copy_file(std::string(root ? root : ".") + "/tests/fixtures/particles/sparkle.psi",
                               folder_ / "fx/sparkle.psi");
    ql::set_common_skin_file(xml_test::write_bytes(folder_ / "common_skin.xml",
                                                   "<root><sparkle path=\"fx/spark.png\" psi=\"fx/sparkle.psi\"/></root>")
                                 .c_str());
    // A soft white spark, its alpha falling off from the middle.
    spark_ = d3d_interface_test::MakeImage(app_.get(), 9, 9, [](int x, int y) {
      const int d2 = (x - 4) * (x - 4) + (y - 4) * (y - 4);
      return d2 >= 20 ? 0x00FFFFFFu : uint32_t(255 - d2 * 12) << 24 | 0xFFFFFFu;
    });
    Loom::GetAppServiceFactories().makersResourceManager = [this] {
      return std::make_unique<OneImageFiles>(folder_ / "fx/spark.png", spark_);
    };
    app_->CreateResourceManager();
    saved_data_folder_ = ql::data_folder();
    ql::set_data_folder(folder_.path() + "/");
    ql::create_common_skin(&shelf_);
  }
  // The spark belongs to the application: it goes first.
  void TearDown() override {
    ql::delete_common_skin();
    ql::set_common_skin_file("");
    ql::set_data_folder(saved_data_folder_);
    spark_.reset();
    app_->DeleteResourceManager();
    Loom::GetAppServiceFactories().makersResourceManager = nullptr;
    DrawingTest::TearDown();
  }

  test_support::ScratchFolder folder_;
  test_support::ResourceShelf shelf_;
  std::shared_ptr<Loom::MemoryImage> spark_;
  std::string saved_data_folder_;
};

TEST_F(ParticlesFrameTest, AnEffectFromTheSkinHalfASecondOnDrawnAdditively) {
  Loom::SeededRandomGuard seeded;
  Loom::SeedRandom(2026);
  ql::StaticParticles particles;
  ASSERT_NE(particles.add_emitter("root/sparkle", kAreaLeft + kAreaWidth / 2.0f, kAreaTop + 20.0f), nullptr);
  for (int i = 0; i < 5; ++i) particles.update(0.1f);
  {
    Loom::Graphics g(d3d_->GetScreen());
    g.SetColor(kParticlesBackground);
    g.FillRect(0, 0, 800, 600);
    particles.on_draw(&g);
  }
  const td::Pixels pixels = d3d_interface_test::Cropped(BackBuffer(), kAreaLeft, kAreaTop, kAreaWidth, kAreaHeight);
  // Sparks show: an empty frame must never pass. The far corner is background as stored.
  const uint32_t background = BackBuffer().argb.back();
  int lit = 0;
  for (uint32_t p : pixels.argb) lit += p != background;
  EXPECT_GT(lit, 200) << lit;
  EXPECT_TRUE(d3d_interface_test::MatchesGolden("particles_sparkle", pixels));
}

}  // namespace
}  // namespace control_test
