/*
 * Turns the framework's mouse and keyboard callbacks into events and hands them to the owner's
 * dispatch. The events are built on the one Input in the record, so what is stored here is what
 * their handlers read. A move stores the cursor before its event goes out, while a key byte
 * changes only after. Hover and leave make no event: they go to the owner's tracking and to the
 * hover request. The callbacks answer true in edit mode as well.
 */
#include "src/quern/loom/gui/input_processor.h"

#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/hover_request.h"
#include "src/quern/loom/gui/input.h"
#include "src/quern/loom/visual_holders_manager.h"

namespace quern::loom {

namespace {

// The framework's click counts.
constexpr int kClickLeft = 1;
constexpr int kClickLeftDouble = 2;
constexpr int kClickMiddle = 3;
constexpr int kClickRight = -1;
constexpr int kRightDouble = -2;

constexpr int kWheelStep = 120;
// Every character event the processor makes carries it.
constexpr unsigned char kCharFlag = 1;

}  // namespace

struct LoomInputProcessor::Record {
  InputProcessorOwner* owner;
  Input input;
};

// The empty braces build the Input in place, which is needed because it cannot be copied.
LoomInputProcessor::LoomInputProcessor(InputProcessorOwner* owner) : m(new Record{owner, {}}) {}

// Defined here because the unique_ptr can delete a Record only where the type is complete.
LoomInputProcessor::~LoomInputProcessor() = default;

Input& LoomInputProcessor::input() const { return m->input; }

bool LoomInputProcessor::MouseMove(int x, int y) {
  if (is_visual_edit_mode()) return true;
  // A copy, since the next step overwrites the block the pointer names. A move from (10, 10) to
  // (13, 8) gives the event the delta (3, -2).
  const math::Point2<int> old = *m->input.cursor_position();
  m->input.set_cursor_position({x, y});
  m->owner->dispatch(PositionEvent(m->input, {x - old.x, y - old.y}));
  m->owner->track_mouse_move(x, y);
  return true;
}

bool LoomInputProcessor::MouseDown(int, int, int clicks) {
  if (is_visual_edit_mode()) return true;
  switch (clicks) {
    case kClickLeft:
      m->owner->dispatch(SelectPressEvent(m->input));
      break;
    // The first click of the pair already pressed.
    case kClickLeftDouble:
      m->owner->dispatch(OpenEventA(m->input));
      break;
    case kClickMiddle:
      m->owner->dispatch(MiddlePressEvent(m->input));
      break;
    case kClickRight:
      m->owner->dispatch(ContextPressEvent(m->input));
      break;
    case kRightDouble:
      // A right double click makes two events, the press and then the open; a left one makes the
      // open alone.
      m->owner->dispatch(ContextPressEvent(m->input));
      m->owner->dispatch(ContextOpenEvent(m->input));
      break;
    default:
      break;
  }
  return true;
}

bool LoomInputProcessor::MouseUp(int, int, int clicks) {
  if (is_visual_edit_mode()) return true;
  // The releases of double clicks make nothing.
  switch (clicks) {
    case kClickLeft:
      m->owner->dispatch(SelectReleaseEvent(m->input));
      break;
    case kClickRight:
      m->owner->dispatch(ContextReleaseEvent(m->input));
      break;
    case kClickMiddle:
      m->owner->dispatch(MiddleReleaseEvent(m->input));
      break;
    default:
      break;
  }
  return true;
}

bool LoomInputProcessor::MouseWheel(int notches) {
  if (is_visual_edit_mode()) return true;
  // Two notches give 240, one notch the other way gives -120.
  m->owner->dispatch(WheelEvent(m->input, notches * kWheelStep));
  return true;
}

// The hover step skips edit mode itself.
bool LoomInputProcessor::MouseHover(int x, int y) {
  m->owner->track_mouse_hover(x, y);
  return true;
}

bool LoomInputProcessor::MouseLeave() {
  request_mouse_hover(m->owner->window());
  return true;
}

bool LoomInputProcessor::KeyUp(int key) {
  if (is_visual_edit_mode()) return true;
  m->owner->dispatch(KeyReleaseEvent(m->input, key));
  // Comes after the dispatch, so a handler of the release still finds the key down.
  m->input.set_key_down(key, false);
  return true;
}

bool LoomInputProcessor::KeyDown(int key) {
  if (is_visual_edit_mode()) return true;
  m->owner->dispatch(KeyPressEvent(m->input, key));
  // Comes after the dispatch, so a handler finds the key up on a first press and down on a repeat
  // without a release between.
  m->input.set_key_down(key, true);
  return true;
}

bool LoomInputProcessor::KeyChar(wchar_t c) {
  if (is_visual_edit_mode()) return true;
  m->owner->dispatch(CharEvent(m->input, c, kCharFlag));
  return true;
}

}  // namespace quern::loom
