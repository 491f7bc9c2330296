// Rectangle holders: their defaults, the pair texts, the control and spot bindings, what the
// editor may show, and registration with the published editor.
#include "src/quern/loom/rectangle_property_holder.h"

#include <gtest/gtest.h>

#include "src/quern/loom/control_property_holders.h"
#include "src/quern/loom/gui/spot.h"
#include "src/quern/loom/properties/properties.h"
#include "src/quern/loom/properties/property.h"
#include "tests/quern/loom/editor/control_double.h"
#include "tests/quern/loom/editor/editor_fixture.h"

namespace editor_test {
namespace {


// Returns the raw property text with no parsing, so the tests can compare the exact stored form. A
// missing property yields "(none)", which makes a comparison fail readably. The holder must be
// attached to a manager, because properties() is null otherwise and is used here unchecked.
std::string stored(const ql::RectanglePropertyHolderBase& holder, const std::string& name) {
  const qp::Property* p = holder.properties()->property(name);
  return p ? p->value() : "(none)";
}

class RectangleHolderTest : public EditorTest {};

// A bool argument picks the manager: true means common, false means lang. The size is checked per
// axis, and a zero or negative value is replaced by 50 while the other axis keeps what was asked
// for. Positions have no such rule, so -5 is stored as given.
TEST_F(RectangleHolderTest, ConstructorsDeclareTheirDefaultsInTheirManager) {
  const std::string common = ql::kCommonPropertyManagerId, lang = ql::kLangPropertyManagerId;
  ql::RectanglePropertyHolder r1("r1", false);
  // Both axes are unusable here (0 and -3), so the stored text becomes "50; 50".
  ql::RectanglePropertyHolder r2a("r2a", Point{3, 4}, Size{0, -3}, true);
  // Only the height is replaced: {10, 0} is stored as "10; 50".
  ql::RectanglePropertyHolder r2b("r2b", Point{3, 4}, Size{10, 0}, true);
  ql::RectanglePropertyHolder r3("r3", common);
  ql::RectanglePropertyHolder r4("r4", Point{-5, 6}, Size{-1, 7}, lang);
  struct Case {
    const ql::RectanglePropertyHolder* holder;
    std::string manager, position, dimensions;
  } cases[] = {{&r1, lang, "0; 0", "50; 50"},   {&r2a, common, "3; 4", "50; 50"}, {&r2b, common, "3; 4", "10; 50"},
               {&r3, common, "0; 0", "50; 50"}, {&r4, lang, "-5; 6", "50; 7"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holder->name());
    EXPECT_EQ(c.holder->manager(), ql::property_manager(c.manager));
    EXPECT_EQ(stored(*c.holder, "position"), c.position);
    EXPECT_EQ(stored(*c.holder, "dimensions"), c.dimensions);
  }
  EXPECT_EQ(r2b.dimensions(), (Size{10, 50}));
  // An id spelled as a constant names its manager, not "common".
  EXPECT_EQ(ql::RectanglePropertyHolder("by_constant", ql::kLangPropertyManagerId).manager(), ql::lang_property_manager());
  // The holders below are temporaries that point at this control and spot, so both must be
  // declared first and outlive them.
  test_support::EditableControl control;
  quern::loom::BasicSpot spot;
  EXPECT_EQ(ql::PropertyControlHolder(&control, "c", ql::kLangPropertyManagerId).manager(), ql::lang_property_manager());
  EXPECT_EQ(ql::PropertySpotHolder(&spot, &control, "s", false, ql::kLangPropertyManagerId).manager(),
            ql::lang_property_manager());
  EXPECT_EQ(r4.position(), (Point{-5, 6}));
  // With no control or spot behind it, a holder has no parent offset to add, so its window
  // position equals its stored position.
  EXPECT_EQ(r4.window_position(), (Point{-5, 6}));
}

// Reading is lenient and writing is strict. The getter takes the first two integers whatever
// stands between or after them, while the setters produce one fixed form, "x; y", with a single
// space after the semicolon.
TEST_F(RectangleHolderTest, PairTextsReadTheFirstTwoIntegersAndSettersWriteThePairForm) {
  ql::RectanglePropertyHolder holder("pairs", true);
  qp::Property* position = holder.properties()->property("position");
  for (const char* text : {"12;34", "12; 34", "12 ; 34", " 12; 34", "12x34 and more"}) {
    SCOPED_TRACE(text);
    position->set_value(text);
    EXPECT_EQ(holder.position(), (Point{12, 34}));
  }
  // A hand-edited text without two integers reads as the origin.
  position->set_value("left");
  EXPECT_EQ(holder.position(), (Point{0, 0}));

  holder.set_position({-7, 8});
  holder.set_dimensions({120, 30});
  EXPECT_EQ(stored(holder, "position"), "-7; 8");
  EXPECT_EQ(stored(holder, "dimensions"), "120; 30");
  EXPECT_EQ(holder.dimensions(), (Size{120, 30}));
}

// An unknown manager id leaves properties() null. The setter must then do nothing rather than
// crash, and the getters answer zeros, not the 5; 5 and 20; 20 passed to the constructor.
TEST_F(RectangleHolderTest, AnUnattachedHolderReadsTheOriginAndStoresNothing) {
  ql::RectanglePropertyHolder holder("nowhere", Point{5, 5}, Size{20, 20}, "no_such_manager_id");
  EXPECT_EQ(holder.properties(), nullptr);
  holder.set_position({1, 2});
  EXPECT_EQ(holder.position(), (Point{0, 0}));
  EXPECT_EQ(holder.dimensions(), (Size{0, 0}));
}

TEST_F(RectangleHolderTest, ControlHoldersBindTheControlToTheStoredRectangle) {
  xml_test::write_bytes(folder / "common.xml", "<root><stored position=\"40; 30\" dimensions=\"70; 20\"/></root>");
  // Registered before any holder is built, so that "root/stored" below finds the rectangle from
  // the file. The name is a path that follows the nesting of the XML elements.
  selecter.register_property_manager(ql::kCommonPropertyManagerId, folder / "common.xml");

  // Built without defaults, a control holder keeps the control's own rectangle...
  ql::Control frame;
  // A parent away from the origin makes local and window coordinates differ: 100 + 7 and 200 + 8
  // give the (107, 208) expected below.
  frame.set_position({100, 200});
  test_support::EditableControl own;
  frame.add_child(&own);
  own.set_position({7, 8});
  own.set_dimensions({80, 20});
  // The control's current rectangle becomes the declared default, so attaching a holder to a
  // control that was already laid out does not move it.
  ql::PropertyControlHolder own_holder(&own, "own", true);
  EXPECT_EQ(stored(own_holder, "position"), "7; 8");
  EXPECT_EQ(own.dimensions(), (Size{80, 20}));
  EXPECT_EQ(own_holder.window_position(), (Point{107, 208}));

  // ...while a stored rectangle reaches the control at once, and later changes follow.
  test_support::EditableControl moved;
  ql::PropertyControlHolder stored_holder(&moved, "root/stored", true);
  EXPECT_EQ(moved.position(), (Point{40, 30}));
  EXPECT_EQ(moved.dimensions(), (Size{70, 20}));
  stored_holder.set_position({41, 31});
  stored_holder.set_dimensions({71, 21});
  EXPECT_EQ(moved.position(), (Point{41, 31}));
  EXPECT_EQ(moved.dimensions(), (Size{71, 21}));

  // The toolkit's holder starts from the fixed defaults and answers the control's live size.
  test_support::EditableControl named;
  named.set_position({7, 8});
  named.set_dimensions({80, 20});
  // Unlike PropertyControlHolder above, this one overwrites the control's 7; 8 and 80; 20 with 0;
  // 0 and 50; 50 as soon as it is built.
  ql::ControlPropertyHolder named_holder(&named, "named", ql::kCommonPropertyManagerId);
  EXPECT_EQ(named.position(), (Point{0, 0}));
  EXPECT_EQ(named.dimensions(), (Size{50, 50}));
  // Resizing the control directly leaves the property at "50; 50", yet dimensions() answers 33 x
  // 44 because it asks the control. The position change that follows must not push the stored 50;
  // 50 back onto the control.
  named.set_dimensions({33, 44});
  named_holder.properties()->property("position")->set_value("9; 10");
  EXPECT_EQ(stored(named_holder, "dimensions"), "50; 50");
  EXPECT_EQ(named_holder.dimensions(), (Size{33, 44}));
  EXPECT_EQ(named_holder.position(), (Point{9, 10}));
  EXPECT_EQ(named.position(), (Point{9, 10}));
}

TEST_F(RectangleHolderTest, SpotHoldersPlaceTheSpotInItsOwner) {
  ql::Control frame;
  frame.set_position({10, 20});
  test_support::EditableControl owner;
  frame.add_child(&owner);
  owner.set_position({5, 5});
  owner.set_dimensions({200, 100});
  quern::loom::BasicSpot spot;
  // The arguments are left, top, right and bottom, so this spot is 30 x 20 until the holder's
  // explicit defaults replace its place and size.
  spot.set_rectangle(3, 4, 33, 24);
  ql::PropertySpotHolder holder(&spot, &owner, "spot", Point{6, 7}, Size{40, 50}, false,
                                ql::kCommonPropertyManagerId);
  EXPECT_EQ(spot.rectangle().left, 6);
  EXPECT_EQ(spot.dimensions(), (Size{40, 50}));

  // The window position follows the spot itself, not the property.
  spot.set_position({12, 14});
  EXPECT_EQ(holder.position(), (Point{6, 7}));
  // The sum runs over the frame, the owner and the spot, giving (27, 39). Using the property's 6;
  // 7 instead would give (21, 32).
  EXPECT_EQ(holder.window_position(), (Point{10 + 5 + 12, 20 + 5 + 14}));

  // Without defaults the spot takes the first declaration's origin; a position-only holder keeps
  // "dimensions" away from the spot.
  quern::loom::BasicSpot fixed;
  fixed.set_rectangle(1, 2, 11, 12);
  // The first flag makes the holder position-only, and the second picks the common manager.
  ql::PropertySpotHolder position_only(&fixed, &owner, "fixed", true, true);
  EXPECT_EQ(stored(position_only, "position"), "0; 0");
  EXPECT_EQ(fixed.rectangle().left, 0);
  EXPECT_EQ(stored(position_only, "dimensions"), "50; 50");
  position_only.set_dimensions({99, 99});
  position_only.set_position({4, 5});
  // The size is still 11 - 1 by 12 - 2, so neither the 99 x 99 request nor the move to 4; 5
  // changed it. A position-only holder moves the spot without resizing it.
  EXPECT_EQ(fixed.dimensions(), (Size{10, 10}));
  EXPECT_EQ(fixed.rectangle().left, 4);
}

// Each holder kind has its own rule. PropertyControlHolder needs a control that is visible and on
// the top screen, ControlPropertyHolder needs it editable as well, and PropertySpotHolder only
// asks that its owner be on the top screen.
TEST_F(RectangleHolderTest, WhatTheEditorMayShow) {
  struct Case {
    bool editable, visible, on_top;
    bool control_holder, named_control_holder, spot_holder;
  } cases[] = {
      {true, true, true, true, true, true},       {false, true, true, true, false, true},
      {true, false, true, false, false, true},    {true, true, false, false, false, false},
      {false, false, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.editable << c.visible << c.on_top);
    test_support::EditableControl editable;
    quern::loom::Control plain;
    // Held by reference, so the holders see the real type of the control, which is what decides
    // whether it counts as editable.
    quern::loom::Control& control = c.editable ? static_cast<quern::loom::Control&>(editable) : plain;
    control.set_visible(c.visible);
    test_support::set_on_top_screen(control, c.on_top);
    quern::loom::BasicSpot spot;
    ql::PropertyControlHolder control_holder(&control, "a", true);
    ql::ControlPropertyHolder named(&control, "b");
    ql::PropertySpotHolder spot_holder(&spot, &control, "c", false, true);
    EXPECT_EQ(control_holder.is_shown_in_editor(), c.control_holder);
    EXPECT_EQ(named.is_shown_in_editor(), c.named_control_holder);
    EXPECT_EQ(spot_holder.is_shown_in_editor(), c.spot_holder);
  }
  // A holder with no control has nothing to hide it, so it is shown.
  EXPECT_TRUE(ql::RectanglePropertyHolder("bare", true).is_shown_in_editor());
}

// Registration happens in the constructor and ends in the destructor, so the editor keeps no
// pointer to a dead holder.
TEST_F(RectangleHolderTest, HoldersAreRegisteredForTheirLifeWithTheEditorPublishedAtTheirMaking) {
  auto early = std::make_unique<ql::RectanglePropertyHolder>("early", Point{0, 0}, Size{10, 10}, true);
  EXPECT_TRUE(overlay().is_registered(early.get()));
  EXPECT_EQ(editor.holder_at(5, 5), early.get());
  early.reset();
  EXPECT_EQ(editor.holder_at(5, 5), nullptr);

  ql::set_visual_holders_manager(nullptr);
  ql::RectanglePropertyHolder unseen("unseen", Point{0, 0}, Size{10, 10}, true);
  // Publishing the editor again does not pick up holders made in the meantime, because a holder
  // looks for an editor only while it is being built.
  ql::set_visual_holders_manager(&editor);
  EXPECT_FALSE(overlay().is_registered(&unseen));
  EXPECT_EQ(editor.holder_at(5, 5), nullptr);
}

}  // namespace
}  // namespace editor_test
