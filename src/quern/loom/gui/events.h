#pragma once
// The toolkit's input events. Controls tell them apart by their dynamic type and read the
// processor's one input state through them.
#include "src/quern/loom/gui/geometry_names.h"

namespace quern::loom {

class Control;
class Input;

namespace events {

class Event {
 public:
  virtual ~Event();
  // The first control that handled the event; null until one did.
  Control* handled_by() const;
};

class CursorEvent : public Event {};
class KeyboardEvent : public Event {};

}  // namespace events

class BasicEvent {
 public:
  explicit BasicEvent(Input& input);
  Input& input() const;
};

class CursorEvent : public events::CursorEvent, public BasicEvent {
 public:
  using BasicEvent::BasicEvent;
  // The cursor position in window pixels, as the input state holds it now.
  const math::Point2<int>* position() const;
};

class SelectPressEvent : public CursorEvent {
 public:
  using CursorEvent::CursorEvent;
};

class PositionEvent : public CursorEvent {
 public:
  // The cursor movement since the previous position.
  math::Point2<int> offset() const;
};

class KeyboardEvent : public events::KeyboardEvent, public BasicEvent {
 public:
  using BasicEvent::BasicEvent;
};

class KeyEvent : public KeyboardEvent {
 public:
  // The framework's virtual-key code (27 is Escape).
  int key() const;
  bool is_pressed() const;
};

class KeyPressEvent : public KeyEvent {};

}  // namespace quern::loom
