/*
 * Builds and takes apart the tree of user-interface elements, and changes their placement,
 * visibility and activation, telling derived classes through virtual hooks. The state lives in the
 * hosting widget that a control allocates and deletes, so the accessors work on that object.
 * Linking and unlinking go through add_child and detach_, which change the framework's widget list
 * and the parent pointer together. Setters with hooks return early when nothing would change, so a
 * hook stands for a real request.
 */
#include "src/quern/loom/gui/control.h"

#include <algorithm>
#include <utility>

#include "framework/media/graphics.h"
#include "framework/shell/widget_manager.h"
#include "src/quern/loom/control_property_holders.h"
#include "src/quern/loom/gui/appearance_controller.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/event_results.h"

namespace quern::loom {

namespace {

constexpr char kDefaultGroup[] = "lang_property_manager_id";

}  // namespace

Control::Control() : widget_(new Control_Impl_(this, std::string(), kDefaultGroup)) {}

Control::Control(const std::string& name, const std::string& group) : widget_(new Control_Impl_(this, name, group)) {
  register_properties();
}

Control::Control(Control* parent, const std::string& name, const std::string& group)
    : widget_(new Control_Impl_(this, name, group)) {
  // The parent is already known while the properties are registered. add_child then runs detach_
  // against this pointer before it links the widgets.
  widget_->parent = parent;
  register_properties();
  if (parent) parent->add_child(this);
}

Control::~Control() {
  // Runs with the base hooks: the derived parts are gone.
  detach_();
  // The children stay alive; each hears that it left.
  while (!widget_->GetChildren().empty()) {
    Loom::Widget* first = widget_->GetChildren().front();
    // A hosted child clears its own parent pointer and runs its hook. The list shrinks as it
    // leaves, so the front is read anew on the next pass.
    if (Control* child = control_of(first)) child->detach_();
    // A plain widget put here from outside has no hook to run, and it must not stop the loop.
    widget_->RemoveWidget(first);
  }
  // Must come last: the children's detach_ above still reaches this widget through their parent
  // pointers.
  delete widget_;
}

// The parent pointer is cleared before the hook, so parent() is already null inside it. A second
// call finds no parent and runs no hook.
void Control::detach_() {
  if (Loom::WidgetManager* manager = widget_->GetManager()) manager->RemoveWidget(widget_);
  if (Control* old = widget_->parent) {
    old->widget_->RemoveWidget(widget_);
    widget_->parent = nullptr;
    on_removed_from_parent();
  }
}

// The child leaves its old parent first, so its on_removed_from_parent runs before either hook
// here. Both links are in place before the hooks, this control's first and then the child's. A
// child that is already here is taken out and added again, with the same hooks.
void Control::add_child(Control* child) {
  child->detach_();
  widget_->AddWidget(child->widget_);
  child->widget_->parent = this;
  on_child_added();
  child->on_added_to_parent();
}

void Control::remove_from_parent() { detach_(); }

Control* Control::parent() const { return widget_->parent; }

Control* Control::control_of(Loom::WidgetContainer* w) {
  Control_Impl_* hosting = dynamic_cast<Control_Impl_*>(w);
  return hosting ? hosting->owner : nullptr;
}

const std::string& Control::name() const { return widget_->name; }

ControlPropertyHolder* Control::property_holder() const { return widget_->property_holder.get(); }

boost::shared_ptr<Control> Control::tooltip() { return widget_->tooltip; }

bool Control::is_editable() { return widget_->editable; }

EventFilterResult Control::filter_event(const events::Event&) { return EventFilterResult(); }

EventHandleResult Control::handle_event(const events::Event&) { return EventHandleResult(); }

void Control::on_activate() { widget_->EnsureActivated(); }

void Control::on_deactivate() { widget_->EnsureDeactivated(); }

math::Point2<int> Control::position() const { return {widget_->mX, widget_->mY}; }

math::Point2<int> Control::absolute_position() const {
  const POINT p = widget_->GetAbsolutePosition();
  return {static_cast<int>(p.x), static_cast<int>(p.y)};
}

math::Dimensions2<int> Control::dimensions() const { return {widget_->mWidth, widget_->mHeight}; }

void Control::set_position(const math::Point2<int>& position) {
  const math::Point2<int> current = this->position();
  if (position == current) return;
  // The hook works on a copy. At (10, 10) with (50, 10) requested, a hook that sets x back to 10
  // cancels the move, and on_position_changed does not run.
  math::Point2<int> requested = position;
  on_position_changing(requested);
  if (requested == current) return;
  widget_->Move(requested.x, requested.y);
  on_position_changed();
}

void Control::set_dimensions(const math::Dimensions2<int>& dimensions) {
  const math::Dimensions2<int> current = this->dimensions();
  // Clamping before the comparison makes a request of (-5, 20) on a control of size (0, 20) no
  // change at all.
  math::Dimensions2<int> requested(std::max(dimensions.width, 0), std::max(dimensions.height, 0));
  if (requested == current) return;
  on_dimensions_changing(requested);
  if (requested == current) return;
  widget_->Resize(widget_->mX, widget_->mY, requested.width, requested.height);
  on_dimensions_changed();
}

void Control::set_visible(bool visible) {
  if (visible == widget_->mVisible) return;
  AppearanceController* controller = widget_->appearance_controller.get();
  if (controller && !controller->is_disabled()) {
    if (visible && !controller->showing) {
      // Shown at the start, unlike hiding, so that the widget is visible while its transition
      // plays.
      widget_->SetVisible(true);
      controller->set_direction(true);
      controller->showing = true;
      controller->hiding = false;
      controller->start();
    } else if (!visible && !controller->hiding) {
      // The widget stays visible until the transition ends.
      controller->set_direction(false);
      // Control_Impl_::Update reads hiding once the controller reports itself disabled, and hides
      // the widget then.
      controller->showing = false;
      controller->hiding = true;
      controller->start();
    }
  } else {
    widget_->SetVisible(visible);
  }
  // Runs as a transition starts, not when it ends: during an animated hide is_visible() still
  // gives true here.
  on_visibility_changed();
}

bool Control::is_visible() const { return widget_->mVisible; }

void Control::set_enabled(bool enabled) {
  if (enabled == is_enabled()) return;
  widget_->SetDisabled(!enabled);
  on_enabled_changed();
}

bool Control::is_enabled() const { return !widget_->mDisabled; }

void Control::set_finger_cursor(bool on) { widget_->mHandCursor = on; }

void Control::set_editable(bool editable) { widget_->editable = editable; }

void Control::activate() {
  if (widget_->activated) return;
  // Set before the hook, because Control_Impl_::Activate leads back to this method; the flag ends
  // such a loop at the check above.
  widget_->activated = true;
  on_activate();
}

void Control::deactivate() {
  if (!widget_->activated) return;
  widget_->activated = false;
  on_deactivate();
}

bool Control::is_activated() const { return widget_->activated; }

void Control::mark_dirty() { widget_->MarkChildDirty(widget_); }

void Control::set_tooltip(boost::shared_ptr<Control> tooltip) { widget_->tooltip = std::move(tooltip); }

void Control::set_input_mask(boost::shared_ptr<Loom::MemoryImage> mask) { widget_->input_mask = std::move(mask); }

// hit_test looks at the animation when no image mask is set; with both, the image decides.
void Control::set_input_mask_animation(boost::shared_ptr<a3d::AnimationRender> animation) {
  widget_->input_mask_animation = std::move(animation);
}

void Control::set_event_filter(EventFilter filter) { widget_->event_filter = std::move(filter); }

void Control::set_event_handler(EventHandler handler) { widget_->event_handler = std::move(handler); }

EventFilterResult Control::filter_event_(const events::Event& event) {
  return widget_->event_filter ? widget_->event_filter(event, this) : filter_event(event);
}

EventHandleResult Control::handle_event_(const events::Event& event) {
  return widget_->event_handler ? widget_->event_handler(event, this) : handle_event(event);
}

void Control::draw_at(Loom::Graphics* g, int x, int y) {
  // Without a manager the tree is drawn under the forced draw flag alone.
  Loom::TreeFlags flags;
  if (Loom::WidgetManager* manager = widget_->GetManager()) manager->GetModalFlags(flags);
  const Loom::FlagMasks saved_masks = widget_->mMasks;
  // The draw flag is added and also taken out of the remove mask, which could otherwise cancel it
  // for a hidden control.
  widget_->mMasks.add |= Loom::kWidgetDraw;
  widget_->mMasks.remove &= ~Loom::kWidgetDraw;
  const bool quick_scaling = g->GetQuickScaling();
  const float translate_x = g->mTransX;
  const float translate_y = g->mTransY;
  // The translation is replaced, not added to, so x and y do not depend on what g was translated
  // to before.
  g->mTransX = static_cast<float>(x);
  g->mTransY = static_cast<float>(y);
  // The control stays activated after the drawing; nothing below undoes this.
  activate();
  widget_->DrawTree(flags, g);
  g->mTransX = translate_x;
  g->mTransY = translate_y;
  g->SetQuickScaling(quick_scaling);
  widget_->mMasks = saved_masks;
}

void Control::set_appearance_controller(boost::shared_ptr<AppearanceController> controller) {
  widget_->appearance_controller = std::move(controller);
  if (widget_->appearance_controller) widget_->appearance_controller->owner = this;
}

boost::shared_ptr<AppearanceController> Control::appearance_controller() const {
  return widget_->appearance_controller;
}

// Walks from this control to the root, so a running transition on a panel counts for the controls
// nested in it. Control_Impl_::Draw relies on this.
bool Control::is_appearance_running() const {
  for (const Control* c = this; c; c = c->widget_->parent) {
    if (c->widget_->appearance_controller && c->widget_->appearance_controller->is_running()) return true;
  }
  return false;
}

}  // namespace quern::loom
