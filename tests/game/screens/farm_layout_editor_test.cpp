// The farm shop's layout editor over a scratch copy of the fixture location "shop_layout": barrels
// and boxes dragged and written into the file, obstacles selected, moved, resized, added and
// deleted with the walk grid following, the switches, a file that cannot be read left alone, the
// editor dead without cheats, and a reviewed frame of an obstacle selected over the walk grid.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>
#include <vector>

#include "farm_shop_fixture.h"
#include "game/farm/obstacle.h"
#include "game/screens/farm_layout_editor.h"
#include "game/screens/shop_control.h"
#include "platform/window/events.h"
#include "platform/window/headless.h"
#include "src/quern/loom/config_registry.h"
#include "src/quern/loom/pugi_xml_node_reader.h"

namespace {

using namespace farm_shop_test;
namespace pw = platform::window;

// Letter keys follow A in the scancode table.
constexpr uint32_t kKeyE = pw::scancode::A + 4;
constexpr uint32_t kKeyO = pw::scancode::A + 14;
constexpr uint32_t kKeyW = pw::scancode::A + 22;

// The editor writes into the location's file, so these tests use a location of their own and leave
// the base fixture's alone. The helpers read the farm and editor in memory, or parse the file
// again from disk, so a test can compare the two.
class FarmLayoutEditorTest : public FarmShopTest {
 protected:
  static constexpr char kLayout[] = "shop_layout";
  static constexpr char kFile[] = "xml/locations/shop_layout.xml";

  void SetUp() override {
    FarmShopTest::SetUp();
    // The base set-up copies pictures only for its own locations. This one has to be in place
    // before the game moves to the location.
    std::filesystem::copy_file("data/game/farms/location_1.png", std::string("data/game/farms/") + kLayout + ".png",
                               std::filesystem::copy_options::overwrite_existing);
    game_->set_location(kLayout);
    // The base set-up left this pointing at the farm of its own location, so it has to be taken
    // again after the move.
    farm_ = game_->current_farm().get();
    set_cheats(true);
  }
  void TearDown() override {
    // The switch lives in the application's configuration, not in the fixture, so it is put back
    // before the base tears the rest down.
    set_cheats(false);
    FarmShopTest::TearDown();
  }

  // The switch is read when the configuration's values are applied.
  static void set_cheats(bool on) {
    ql::app_config().set_bool("debug/@cheats_enabled", on);
    ql::app_config().apply_defaults();
  }

  // The editor belongs to the shop screen, so open_shop must come first. Each opening makes a new
  // screen with a new editor; do not keep this reference across one.
  const fh::FarmLayoutEditor& editor() { return shop_->layout_editor(); }

  void ctrl_e() {
    const HWND window = app().GetMainWindow();
    // Ctrl goes down before E and up after it, so it is held when the E press arrives. E alone
    // does not start editing.
    pw::headless::push({pw::us_key(window, true, pw::scancode::LCtrl), pw::us_key(window, true, kKeyE),
                        pw::us_key(window, false, kKeyE), pw::us_key(window, false, pw::scancode::LCtrl)});
    step();
  }
  // Pressed at the point, moved by the offset in one move, released.
  void drag(Point from, Point by) {
    const HWND window = app().GetMainWindow();
    const Point to(from.x + by.x, from.y + by.y);
    // All four events are queued before the single step. An offset of (0, 0) makes this a press
    // and release on the spot.
    pw::headless::push({pw::mouse_move(window, from.x, from.y),
                        pw::mouse_button(window, pw::kButtonLeft, true, from.x, from.y),
                        pw::mouse_move(window, to.x, to.y),
                        pw::mouse_button(window, pw::kButtonLeft, false, to.x, to.y)});
    step();
  }

  // Read as binary so that a comparison covers the exact bytes. A missing file gives an empty
  // string, which the test of unreadable files relies on.
  static std::string file_bytes() {
    std::ifstream in(kFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // "position / dimensions" of every "obstacle" element of the file, in order.
  static std::vector<std::string> file_obstacles() {
    ql::xml::PugiXmlNodeReader document(kFile);
    std::vector<std::string> found;
    // Only direct children of the farm element are visited. If the file or that element is
    // missing, the node is null, the loop does not run and the list is empty.
    for (pugi::xml_node o = document.child("farm").child("obstacle"); o; o = o.next_sibling("obstacle"))
      found.push_back(std::string(o.attribute("position").value()) + " / " + o.attribute("dimensions").value());
    return found;
  }
  // The index counts sibling nodes of whatever name, from 0. Past the last one the node is null
  // and the result is an empty string, not a failure.
  static std::string unit_position(const char* list, int index) {
    ql::xml::PugiXmlNodeReader document(kFile);
    pugi::xml_node unit = document.child("farm").child(list).first_child();
    for (int i = 0; i < index; ++i) unit = unit.next_sibling();
    return unit.attribute("position").value();
  }

  // The index is not checked and must be below the number of obstacles held. The reference is good
  // only while the obstacle exists, so take it again after a delete.
  fh::Obstacle& obstacle(int index) { return **std::next(farm_->obstacles().begin(), index); }
  int counter_at(int x, int y) {
    // The arguments are farm pixels, while the counter is kept per cell, so the point is turned
    // into its cell first. The tests expect 0 on a free cell and 1 where one obstacle stands.
    const fh::WayMap::NodeIndex cell = farm_->way_map().cell_at(x, y);
    return farm_->way_map().counter(cell.x, cell.y);
  }
};

TEST_F(FarmLayoutEditorTest, DraggingABarrelOrABoxMovesItsRecordAndWritesItsPlaceIntoTheFile) {
  struct Case {
    const char* list;
    Point press;
    Point moved;
    const char* written;
  };
  // The press lands inside the unit, not on its corner: the barrel stands at (560, 330) and is
  // pressed at (570, 340). It must move by the drag's offset to (565, 327), not jump to the mouse.
  const Case cases[] = {{"water_storage", Point(570, 340), Point(565, 327), "565; 327"},
                        {"product_storage", Point(70, 340), Point(65, 327), "65; 327"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    const bool barrel = std::string(c.list) == "water_storage";
    auto position = [&] {
      return barrel ? farm_->water_storage().barrel_position(0) : farm_->product_storage().box_position(0);
    };
    open_shop();
    ctrl_e();
    drag(c.press, Point(5, -3));
    EXPECT_EQ(position(), c.moved);
    // The index is still 0 though the button is already up, so it does not show by itself that a
    // drag is going on. The free move below checks that.
    EXPECT_EQ(barrel ? editor().dragged_barrel() : editor().dragged_box(), 0);
    EXPECT_EQ(unit_position(c.list, 0), c.written);
    // Released: a further move drags nothing.
    move(300, 100);
    EXPECT_EQ(position(), c.moved);
    // Leaving the shop lets the next case open a new one over the town, with an editor that has
    // dragged nothing yet.
    shop_->go_to_town();
    step(2);
  }
  EXPECT_EQ(unit_position("water_storage", 1), "620; 330") << "the other barrel's place stays";

  // The farm's own reader finds the new places.
  fh::reset_xml_data();
  // This farm is made after the reset and apart from farm_, so its places come from what the drags
  // wrote, not from the objects they moved.
  fh::Farm fresh(game_, kLayout);
  EXPECT_EQ(fresh.water_storage().barrel_position(0), Point(565, 327));
  EXPECT_EQ(fresh.product_storage().box_position(0), Point(65, 327));
}

TEST_F(FarmLayoutEditorTest, AnObstacleResizesOnlyFromItsCornerSquareAndMovesWithItsWalkGridCells) {
  open_shop();
  ctrl_e();
  fh::Obstacle& bed = obstacle(0);
  ASSERT_EQ(bed.position(), Point(220, 140));
  ASSERT_EQ(bed.dimensions(), Size(120, 70));

  // The bed covers x from 220 to 339, since 220 + 120 = 340 is the first column outside it.
  click(340, 150);
  EXPECT_EQ(editor().selected_obstacle(), nullptr) << "x + width lies outside";
  ASSERT_EQ(counter_at(350, 210), 0);

  // The corner square's last pixel: the drag resizes.
  drag(Point(339, 209), Point(10, 5));
  EXPECT_EQ(editor().selected_obstacle().get(), &bed);
  EXPECT_EQ(bed.position(), Point(220, 140));
  EXPECT_EQ(bed.dimensions(), Size(130, 75));
  // The right border is now 220 + 130 = 350 and the bottom one 140 + 75 = 215, so this cell, free
  // before the drag, is counted once.
  EXPECT_EQ(counter_at(350, 210), 1) << "the cell on the new border";
  EXPECT_EQ(file_obstacles()[0], "220; 140 / 130; 75");

  // Just inside the square's top left; then inside but outside the square: a move.
  drag(Point(340, 205), Point(0, 0));
  drag(Point(280, 170), Point(-20, 10));
  // 220 - 20 = 200 and 140 + 10 = 150. The size stays at 130 by 75, so the press in the corner
  // square just before left no resizing behind.
  EXPECT_EQ(bed.position(), Point(200, 150));
  EXPECT_EQ(bed.dimensions(), Size(130, 75));
  // The right border has moved to 200 + 130 = 330. The old cells must be given back with the move,
  // or the walk grid would stay blocked where nothing stands.
  EXPECT_EQ(counter_at(350, 210), 0) << "released";
  EXPECT_EQ(counter_at(200, 150), 1);
  EXPECT_EQ(file_obstacles(), (std::vector<std::string>{"200; 150 / 130; 75", "420; 220 / 60; 40"}));
}

TEST_F(FarmLayoutEditorTest, InsertThenDeleteLeavesTheFilesObstaclesAsBefore) {
  // Shown before the counts are taken, so that every later difference comes from the editor.
  farm_->show_dynamic_obstacle("stone");
  const std::vector<std::string> before = file_obstacles();
  ASSERT_EQ(before.size(), 2u);
  const size_t held = farm_->obstacles().size();
  open_shop();
  ctrl_e();
  // The cell must be free at first, or the 1 expected after the insert would prove nothing.
  ASSERT_EQ(counter_at(50, 45), 0);

  key(pw::scancode::Insert);
  ASSERT_EQ(farm_->obstacles().size(), held + 1);
  // A new obstacle goes to the end of the list, so its index is the old count.
  EXPECT_EQ(obstacle(static_cast<int>(held)).position(), Point(0, 0));
  EXPECT_EQ(obstacle(static_cast<int>(held)).dimensions(), Size(100, 100));
  EXPECT_EQ(counter_at(50, 45), 1);
  std::vector<std::string> added = before;
  added.push_back("0; 0 / 100; 100");
  EXPECT_EQ(file_obstacles(), added);

  click(50, 50);
  EXPECT_EQ(editor().selected_obstacle().get(), &obstacle(static_cast<int>(held)));
  key(pw::scancode::Delete);
  EXPECT_EQ(farm_->obstacles().size(), held);
  // The selection is dropped together with the obstacle, so the editor does not go on holding one
  // the farm no longer has.
  EXPECT_EQ(editor().selected_obstacle(), nullptr);
  EXPECT_EQ(counter_at(50, 45), 0);
  // Comparing the whole list, not its length, shows that the right element was removed and the
  // others kept their order.
  EXPECT_EQ(file_obstacles(), before);

  // An obstacle kept under a name is not deleted.
  click(150, 440);
  ASSERT_EQ(editor().selected_obstacle().get(), farm_->dynamic_obstacle("stone"));
  key(pw::scancode::Delete);
  EXPECT_EQ(farm_->obstacles().size(), held);
  EXPECT_EQ(editor().selected_obstacle().get(), farm_->dynamic_obstacle("stone"));
}

TEST_F(FarmLayoutEditorTest, CtrlETurnsEditingOnAndOffAndTheOtherSwitchesToggleOnTheirOwn) {
  open_shop();
  key(kKeyE);
  EXPECT_FALSE(editor().editing()) << "E alone";

  ctrl_e();
  EXPECT_TRUE(editor().editing());
  EXPECT_TRUE(editor().obstacle_mode());
  EXPECT_TRUE(editor().show_walk_grid());
  EXPECT_FALSE(shop_->shop_control()->is_visible());
  EXPECT_FALSE(shop_->shop_control()->item_stat_control()->is_visible());
  EXPECT_FALSE(shop_->to_town_button().is_visible());
  EXPECT_FALSE(shop_->start_day_button().is_visible());
  EXPECT_EQ(app().cursor_manager().cursor_kind(), 1);
  // Something has to be selected here, so that leaving the editing mode has a selection to clear.
  click(280, 170);
  ASSERT_NE(editor().selected_obstacle(), nullptr);

  ctrl_e();
  EXPECT_FALSE(editor().editing());
  EXPECT_FALSE(editor().obstacle_mode());
  EXPECT_FALSE(editor().show_walk_grid());
  EXPECT_EQ(editor().selected_obstacle(), nullptr);
  EXPECT_TRUE(shop_->shop_control()->is_visible());
  EXPECT_TRUE(shop_->shop_control()->item_stat_control()->is_visible());
  EXPECT_TRUE(shop_->to_town_button().is_visible());
  EXPECT_TRUE(shop_->start_day_button().is_visible());

  // Pressed without Ctrl and with editing off, each key flips its own switch and does not start
  // editing.
  key(kKeyO);
  key(kKeyW);
  EXPECT_TRUE(editor().obstacle_mode());
  EXPECT_TRUE(editor().show_walk_grid());
  EXPECT_FALSE(editor().editing());
  key(kKeyO);
  EXPECT_FALSE(editor().obstacle_mode());
}

TEST_F(FarmLayoutEditorTest, WithoutCheatsNoKeyDragOrDrawingHasAnyEffect) {
  // Set-up has switched the cheats on. They go off before the shop is opened, so the screen never
  // runs with them.
  set_cheats(false);
  open_shop();
  const std::string bytes = file_bytes();
  const platform::testing::d3d::Pixels shown = frame();
  const size_t held = farm_->obstacles().size();

  ctrl_e();
  key(kKeyO);
  key(kKeyW);
  key(pw::scancode::Insert);
  // The same press and offset move the barrel when cheats are on, so a barrel still at (560, 330)
  // shows that the drag was ignored and not that it missed.
  drag(Point(570, 340), Point(5, -3));
  step();
  EXPECT_FALSE(editor().editing());
  EXPECT_FALSE(editor().obstacle_mode());
  EXPECT_FALSE(editor().show_walk_grid());
  EXPECT_EQ(editor().dragged_barrel(), -1);
  EXPECT_EQ(farm_->water_storage().barrel_position(0), Point(560, 330));
  EXPECT_EQ(farm_->obstacles().size(), held);
  EXPECT_EQ(file_bytes(), bytes);
  EXPECT_TRUE(frame().argb == shown.argb) << "nothing drawn";
}

TEST_F(FarmLayoutEditorTest, AFileThatCannotBeReadIsLeftAsItWasWhileTheFarmTakesTheChange) {
  struct Case {
    const char* what;
    bool remove;
  };
  for (const Case& c : {Case{"damaged", false}, Case{"missing", true}}) {
    SCOPED_TRACE(c.what);
    // The damaged text breaks off inside the obstacle tag, so it cannot be parsed. The stream is a
    // temporary that closes at the end of its statement, before the bytes are read below.
    if (c.remove)
      std::filesystem::remove(kFile);
    else
      std::ofstream(kFile, std::ios::binary | std::ios::trunc) << "<farm><obstacle position=\"1; 2\"";
    const std::string bytes = file_bytes();
    // Both values are read anew each round, because the farm keeps the changes of the round
    // before: the barrel starts at (560, 330) in the first and at (565, 327) in the second.
    const Point barrel = farm_->water_storage().barrel_position(0);
    const size_t held = farm_->obstacles().size();
    open_shop();
    ctrl_e();
    drag(Point(barrel.x + 10, barrel.y + 10), Point(5, -3));
    key(pw::scancode::Insert);
    EXPECT_EQ(farm_->water_storage().barrel_position(0), Point(barrel.x + 5, barrel.y - 3));
    EXPECT_EQ(farm_->obstacles().size(), held + 1);
    // A missing file must not be created either. The byte comparison alone would not notice an
    // empty new file, since both read as an empty string.
    EXPECT_EQ(std::filesystem::exists(kFile), !c.remove);
    EXPECT_EQ(file_bytes(), bytes);
    shop_->go_to_town();
    step(2);
  }
}

TEST_F(FarmLayoutEditorTest, TheEditorWithASelectedObstacleOverTheWalkGrid) {
  farm_->show_dynamic_obstacle("stone");
  open_shop();
  ctrl_e();
  click(280, 170);
  ASSERT_NE(editor().selected_obstacle(), nullptr);
  step(2);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "farm_layout_editor_selected_obstacle"));

  // A barrel held by the press: its outline and its name, the obstacle no longer selected.
  const HWND window = app().GetMainWindow();
  // No release is sent, so the barrel is still held while the frame is taken.
  pw::headless::push({pw::mouse_move(window, 570, 340), pw::mouse_button(window, pw::kButtonLeft, true, 570, 340),
                      pw::mouse_move(window, 560, 330)});
  step(2);
  ASSERT_EQ(editor().dragged_barrel(), 0);
  EXPECT_EQ(editor().selected_obstacle(), nullptr);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "farm_layout_editor_dragged_barrel"));
  // Ends the drag, so that the test does not finish with the button down.
  pw::headless::push(pw::mouse_button(window, pw::kButtonLeft, false, 560, 330));
  step();
}

}  // namespace
