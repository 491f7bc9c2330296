// The input state and the events that read it.
#include "src/quern/loom/gui/events.h"

#include <gtest/gtest.h>

#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/gui/input.h"

namespace control_test {
namespace {

namespace ql = quern::loom;
using Point = quern::math::Point2<int>;

TEST(InputTest, StartsAtTheOriginWithEveryKeyUpAndFollowsMovesAndKeys) {
  ql::Input input;
  EXPECT_EQ(*input.cursor_position(), (Point{0, 0}));
  for (int key = 0; key < 256; ++key) EXPECT_FALSE(input.is_key_down(key)) << key;

  input.set_cursor_position({10, 10});
  // The move is added to the point: 10 - 3 = 7 and 10 + 5 = 15.
  input.move_cursor({-3, 5});
  EXPECT_EQ(*input.cursor_position(), (Point{7, 15}));
  // The point is the state itself, not a copy of it.
  input.cursor_position()->x = 1;
  EXPECT_EQ(*input.cursor_position(), (Point{1, 15}));

  // 255 and 0 are the two ends of the key table.
  input.set_key_down(255, true);
  input.set_key_down(0, true);
  EXPECT_TRUE(input.is_key_down(255));
  EXPECT_TRUE(input.is_key_down(0));
  input.set_key_down(255, false);
  EXPECT_FALSE(input.is_key_down(255));
  // Codes beyond the table are neither stored nor down.
  input.set_key_down(256, true);
  input.set_key_down(-1, true);
  // Key 0 is down here, so an index wrapped to a byte would turn 256 into 0 and report it as down.
  EXPECT_FALSE(input.is_key_down(256));
  EXPECT_FALSE(input.is_key_down(-1));
  EXPECT_TRUE(input.is_key_down(0));
}

TEST(EventTest, EventsReadTheInputAsItIsNowAndCarryTheirOwnData) {
  ql::Input input;
  input.set_cursor_position({10, 10});
  // The event stores its offset but only refers to the input, so the cursor set after its
  // construction is the one it reports.
  const ql::PositionEvent moved(input, {-3, 5});
  input.set_cursor_position({7, 15});
  EXPECT_EQ(moved.offset(), (Point{-3, 5}));
  // This compares pointers: the event hands out the input's own point.
  EXPECT_EQ(moved.position(), input.cursor_position());
  EXPECT_EQ(*moved.position(), (Point{7, 15}));
  EXPECT_EQ(&moved.input(), &input);

  EXPECT_EQ(ql::WheelEvent(input, -240).delta(), -240);
  const ql::KeyPressEvent press(input, 27);
  const ql::KeyReleaseEvent release(input, 27);
  EXPECT_EQ(press.key(), 27);
  EXPECT_TRUE(press.is_pressed());
  EXPECT_FALSE(release.is_pressed());
  // is_pressed() is fixed by the class of the event, while is_key_down() looks in the table at the
  // time of the call, so a press can report its own key as up.
  EXPECT_FALSE(press.is_key_down(27));
  input.set_key_down(27, true);
  EXPECT_TRUE(press.is_key_down(27));

  // U+0441 keeps only its low byte, 0x41.
  const ql::CharEvent c(input, L'\x0441', 1);
  EXPECT_EQ(c.character(), 'A');
  EXPECT_EQ(c.flag(), 1);
  EXPECT_EQ(ql::CharEvent(input, L'\xFF', 1).character(), static_cast<char>(0xFF));

  // The kinds controls cast to.
  const ql::events::Event& as_event = press;
  EXPECT_NE(dynamic_cast<const ql::events::KeyboardEvent*>(&as_event), nullptr);
  EXPECT_EQ(dynamic_cast<const ql::events::CursorEvent*>(&as_event), nullptr);
  // The event is first turned into its base type, so that the cast has to find the class at run
  // time. From PositionEvent itself it would be a plain conversion settled by the compiler.
  EXPECT_NE(dynamic_cast<const ql::events::CursorEvent*>(static_cast<const ql::events::Event*>(&moved)), nullptr);
}

TEST(EventTest, TheHandlerSlotIsWritableThroughAConstEventAndCopiedWithIt) {
  ql::Input input;
  const ql::SelectPressEvent press(input);
  EXPECT_EQ(press.handled_by(), nullptr);
  // Only the address of this control is used; it takes no part in any delivery.
  ql::Control someone;
  press.set_handled_by(&someone);
  const ql::SelectPressEvent copy(press);
  EXPECT_EQ(copy.handled_by(), &someone);
  EXPECT_EQ(&copy.input(), &input);
}

TEST(EventTest, ModifiersAreShiftControlAltAndEitherWindowsKey) {
  ql::Input input;
  const ql::KeyPressEvent e(input, 65);
  // Built with true, the set selects all four modifiers; built by default it selects none.
  const ql::ModifierKeys all(true);
  const ql::ModifierKeys none;
  EXPECT_FALSE(e.any_modifier_down());
  EXPECT_FALSE(e.modifiers_down(all));
  input.set_key_down(65, true);
  input.set_key_down(93, true);  // the menu key is no modifier
  EXPECT_FALSE(e.any_modifier_down());

  // Each case ties a key code to the field that selects it. Codes 91 and 92, the left and right
  // Windows keys, share one field.
  struct Case {
    int key;
    bool ql::ModifierKeys::*selects;
  } cases[] = {{16, &ql::ModifierKeys::shift},
               {17, &ql::ModifierKeys::control},
               {18, &ql::ModifierKeys::alt},
               {91, &ql::ModifierKeys::windows},
               {92, &ql::ModifierKeys::windows}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.key);
    input.set_key_down(k.key, true);
    EXPECT_TRUE(e.any_modifier_down());
    // One selected modifier is enough: with only Shift down, the set of all four answers true. An
    // empty set answers false whatever is held.
    EXPECT_TRUE(e.modifiers_down(all));
    EXPECT_FALSE(e.modifiers_down(none));
    ql::ModifierKeys only;
    only.*k.selects = true;
    EXPECT_TRUE(e.modifiers_down(only));
    // Every other single modifier is not down.
    for (bool ql::ModifierKeys::*other : {&ql::ModifierKeys::shift, &ql::ModifierKeys::control,
                                          &ql::ModifierKeys::alt, &ql::ModifierKeys::windows}) {
      if (other == k.selects) continue;
      ql::ModifierKeys one;
      one.*other = true;
      EXPECT_FALSE(e.modifiers_down(one));
    }
    // The key is released before the next case. If 16 stayed down, the check that Shift is up
    // would fail in the case of 17.
    input.set_key_down(k.key, false);
  }
}

}  // namespace
}  // namespace control_test
