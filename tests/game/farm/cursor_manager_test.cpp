// The game's cursor: the kind table, the framework's cursor numbers it sets (also while off), the
// weapon's attack picture, following a widget's own cursor at the next draw, and a frame of two
// cursor pictures at the mouse position with their offsets.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "game/farm/cursor_manager.h"
#include "game/screens/resource_manager.h"
#include "game/support/game_harness.h"
#include "platform/d3d9/golden.h"
#include "src/quern/loom/properties/properties.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/properties/property_manager.h"
#include "src/quern/loom/property_managers.h"
#include "support/memory_image_pixels.h"

namespace {

namespace fh = quern::fern_hollow;
using game_test::GameHarness;

std::shared_ptr<Loom::Image> cursor_picture(const std::string& name) {
  return fh::ResourceManager::instance()->get_image("cursor", "data/cursors/" + name);
}

std::shared_ptr<Loom::Image> shown_picture(const fh::CursorManager& cursors) {
  return cursors.current() ? cursors.current()->image : nullptr;
}

std::pair<int, int> offset_of(const fh::CursorManager& cursors) {
  return {cursors.current()->offset.x, cursors.current()->offset.y};
}

bool frame_is_blank(Loom::MemoryImage& frame) {
  const uint32_t* bits = frame.GetBits();
  for (int i = 0; i < frame.GetWidth() * frame.GetHeight(); ++i)
    if (bits[i] != 0) return false;
  return true;
}

TEST(CursorManagerTest, KindsHaveTheirNamesAndFrameworkNumbers) {
  struct Row {
    int32_t kind;
    const char* name;
    int32_t number;
  };
  const Row rows[] = {{-1, "", 11},      {0, "", 11},      {1, "normal", 0}, {2, "gather_product", 1},
                      {3, "select", 1},  {4, "select_helper", 1}, {5, "pour", 10}, {6, "attack", 5},
                      {7, "buy", 1},     {8, "sell", 1},   {9, "talk", 1},   {10, "", 11},
                      {12, "", 11}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    EXPECT_EQ(fh::CursorManager::cursor_name(row.kind), row.name);
    EXPECT_EQ(fh::CursorManager::system_cursor_for(row.kind), row.number);
  }
}

TEST(CursorManagerTest, StartsFromTheFrameworksNumberAndEnablingShowsNormal) {
  GameHarness harness;
  harness.app().SetCursorKind(5);
  fh::CursorManager cursors;
  EXPECT_FALSE(cursors.enabled());
  EXPECT_EQ(cursors.cursor_kind(), 0);
  EXPECT_EQ(cursors.current(), nullptr);
  // The widget rule compares with the number taken at construction: 5 is nobody's change.
  cursors.set_enabled(true);
  EXPECT_TRUE(cursors.enabled());
  EXPECT_EQ(cursors.cursor_kind(), 1);
  ASSERT_NE(shown_picture(cursors), nullptr);
  EXPECT_EQ(shown_picture(cursors), cursor_picture("normal"));
  EXPECT_EQ(offset_of(cursors), std::make_pair(-2, -1));
  EXPECT_EQ(harness.app().GetCursorKind(), 0);

  // The kind in force again with its picture shown tells the framework nothing.
  const size_t applied = harness.app().cursors.size();
  cursors.set_cursor(1);
  EXPECT_EQ(harness.app().cursors.size(), applied);

  // Off: the pictures go with their group, the kind stays.
  cursors.set_enabled(false);
  EXPECT_FALSE(cursors.enabled());
  EXPECT_EQ(cursors.current(), nullptr);
  EXPECT_EQ(cursors.cursor_kind(), 1);
  // With nothing shown, the same kind loads its picture again and sets the number again.
  cursors.set_cursor(1);
  EXPECT_EQ(shown_picture(cursors), cursor_picture("normal"));
  EXPECT_EQ(harness.app().cursors.size(), applied + 1);
}

TEST(CursorManagerTest, TheAttackKindShowsTheWeaponsPictureFromTheNextChangeOfKind) {
  GameHarness harness;
  fh::CursorManager cursors;
  cursors.set_enabled(true);

  cursors.set_cursor(6);
  EXPECT_EQ(shown_picture(cursors), cursor_picture("attack"));
  EXPECT_EQ(harness.app().GetCursorKind(), 5);

  // A weapon taken while the attack cursor shows leaves it as it is.
  cursors.set_attack_cursor("attack_hoe");
  cursors.set_cursor(6);
  EXPECT_EQ(shown_picture(cursors), cursor_picture("attack"));

  cursors.set_cursor(1);
  cursors.set_cursor(6);
  ASSERT_NE(shown_picture(cursors), nullptr);
  EXPECT_EQ(shown_picture(cursors), cursor_picture("attack_hoe"));
  EXPECT_EQ(offset_of(cursors), std::make_pair(-3, -4));
  EXPECT_EQ(harness.app().GetCursorKind(), 5);
  EXPECT_EQ(cursors.cursor_kind(), 6);
}

TEST(CursorManagerTest, AWidgetsOwnCursorNumberChangesTheKindAtTheNextDraw) {
  GameHarness harness;
  fh::CursorManager cursors;
  cursors.set_enabled(true);
  Loom::Graphics g(&harness.frame());

  cursors.set_cursor(2);
  EXPECT_EQ(shown_picture(cursors), cursor_picture("gather_product"));
  // The framework's arrow over "gather_product" (number 1).
  harness.app().SetCursorKind(0);
  EXPECT_EQ(cursors.cursor_kind(), 2);
  cursors.draw(g);
  EXPECT_EQ(cursors.cursor_kind(), 1);
  EXPECT_EQ(shown_picture(cursors), cursor_picture("normal"));

  // The framework's hand over "normal" (number 0).
  harness.app().SetCursorKind(1);
  cursors.draw(g);
  EXPECT_EQ(cursors.cursor_kind(), 3);
  EXPECT_EQ(shown_picture(cursors), cursor_picture("select"));
  EXPECT_EQ(harness.app().GetCursorKind(), 1);

  // Any other number is left to the widget.
  harness.app().SetCursorKind(10);
  cursors.draw(g);
  EXPECT_EQ(cursors.cursor_kind(), 3);
  EXPECT_EQ(harness.app().GetCursorKind(), 10);
}

TEST(CursorManagerTest, DisabledItDrawsNothingButStillSetsTheFrameworksNumbers) {
  GameHarness harness;
  fh::CursorManager cursors;
  cursors.set_position({400, 300});
  Loom::Graphics g(&harness.frame());
  harness.app().cursors.clear();
  for (int32_t kind : {6, 5, 2, 12}) {
    cursors.set_cursor(kind);
    // A widget's number does not move a disabled manager either.
    harness.app().SetCursorKind(kind == 2 ? 0 : 1);
    cursors.draw(g);
    EXPECT_EQ(cursors.cursor_kind(), kind);
  }
  EXPECT_EQ(harness.app().cursors, (std::vector<int>{5, 1, 10, 1, 1, 0, 11, 1}));
  EXPECT_TRUE(frame_is_blank(harness.frame()));
}

TEST(CursorManagerTest, AnUnknownKindShowsTheEmptyNameWithoutAPicture) {
  GameHarness harness;
  fh::CursorManager cursors;
  cursors.set_enabled(true);
  cursors.set_position({100, 100});
  cursors.set_cursor(12);
  EXPECT_EQ(cursors.cursor_kind(), 12);
  ASSERT_NE(cursors.current(), nullptr);
  EXPECT_EQ(cursors.current()->image, nullptr);
  EXPECT_EQ(offset_of(cursors), std::make_pair(0, 0));
  EXPECT_EQ(harness.app().GetCursorKind(), 11);
  Loom::Graphics g(&harness.frame());
  cursors.draw(g);
  EXPECT_TRUE(frame_is_blank(harness.frame()));
}

// A screen saver shows no cursor: whatever kind the game asks for, the framework keeps none and
// no picture is drawn, at the mouse position or anywhere.
TEST(CursorManagerTest, AScreenSaverShowsNoCursorWhateverTheGameAsks) {
  GameHarness harness;
  harness.app().mScreenSaverMode = true;
  harness.app().SetCursorKind(11);
  fh::CursorManager cursors;
  cursors.set_enabled(true);
  Loom::Graphics g(&harness.frame());
  for (int32_t kind : {1, 2, 6, 9}) {
    cursors.set_cursor(kind);
    EXPECT_EQ(harness.app().GetCursorKind(), 11) << kind;
    cursors.draw(g);
  }
  EXPECT_TRUE(frame_is_blank(harness.frame()));
}

TEST(CursorManagerTest, AnEditedOffsetAppliesAtOnce) {
  GameHarness harness;
  fh::CursorManager cursors;
  cursors.set_enabled(true);
  quern::properties::Properties* node = quern::loom::lang_property_manager()->find_properties("root/cursors/normal");
  ASSERT_NE(node, nullptr);
  ASSERT_NE(node->property("offset"), nullptr);
  node->property("offset")->set_value("5; 7");
  EXPECT_EQ(offset_of(cursors), std::make_pair(5, 7));
}

TEST(CursorManagerTest, TheAttackAndNormalPicturesAtTheMousePositionMatchTheirGolden) {
  GameHarness harness;
  fh::CursorManager cursors;
  cursors.set_enabled(true);
  cursors.set_position({400, 300});
  {
    Loom::Graphics g(&harness.frame());
    g.SetColor(Loom::Color(142, 190, 96));
    g.FillRect(0, 0, 800, 600);
    cursors.set_cursor(6);
    cursors.draw(g);
    cursors.set_cursor(1);
    cursors.draw(g);
  }
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_FARM_GOLDENS, "attack_and_normal_cursors",
                                          test_support::pixels_of(harness.frame()), false));
}

}  // namespace
