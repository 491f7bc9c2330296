#pragma once
// The toolkit's input events. Controls tell them apart by their dynamic type and read the
// processor's one input state through them: an event holds a reference to that state, never a
// copy, and lives only while it is delivered.
#include "q/math/point2.h"

namespace quern::loom {

class Control;
class Input;

namespace events {

class Event {
 public:
  Event() = default;
  // A copy starts with the handler of its source.
  Event(const Event&) = default;
  Event& operator=(const Event&) = default;
  virtual ~Event();

  // The first control that handled the event; null until one did.
  Control* handled_by() const { return handled_by_; }
  // The dispatcher records the handler in an event that controls only see as const.
  void set_handled_by(Control* control) const { handled_by_ = control; }

 private:
  mutable Control* handled_by_ = nullptr;
};

// The kinds of every mouse and every keyboard event.
class CursorEvent : public Event {};
class KeyboardEvent : public Event {};

// Declared for controls that want to activate each other; the system itself never makes one.
class ActivatedEvent : public Event {
 public:
  explicit ActivatedEvent(int value = 0) : value_(value) {}
  int value() const { return value_; }

 private:
  int value_;
};
class CursorActivatedEvent : public ActivatedEvent {
 public:
  using ActivatedEvent::ActivatedEvent;
};
class KeyboardActivatedEvent : public ActivatedEvent {
 public:
  using ActivatedEvent::ActivatedEvent;
};

}  // namespace events

// The modifiers a caller asks about; made all false or all true.
struct ModifierKeys {
  explicit ModifierKeys(bool all = false) : shift(all), control(all), alt(all), windows(all) {}

  bool shift;
  bool control;
  bool alt;
  bool windows;
};

// What every concrete cursor and keyboard event reads: the input state as it is now.
class BasicEvent {
 public:
  explicit BasicEvent(Input& input) : input_(input) {}

  Input& input() const { return input_; }
  bool is_key_down(int key) const;
  // Shift (16), control (17), alt (18) or either Windows key (91, 92).
  bool any_modifier_down() const;
  // Whether one of the selected modifiers is down.
  bool modifiers_down(const ModifierKeys& keys) const;

 private:
  Input& input_;
};

class CursorEvent : public events::CursorEvent, public BasicEvent {
 public:
  using BasicEvent::BasicEvent;
  // The cursor position in window pixels, as the input state holds it now.
  const math::Point2<int>* position() const;
};

// Left, middle and right button down and up; a left and a right double click open.
class SelectPressEvent : public CursorEvent {
 public:
  using CursorEvent::CursorEvent;
};
class SelectReleaseEvent : public CursorEvent {
 public:
  using CursorEvent::CursorEvent;
};
class MiddlePressEvent : public CursorEvent {
 public:
  using CursorEvent::CursorEvent;
};
class MiddleReleaseEvent : public CursorEvent {
 public:
  using CursorEvent::CursorEvent;
};
class ContextPressEvent : public CursorEvent {
 public:
  using CursorEvent::CursorEvent;
};
class ContextReleaseEvent : public CursorEvent {
 public:
  using CursorEvent::CursorEvent;
};
class OpenEventA : public CursorEvent {
 public:
  using CursorEvent::CursorEvent;
};
class ContextOpenEvent : public CursorEvent {
 public:
  using CursorEvent::CursorEvent;
};

class WheelEvent : public CursorEvent {
 public:
  WheelEvent(Input& input, int delta) : CursorEvent(input), delta_(delta) {}
  // The framework's notches times 120.
  int delta() const { return delta_; }

 private:
  int delta_;
};

class PositionEvent : public CursorEvent {
 public:
  PositionEvent(Input& input, const math::Point2<int>& offset) : CursorEvent(input), offset_(offset) {}
  // The cursor movement since the previous position.
  math::Point2<int> offset() const { return offset_; }

 private:
  math::Point2<int> offset_;
};

class KeyboardEvent : public events::KeyboardEvent, public BasicEvent {
 public:
  using BasicEvent::BasicEvent;
};

class KeyEvent : public KeyboardEvent {
 public:
  KeyEvent(Input& input, int key, bool pressed) : KeyboardEvent(input), key_(key), pressed_(pressed) {}
  // The framework's virtual-key code (27 is Escape).
  int key() const { return key_; }
  bool is_pressed() const { return pressed_; }

 private:
  int key_;
  bool pressed_;
};

class KeyPressEvent : public KeyEvent {
 public:
  KeyPressEvent(Input& input, int key) : KeyEvent(input, key, true) {}
};

class KeyReleaseEvent : public KeyEvent {
 public:
  KeyReleaseEvent(Input& input, int key) : KeyEvent(input, key, false) {}
};

class CharEvent : public KeyboardEvent {
 public:
  // Keeps only the low byte of the framework's character.
  CharEvent(Input& input, wchar_t character, unsigned char flag)
      : KeyboardEvent(input), character_(static_cast<char>(character & 0xFF)), flag_(flag) {}
  char character() const { return character_; }
  // 1 for every event the input processor makes.
  unsigned char flag() const { return flag_; }

 private:
  char character_;
  unsigned char flag_;
};

}  // namespace quern::loom
