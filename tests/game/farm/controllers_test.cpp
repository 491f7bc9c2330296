// The controller list and the falling and growing controllers it runs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "game/farm/come_up_control_from_point_controller.h"
#include "game/farm/controller_list.h"
#include "game/farm/drop_bug_item_controller.h"
#include "game/farm/drop_product_controller.h"
#include "game/farm/quest_item.h"
#include "game/support/game_harness.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;
using quern::math::Dimensions2;
using quern::math::Point2;

// Notes its updates and draws by name, and finishes after a given number of updates.
class NotingController : public fh::Controller {
 public:
  // The count must be at least 1 for the controller to finish by itself: the check is for exactly
  // zero after the decrement, so 1 finishes in the first update, while 0 goes to -1 and runs on.
  NotingController(std::string name, int updates_to_finish, std::vector<std::string>& notes)
      : name_(std::move(name)), left_(updates_to_finish), notes_(notes) {}
  void write(quern::io::OStream&) const override {}
  void read(quern::io::IStream&) override {}
  // The note is taken before finishing, so the last update is still recorded.
  void update(float) override {
    notes_.push_back("update " + name_);
    if (--left_ == 0) finish();
  }
  // The graphics pointer is not touched, which lets the tests draw the list with a null one.
  void draw(Loom::Graphics*) override { notes_.push_back("draw " + name_); }

 private:
  std::string name_;
  int left_;
  // A reference to the test's vector, shared by the controllers so that the notes show their order
  // across the list. The vector has to outlive them.
  std::vector<std::string>& notes_;
};

// In the first round b is updated, finishes and is skipped by the draw although it is still in the
// list. The second update removes it before it could be updated again, so b leaves a single note.
TEST(ControllerListTest, AFinishedControllerIsNotDrawnAndLeavesAtTheNextUpdate) {
  std::vector<std::string> notes;
  fh::ControllerList list;
  list.add(boost::make_shared<NotingController>("a", 5, notes));
  list.add(boost::make_shared<NotingController>("b", 1, notes));
  list.add(boost::make_shared<NotingController>("c", 5, notes));

  list.update(0.1f);
  ASSERT_EQ(list.controllers().size(), 3u) << "b finished inside its update and stays until the next";
  list.draw(nullptr);
  list.update(0.1f);
  list.draw(nullptr);
  EXPECT_EQ(notes, (std::vector<std::string>{"update a", "update b", "update c", "draw a", "draw c", "update a",
                                             "update c", "draw a", "draw c"}));
  ASSERT_EQ(list.controllers().size(), 2u);

  // Finishing from outside works like finishing inside an update: a is neither drawn nor updated
  // again, and only c leaves notes.
  list.controllers().front()->finish();
  notes.clear();
  list.draw(nullptr);
  list.update(0.1f);
  EXPECT_EQ(notes, (std::vector<std::string>{"draw c", "update c"}));
  list.clear();
  EXPECT_TRUE(list.controllers().empty());
}

// The motion places the point at its segment time times its current speed, so each gain counts
// for the whole fall so far: it lands at the first frame where t (500 + 100 t) reaches 300.
TEST(DropProductControllerTest, AFallOfThreeHundredPixelsLandsAfterAboutHalfASecond) {
  // At frame 54 the distance is 0.54 × 554 = 299.16, just short of 300. At frame 55 it is 0.55 ×
  // 555 = 305.25, so the fall ends there and the point is held at 400 instead of 405.
  fh::DropProductController drop(Point2<int>(100, 100), Point2<int>(100, 400));
  EXPECT_EQ(drop.position().y, 100);
  EXPECT_EQ(drop.speed(), 500);
  int frames = 0;
  float last_y = 100;
  // The limit of 200 frames ends the loop if the fall never finishes, and the frame count below
  // then fails.
  while (!drop.is_finished() && frames < 200) {
    drop.update(0.01f);
    ++frames;
    EXPECT_GE(drop.position().y, last_y);
    EXPECT_EQ(drop.position().x, 100);
    last_y = drop.position().y;
  }
  EXPECT_EQ(frames, 55);
  EXPECT_EQ(drop.position().y, 400);
  EXPECT_NEAR(drop.speed(), 555, 0.01f) << "100 pixels per second gained each second";

  drop.update(0.5f);
  EXPECT_EQ(drop.position().y, 400) << "a finished fall stays";
  EXPECT_NEAR(drop.speed(), 555, 0.01f);
}

TEST(DropBugItemControllerTest, TheItemFallsAtRoundedPoints) {
  auto acorn = boost::make_shared<fh::QuestItem>();
  // A position away from the path shows that the constructor itself moves the item to the start,
  // before any update.
  acorn->set_position(-5, -5);
  fh::DropBugItemController drop(Point2<int>(10, 20), Point2<int>(10, 30), acorn);
  EXPECT_EQ(drop.position(), Point2<int>(10, 20));
  EXPECT_EQ(acorn->position(), Point2<int>(10, 20)) << "the item starts at the bug";
  // 500.5 pixels per second for 0.005 s: 2.5025 pixels, rounded to 3.
  drop.update(0.005f);
  EXPECT_EQ(drop.position(), Point2<int>(10, 23));
  EXPECT_EQ(acorn->position(), Point2<int>(10, 23));
  EXPECT_FALSE(drop.is_finished());
  // After 0.105 s in all the formula gives about 53 pixels for a fall of 10, so the point is held
  // at the target.
  drop.update(0.1f);
  EXPECT_EQ(drop.position(), Point2<int>(10, 30));
  EXPECT_EQ(acorn->position(), Point2<int>(10, 30));
  EXPECT_TRUE(drop.is_finished());

  // A null item is allowed: the point falls in the same way and there is nothing to carry along.
  fh::DropBugItemController without_item(Point2<int>(10, 20), Point2<int>(10, 30), nullptr);
  without_item.update(0.005f);
  EXPECT_EQ(without_item.position(), Point2<int>(10, 23));
}

class ComeUpControlTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kRed = 0xFFFF0000u;

  // The snapshot: opaque red.
  std::shared_ptr<Loom::MemoryImage> snapshot() {
    auto image = std::make_shared<Loom::MemoryImage>();
    image->Create(40, 20);
    uint32_t* bits = image->GetBits();
    for (int i = 0; i < 40 * 20; ++i) bits[i] = 0xFFFF0000u;
    return image;
  }
  // Red as the snapshot, after the blend's rounding; 0 where nothing was drawn.
  uint32_t pixel(int x, int y) {
    // The frame is 800 pixels wide, hence the row step. Alpha is ignored and red may be slightly
    // low, so 0xFFFE0000 counts as kRed, while a trace of green or blue returns the raw value.
    const uint32_t p = harness.frame().GetBits()[y * 800 + x];
    return ((p >> 16) & 0xFF) >= 0xF0 && (p & 0xFFFF) == 0 ? kRed : p;
  }
  void draw(fh::Controller& controller) {
    // Clearing first keeps pixels of an earlier draw from passing for the present one.
    harness.frame().Clear();
    Loom::Graphics g(&harness.frame());
    controller.draw(&g);
  }

  // Declared before the panel, so the harness is made first and destroyed last.
  game_test::GameHarness harness;
  ql::Control panel;
  int finished_calls = 0;
};

TEST_F(ComeUpControlTest, ItAdvancesOnlyAfterADrawAndSwallowsInputUntilTheEnd) {
  fh::ComeUpControlFromPointController grow(snapshot(), Point2<int>(100, 100), Point2<int>(300, 200),
                                            Dimensions2<int>(40, 20), 0.5f, [this] { ++finished_calls; }, &panel,
                                            false);
  ASSERT_TRUE(grow.blocker());
  EXPECT_EQ(grow.blocker()->parent(), &panel);
  // The blocker takes the event as handled, which keeps it from going further while the picture
  // grows.
  EXPECT_TRUE(grow.blocker()->handle_event(ql::events::ActivatedEvent()).handled());

  grow.update(0.25f);
  EXPECT_EQ(grow.elapsed(), 0.25f) << "the start counts as drawn";
  grow.update(0.25f);
  EXPECT_EQ(grow.elapsed(), 0.25f) << "no draw since the last update";

  // Halfway: (200, 150), 20 by 10.
  draw(grow);
  // At half the time the size is half of 40 by 20, so the picture covers x 200 to 219 and y 150 to
  // 159. The probes take both inner corners and the first pixel beyond each side.
  EXPECT_EQ(pixel(200, 150), kRed);
  EXPECT_EQ(pixel(219, 159), kRed);
  EXPECT_EQ(pixel(220, 150), 0u);
  EXPECT_EQ(pixel(200, 160), 0u);
  EXPECT_EQ(pixel(199, 149), 0u);

  // The draw above allows this step, and 0.25 + 0.25 reaches the full 0.5 exactly. The end calls
  // the callback once and removes the blocker.
  grow.update(0.25f);
  EXPECT_TRUE(grow.is_finished());
  EXPECT_EQ(finished_calls, 1);
  EXPECT_FALSE(grow.blocker());
}

TEST_F(ComeUpControlTest, ReversedTheFirstFrameShowsTheWholeSnapshotInPlace) {
  // An empty boost::function throws when it is called, so the controller has to look before
  // calling at the end.
  fh::ComeUpControlFromPointController fold(snapshot(), Point2<int>(100, 100), Point2<int>(300, 200),
                                            Dimensions2<int>(40, 20), 0.15f, boost::function<void()>(), &panel, true);
  draw(fold);
  EXPECT_EQ(pixel(300, 200), kRed);
  EXPECT_EQ(pixel(339, 219), kRed);
  EXPECT_EQ(pixel(340, 219), 0u);
  EXPECT_EQ(pixel(299, 200), 0u);
  // One step of 0.2 s is past the whole 0.15 s, so the fold ends in a single update.
  fold.update(0.2f);
  EXPECT_TRUE(fold.is_finished()) << "no callback set, nothing called";
}

}  // namespace
