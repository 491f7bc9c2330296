// The animation spot: frame timing from the skin's frame table, runs forwards and backwards
// with and without looping, sub-pixel positions, alpha, copies, the drawing path each state
// takes, and loading from a skin node.
#include "src/quern/loom/gui/animation_spot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "q/exception.h"
#include "src/quern/loom/animation_data.h"
#include "src/quern/loom/gui/skin.h"
#include "support/recording_image.h"
#include "support/scratch_folder.h"
#include "tests/quern/loom/gui/language_skin_scope.h"
#include "tests/quern/loom/gui/resource_shelf.h"
#include "tests/quern/loom/gui/sprite_sheet.h"
#include "tests/quern/loom/gui/thrown_text.h"
#include "tests/quern/loom/xml_files.h"

namespace {

namespace ql = quern::loom;
using quern::math::Dimensions2;
using quern::math::Point2;
using quern::math::Vector2;

// Fixture with one skin, one registered image and that image's frame table. The table gives ten
// frames inside a 20 by 20 box, which the expected frames, cuts and durations below depend on.
class AnimationSpotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder_ / "fx");
    sprite_test::write_table(folder_ / "fx/sheet_anim.dat");
    sheet_ = std::make_shared<Loom::MemoryImage>();
    sheet_->Create(sprite_test::kSheetWidth, sprite_test::kSheetHeight);
    // No image file is written: Create() makes the pixels, and the path ties the sheet to the
    // table sheet_anim.dat in the same folder.
    sheet_->mPath = folder_ / "fx/sheet.png";
    shelf_.add_image("root/icon", sheet_);
    skin_ = std::make_unique<test_support::LanguageSkinScope>(
        xml_test::write_bytes(folder_ / "skin.xml",
                              "<root><icon position=\"30,40\" play_time=\"1.0\" loop=\"true\" "
                              "additive=\"true\"/><timeless position=\"1,2\"/></root>"),
        &shelf_);
  }

  // A spot of the sheet playing one second.
  std::unique_ptr<ql::AnimationSpot> playing(bool loop = false, int direction = 0) {
    auto spot = std::make_unique<ql::AnimationSpot>();
    // The image has to come before the play time, because the frame duration is worked out when
    // the play time is set: 1.0 s over ten frames gives 0.1 s.
    spot->set_image(sheet_);
    spot->set_play_time(1.0f);
    spot->set_loop(loop);
    spot->set_direction(direction);
    spot->play();
    return spot;
  }

  // Members are destroyed in reverse order, so the skin, which was given a pointer to the shelf,
  // goes before the shelf, and the scratch folder goes last.
  test_support::ScratchFolder folder_;
  test_support::ResourceShelf shelf_;
  std::shared_ptr<Loom::MemoryImage> sheet_;
  std::unique_ptr<test_support::LanguageSkinScope> skin_;
};

TEST_F(AnimationSpotTest, FramesLastThePlayTimeOverTheFrameCountWhenItIsSet) {
  ql::AnimationSpot spot;
  // No frames yet: nothing to divide by.
  spot.set_play_time(2.0f);
  EXPECT_FLOAT_EQ(spot.frame_duration(), 0.1f);
  spot.set_image(sheet_);
  EXPECT_EQ(spot.frame_count(), 10);
  EXPECT_EQ(spot.dimensions(), Dimensions2<int>(20, 20));
  EXPECT_EQ(spot.current_frame(), -1);
  // The image came later: the duration stays.
  EXPECT_FLOAT_EQ(spot.frame_duration(), 0.1f);
  spot.set_play_time(1.5f);
  EXPECT_FLOAT_EQ(spot.frame_duration(), 0.15f);
  // 4 ms over 10 frames rounds to 0, which means 100 ms.
  spot.set_play_time(0.004f);
  EXPECT_FLOAT_EQ(spot.frame_duration(), 0.1f);
  // The fallback touches the frame duration alone; the play time reads back as it was set.
  EXPECT_FLOAT_EQ(spot.play_time(), 0.004f);

  ql::AnimationSpot empty;
  empty.play();
  EXPECT_FALSE(empty.is_playing());
  EXPECT_FALSE(empty.update(1));
}

TEST_F(AnimationSpotTest, ARunWithoutLoopEndsStoppedOnTheFirstFrame) {
  auto spot = playing();
  EXPECT_EQ(spot->current_frame(), 0);
  // update() answers whether the shown frame changed. 0.25 s at 0.1 s a frame is 2.5, cut down to
  // frame 2.
  EXPECT_TRUE(spot->update(0.25f));
  EXPECT_EQ(spot->current_frame(), 2);
  // Frames have sizes of their own: frame 0 is cut 4 by 6 at x 0, frame 2 is 6 by 8 at x 9. The
  // cut cannot be worked out from one fixed width.
  EXPECT_EQ(spot->source_rect(), Loom::Rect(9, 0, 6, 8));
  EXPECT_FALSE(spot->update(0.01f));  // the same frame
  spot->pause();
  EXPECT_FALSE(spot->is_playing());
  // A paused spot ignores the time it is given, so the clock stays at 0.25 + 0.01 = 0.26 and
  // resume() goes on from there.
  EXPECT_FALSE(spot->update(0.5f));
  EXPECT_FLOAT_EQ(spot->current_time(), 0.26f);
  spot->resume();
  // 0.26 + 0.8 = 1.06 passes the play time of 1.0, which stops the run and sets the clock and the
  // frame back to 0.
  EXPECT_TRUE(spot->update(0.8f));  // past the end
  EXPECT_FALSE(spot->is_playing());
  EXPECT_TRUE(spot->is_stopped());
  EXPECT_EQ(spot->current_time(), 0.0f);
  EXPECT_EQ(spot->current_frame(), 0);
  EXPECT_EQ(spot->source_rect(), Loom::Rect(0, 0, 4, 6));
}

TEST_F(AnimationSpotTest, LoopsRestartAtTheirStartAndBackwardsAtTheirEnd) {
  // 30 ms past the end starts again at 0, not at 30.
  auto forwards = playing(true);
  EXPECT_TRUE(forwards->update(0.97f));
  EXPECT_EQ(forwards->current_frame(), 9);
  EXPECT_TRUE(forwards->update(0.06f));
  EXPECT_EQ(forwards->current_time(), 0.0f);
  EXPECT_EQ(forwards->current_frame(), 0);

  auto backwards = playing(true, 1);
  // A backward run also begins at time 0, so the first step falls below it and jumps to the end,
  // dropping the 0.05. At 1.0 the division gives 10, one past the last frame, and the frame is
  // held at 9.
  EXPECT_TRUE(backwards->update(0.05f));
  EXPECT_EQ(backwards->current_time(), 1.0f);
  EXPECT_EQ(backwards->current_frame(), 9);
  EXPECT_TRUE(backwards->update(0.25f));
  EXPECT_EQ(backwards->current_frame(), 7);

  auto once = playing(false, 1);
  // Without the loop the same first step below 0 is already the end of the run.
  EXPECT_TRUE(once->update(0.01f));
  EXPECT_TRUE(once->is_stopped());
  EXPECT_EQ(once->current_frame(), 0);

  auto sideways = playing(false, 2);
  // Direction 2 gets through set_direction() and play(), which ran outside this try block;
  // update() is what throws.
  try {
    sideways->update(0.01f);
    ADD_FAILURE() << "no throw";
  } catch (const quern::Exception& e) {
    EXPECT_STREQ(e.what(), "NOT IMPLEMENTED");
  }
}

TEST_F(AnimationSpotTest, SubPixelPositionsAlphaAndCopies) {
  ql::AnimationSpot spot;
  spot.set_position(Vector2<float>(10.75f, 3.25f));
  // The rectangle holds whole pixels and drops the fraction, 10.75 to 10, while the float position
  // keeps it.
  EXPECT_EQ(spot.rectangle().left, 10);
  EXPECT_EQ(spot.rectangle().top, 3);
  EXPECT_FLOAT_EQ(spot.float_position().x, 10.75f);
  EXPECT_FLOAT_EQ(spot.float_position().y, 3.25f);
  // Setting whole pixels must also clear the old fraction, or x would read 5.75.
  spot.set_position(Point2<int>(5, 6));
  EXPECT_EQ(spot.float_position().x, 5.0f);
  EXPECT_EQ(spot.float_position().y, 6.0f);

  spot.set_alpha(0.5f);
  // 0.5 * 255 = 127.5 rounds to 128. Alpha is kept as that byte, so it reads back as about 0.502.
  EXPECT_EQ(spot.color().mAlpha, 128);
  EXPECT_FLOAT_EQ(spot.alpha(), 128 / 255.0f);
  spot.set_alpha(1.5f);
  EXPECT_EQ(spot.alpha(), 1.0f);
  spot.set_alpha(-1);
  EXPECT_EQ(spot.color().mAlpha, 0);

  // A red, mirrored original gives a white, unmirrored copy with its alpha, timing and place.
  auto original = playing(true, 1);
  original->set_color(Loom::Color(255, 0, 0, 200));
  original->set_mirrored(true);
  original->set_additive(true);
  // Hiding is the default, as the drawing test below shows by stopping a plain spot, so false is
  // the value that tells a copied flag from a fresh one.
  original->set_hide_when_stopped(false);
  original->set_position(Vector2<float>(10.5f, 2.25f));
  original->set_rotation(0.5f);
  original->set_scale(2);
  quern::math::Matrix4 shear;
  shear(1, 0) = 0.5f;
  original->set_transform(shear);
  std::unique_ptr<ql::AnimationSpot> copy = original->clone();
  EXPECT_EQ(copy->color(), Loom::Color(255, 255, 255, 200));
  EXPECT_FALSE(copy->is_mirrored());
  EXPECT_TRUE(copy->is_additive());
  EXPECT_TRUE(copy->is_loop());
  EXPECT_EQ(copy->direction(), 1);
  EXPECT_FALSE(copy->is_playing());
  EXPECT_EQ(copy->image(), sheet_);
  EXPECT_EQ(copy->play_time(), 1.0f);
  EXPECT_FLOAT_EQ(copy->frame_duration(), 0.1f);
  EXPECT_FLOAT_EQ(copy->float_position().x, 10.5f);
  EXPECT_FLOAT_EQ(copy->float_position().y, 2.25f);
  EXPECT_EQ(copy->dimensions(), Dimensions2<int>(20, 20));
  EXPECT_EQ(copy->rotation(), 0.5f);
  EXPECT_EQ(copy->scale(), 2.0f);
  EXPECT_EQ(copy->transform()(1, 0), 0.5f);
  EXPECT_FALSE(copy->transform().is_identity());
  // The hiding flag came along: stopped, it still draws.
  test_support::RecordingImage screen(100, 100, "screen");
  Loom::Graphics g(&screen);
  copy->stop();
  copy->draw(&g);
  EXPECT_FALSE(screen.log.empty());
}

// The destination's blit lines only.
std::vector<std::string> blits(const test_support::RecordingImage& screen) {
  // The log also takes entries that are not blits. The prefix lets through the mirrored, matrix
  // and triangle variants as well, since their names begin with the same word.
  std::vector<std::string> out;
  for (const std::string& line : screen.log)
    if (line.rfind("Blit", 0) == 0) out.push_back(line);
  return out;
}

TEST_F(AnimationSpotTest, EachStateTakesItsDrawingPathAndTheContextComesBack) {
  test_support::RecordingImage screen(200, 200, "screen");
  Loom::Graphics g(&screen);
  auto spot = playing();
  spot->set_current_time(0.45f);
  spot->set_position(Point2<int>(30, 40));
  spot->draw(&g);
  spot->set_mirrored(true);
  spot->draw(&g);
  // Frame 4: the cut 22..30 of width 8 at offset 6 in the 20-wide box; mirrored at 20 - 8 - 6.
  EXPECT_EQ(blits(screen), (std::vector<std::string>{"Blit ? 36,50 src 22,0,8,10 rgba(255,255,255,255)",
                                                     "BlitMirrored ? 36,50 src 22,0,8,10"}));

  screen.log.clear();
  spot->set_mirrored(false);
  spot->set_position(Vector2<float>(30.5f, 40.0f));
  spot->set_additive(true);
  spot->set_color(Loom::Color(10, 20, 30, 255));
  // A colour unlike the spot's own, so the checks below can tell that draw() puts back the
  // context's colour. Left changed, it would affect whatever is drawn next.
  g.SetColor(Loom::Color(1, 2, 3, 4));
  spot->draw(&g);
  // A fraction of a pixel goes through the transformed draw.
  EXPECT_EQ(blits(screen), (std::vector<std::string>{"BlitMatrix ? 0,0 src 22,0,8,10 blend"}));
  EXPECT_EQ(g.GetDrawMode(), 0);
  EXPECT_EQ(g.GetColor(), Loom::Color(1, 2, 3, 4));
  EXPECT_FALSE(g.GetTintImages());

  // A matrix of its own goes before everything else: two triangles.
  screen.log.clear();
  quern::math::Matrix4 twice;
  twice(0, 0) = 2;
  spot->set_transform(twice);
  // The position still has its half pixel, so this also shows that the spot's matrix is looked at
  // before the fraction.
  spot->draw(&g);
  EXPECT_EQ(blits(screen), (std::vector<std::string>{"BlitTriangles ? 2 t0,0"}));
  spot->set_transform(quern::math::Matrix4());

  // Stopped and hidden: nothing.
  screen.log.clear();
  spot->stop();
  spot->draw(&g);
  EXPECT_TRUE(blits(screen).empty());
}

TEST_F(AnimationSpotTest, ASkinNodeGivesPlaceImageTimingAndFlags) {
  ql::AnimationSpot spot;
  // The node path serves twice: it finds the attributes in the skin and the image on the shelf.
  ql::load_animation_spot(spot, "root/icon");
  EXPECT_EQ(spot.rectangle().left, 30);
  EXPECT_EQ(spot.rectangle().top, 40);
  EXPECT_EQ(spot.image(), sheet_);
  EXPECT_EQ(spot.play_time(), 1.0f);
  EXPECT_TRUE(spot.is_loop());
  EXPECT_TRUE(spot.is_additive());
  // This node has a position but no play time, and the shelf has no image under its path.
  EXPECT_THROW(ql::load_animation_spot(spot, "root/timeless"), std::runtime_error);
  EXPECT_EQ(test_support::thrown_text([&] { ql::load_animation_spot(spot, "root/none"); }), "Image resource not found: root/none");
}

}  // namespace
