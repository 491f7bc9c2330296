// Animation spots drawn through the Direct3D renderer on the headless back-end: frames of a
// trimmed sprite sheet placed in their box, mirrored, turned and scaled, added onto a grey bar,
// and moved by a matrix of their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "drawing_fixture.h"
#include "src/quern/loom/gui/animation_spot.h"
#include "support/scratch_folder.h"
#include "tests/quern/loom/gui/language_skin_scope.h"
#include "tests/quern/loom/gui/resource_shelf.h"
#include "tests/quern/loom/gui/sprite_sheet.h"
#include "tests/quern/loom/xml_files.h"

namespace control_test {
namespace {

namespace ql = quern::loom;
using quern::math::Point2;

constexpr int kSpotWidth = 260, kSpotHeight = 50;

class AnimationSpotFrameTest : public d3d_interface_test::DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    OpenScreen();
    std::filesystem::create_directories(folder_ / "fx");
    sprite_test::write_table(folder_ / "fx/sheet_anim.dat");
    sheet_ = d3d_interface_test::MakeImage(app_.get(), sprite_test::kSheetWidth, sprite_test::kSheetHeight,
                                           sprite_test::sheet_pixel);
    sheet_->mPath = folder_ / "fx/sheet.png";
    skin_ = std::make_unique<test_support::LanguageSkinScope>(xml_test::write_bytes(folder_ / "skin.xml", "<root/>"),
                                                              &shelf_);
  }
  // The sheet belongs to the application: it goes first.
  void TearDown() override {
    skin_.reset();
    sheet_.reset();
    DrawingTest::TearDown();
  }

  // A spot of the sheet at the place, showing the frame at that time.
  std::unique_ptr<ql::AnimationSpot> spot_at(int x, int y, float time) {
    auto spot = std::make_unique<ql::AnimationSpot>();
    spot->set_image(sheet_);
    spot->set_play_time(1.0f);
    spot->play();
    spot->set_current_time(time);
    spot->set_position(Point2<int>(x, y));
    return spot;
  }

  test_support::ScratchFolder folder_;
  test_support::ResourceShelf shelf_;
  std::shared_ptr<Loom::MemoryImage> sheet_;
  std::unique_ptr<test_support::LanguageSkinScope> skin_;
};

TEST_F(AnimationSpotFrameTest, FramesMirroredTurnedAddedAndThroughAMatrix) {
  std::vector<std::unique_ptr<ql::AnimationSpot>> spots;
  spots.push_back(spot_at(10, 10, 0));
  spots.push_back(spot_at(40, 10, 0.45f));
  spots.push_back(spot_at(70, 10, 0.95f));
  spots.push_back(spot_at(100, 10, 0.95f));
  spots.back()->set_mirrored(true);
  spots.push_back(spot_at(140, 12, 0.95f));
  spots.back()->set_rotation(0.6f);
  spots.back()->set_scale(1.5f);
  spots.push_back(spot_at(180, 10, 0.45f));
  spots.back()->set_additive(true);
  spots.push_back(spot_at(210, 10, 0.95f));
  // Sheared to the right as it goes down, about the screen's origin.
  quern::math::Matrix4 shear;
  shear(1, 0) = 0.5f;
  shear(3, 0) = -10;
  spots.back()->set_transform(shear);
  {
    Loom::Graphics g(d3d_->GetScreen());
    g.SetColor(Loom::Color(30, 40, 60));
    g.FillRect(0, 0, 800, 600);
    // The additive spot's ground.
    g.SetColor(Loom::Color(90, 90, 90));
    g.FillRect(176, 6, 28, 28);
    for (const auto& spot : spots) spot->draw(&g);
  }
  EXPECT_TRUE(d3d_interface_test::MatchesGolden(
      "animation_spot_frames", d3d_interface_test::Cropped(BackBuffer(), 0, 0, kSpotWidth, kSpotHeight)));
}

}  // namespace
}  // namespace control_test
