#pragma once
// The base of every user-interface element above the framework. A control is not a widget
// itself: it owns one hosting widget (Control_Impl_), which the framework's widget manager
// updates, draws and feeds with the mouse, and which keeps the control's data. The control tree
// and the widget tree always agree. The toolkit's input events reach a control through
// filter_event and handle_event; the widget callbacks become the on_cursor_* and press hooks.
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <string>

#include "q/io/vitality.h"
#include "q/math/dimensions2.h"
#include "q/math/point2.h"

namespace Loom {
class Graphics;
class Image;
class MemoryImage;
class WidgetContainer;
}  // namespace Loom

namespace quern::loom {

namespace a3d {
class AnimationRender;
}
namespace events {
class Event;
}
class AppearanceController;
class Control_Impl_;
class ControlPropertyHolder;
class EventFilterResult;
class EventDispatcher;
class EventHandleResult;

class Control : public VitalityInformer {
 public:
  using EventFilter = boost::function<EventFilterResult(const events::Event&, Control*)>;
  using EventHandler = boost::function<EventHandleResult(const events::Event&, Control*)>;

  // Unnamed: no property set is made.
  Control();
  // Named controls register their position and size with the property manager of the group.
  Control(const std::string& name, const std::string& group);
  // Adds itself to the parent last, so only the base hooks of this control run for that.
  Control(Control* parent, const std::string& name, const std::string& group);
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // Leaves the parent and the widget manager and detaches the children, which stay alive.
  ~Control() override;

  // p in window coordinates; a child is hit only where its ancestors are hit too.
  virtual bool hit_test(const math::Point2<int>& p);
  virtual boost::shared_ptr<Control> tooltip();
  // The on-screen property editor offers only editable controls.
  virtual bool is_editable();
  // Whether the control wants the event; not accepted in the base.
  virtual EventFilterResult filter_event(const events::Event& event);
  // Whether it handled the event; not handled in the base.
  virtual EventHandleResult handle_event(const events::Event& event);

 protected:
  friend class Control_Impl_;

  virtual void on_update(float seconds) {}
  // g is already translated to the control.
  virtual void on_draw(Loom::Graphics* g) {}
  // The base ones activate or deactivate the controls below.
  virtual void on_activate();
  virtual void on_deactivate();
  // On the parent, after a child was added.
  virtual void on_child_added() {}
  // On the child, after it was added or after it left.
  virtual void on_added_to_parent() {}
  virtual void on_removed_from_parent() {}
  // The changing hooks may change the request; setting it back to the current value cancels.
  virtual void on_position_changing(math::Point2<int>& requested) {}
  virtual void on_position_changed() {}
  virtual void on_dimensions_changing(math::Dimensions2<int>& requested) {}
  virtual void on_dimensions_changed() {}
  virtual void on_visibility_changed() {}
  virtual void on_enabled_changed() {}
  virtual void on_cursor_move(int x, int y) {}
  virtual void on_cursor_enter() {}
  virtual void on_cursor_leave() {}
  // Left button down and up of a single click; a left double click opens.
  virtual void on_select_press(int x, int y) {}
  virtual void on_select_release(int x, int y) {}
  virtual void on_open(int x, int y) {}
  // The same for the right button.
  virtual void on_context_press(int x, int y) {}
  virtual void on_context_release(int x, int y) {}
  virtual void on_context_open(int x, int y) {}

 public:
  // Moves the child here from wherever it was.
  void add_child(Control* child);
  void remove_from_parent();
  Control* parent() const;
  Control_Impl_* widget() const { return widget_; }
  // The control hosted by w; null when w is not a hosting widget.
  static Control* control_of(Loom::WidgetContainer* w);
  const std::string& name() const;
  ControlPropertyHolder* property_holder() const;

  // Relative to the parent widget.
  math::Point2<int> position() const;
  // In window coordinates.
  math::Point2<int> absolute_position() const;
  math::Dimensions2<int> dimensions() const;
  void set_position(const math::Point2<int>& position);
  // Negative sizes become 0.
  void set_dimensions(const math::Dimensions2<int>& dimensions);

  void set_visible(bool visible);
  void hide() { set_visible(false); }
  bool is_visible() const;
  void set_enabled(bool enabled);
  void disable() { set_enabled(false); }
  bool is_enabled() const;
  // The framework shows the hand cursor while the widget is under the mouse.
  void set_finger_cursor(bool on);
  void clear_finger_cursor() { set_finger_cursor(false); }
  void set_editable(bool editable);
  void activate();
  void deactivate();
  bool is_activated() const;
  void mark_dirty();
  // The enclosing screen control's screen is the top of its screen system.
  bool is_on_top_screen() const;

  void set_tooltip(boost::shared_ptr<Control> tooltip);
  void set_input_mask(boost::shared_ptr<Loom::MemoryImage> mask);
  // A private copy of the image becomes the mask; null clears it.
  void set_input_mask_copy(Loom::Image* image);
  void set_input_mask_animation(boost::shared_ptr<a3d::AnimationRender> animation);

  // Not empty: used by the dispatcher in place of filter_event and handle_event.
  void set_event_filter(EventFilter filter);
  void set_event_handler(EventHandler handler);

  // The control with its whole widget tree into g at (x, y), wherever it is placed, also when
  // hidden.
  void draw_at(Loom::Graphics* g, int x, int y);

  void set_appearance_controller(boost::shared_ptr<AppearanceController> controller);
  boost::shared_ptr<AppearanceController> appearance_controller() const;
  // A controller of this control or of an ancestor is running.
  bool is_appearance_running() const;

 private:
  friend class EventDispatcher;

  // The function object when set, else the virtual operation.
  EventFilterResult filter_event_(const events::Event& event);
  EventHandleResult handle_event_(const events::Event& event);
  // Makes the property set of a named control; runs inside the named constructors.
  void register_properties();
  // Leaves the widget manager's top level and the parent control.
  void detach_();

  Control_Impl_* widget_;
};

}  // namespace quern::loom
