#pragma once
// The base of every user-interface element above the framework. A control is not a widget
// itself: it owns one hosting widget, which the framework's widget manager updates, draws and
// feeds with the mouse; the toolkit's input events reach it through filter_event and
// handle_event.
#include "src/quern/loom/gui/geometry_names.h"

namespace quern::loom {

namespace events {
class Event;
}
class Control_Impl_;
class EventFilterResult;
class EventHandleResult;

class Control {
 public:
  virtual ~Control();

  // False after construction; editable controls are offered by the on-screen property editor.
  virtual bool is_editable();
  // Whether the control wants the event; not accepted in the base.
  virtual EventFilterResult filter_event(const events::Event& event);
  // Whether it handled the event; not handled in the base.
  virtual EventHandleResult handle_event(const events::Event& event);

  // The framework widget that hosts the control.
  Control_Impl_* widget() const;
  // The hosting widget's position (relative to its parent) and size.
  math::Point2<int> position() const;
  math::Dimensions2<int> dimensions() const;
  // In window coordinates.
  math::Point2<int> absolute_position() const;
  // Each runs the changing hook, changes, then runs the changed hook.
  void set_position(const math::Point2<int>& position);
  void set_dimensions(const math::Dimensions2<int>& dimensions);
  bool is_visible() const;
  // The enclosing screen control belongs to the top screen.
  bool is_on_top_screen() const;
};

}  // namespace quern::loom
