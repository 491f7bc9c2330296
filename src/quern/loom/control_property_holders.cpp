/*
 * Links a rectangle holder to a live control. The base class is built first with the name, the
 * manager choice and, for PropertyControlHolder, a starting rectangle; the constructor body then
 * declares "position" and "dimensions" again with setters bound to the control, so stored values
 * reach it at once and later changes follow. The window position and the editor visibility are
 * asked of the control itself. The updaters hold the same raw control pointer as the holder, so
 * the control has to outlive both.
 */
#include "src/quern/loom/control_property_holders.h"

#include "q/math/dimensions2.h"
#include "q/math/point2.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/gui/control_placement.h"

#include <utility>

namespace quern::loom {

namespace {

// Declared again with the control's rectangle and setters: the control takes the stored values.
void bind_control(RectanglePropertyHolder& holder, Control* control) {
  holder.property("position", control->position(), make_updater_from_bind(&Control::set_position, control));
  holder.property("dimensions", control->dimensions(), make_updater_from_bind(&Control::set_dimensions, control));
}

}  // namespace

PropertyControlHolder::PropertyControlHolder(Control* control, const std::string& name, bool common)
    : RectanglePropertyHolder(name, control->position(), control->dimensions(), common), control_(control) {
  bind_control(*this, control_);
}

PropertyControlHolder::PropertyControlHolder(Control* control, const std::string& name, std::string manager_id)
    : RectanglePropertyHolder(name, control->position(), control->dimensions(), std::move(manager_id)),
      control_(control) {
  bind_control(*this, control_);
}

// The base starts from the given rectangle instead of the control's own; binding follows in the
// body, once the base exists to take the declarations.
PropertyControlHolder::PropertyControlHolder(Control* control, const std::string& name,
                                             const math::Point2<int>& position,
                                             const math::Dimensions2<int>& dimensions, bool common)
    : RectanglePropertyHolder(name, position, dimensions, common), control_(control) {
  bind_control(*this, control_);
}

PropertyControlHolder::PropertyControlHolder(Control* control, const std::string& name,
                                             const math::Point2<int>& position,
                                             const math::Dimensions2<int>& dimensions, std::string manager_id)
    : RectanglePropertyHolder(name, position, dimensions, std::move(manager_id)), control_(control) {
  bind_control(*this, control_);
}

math::Point2<int> PropertyControlHolder::window_position() const { return control_->absolute_position(); }

// Unlike ControlPropertyHolder, this does not ask whether the control is editable.
bool PropertyControlHolder::is_shown_in_editor() const {
  return control_->is_visible() && control_->is_on_top_screen();
}

// The false is the base's common flag and selects the language manager.
ControlPropertyHolder::ControlPropertyHolder(Control* control, const std::string& name)
    : RectanglePropertyHolder(name, false), control_(control) {
  bind_control(*this, control_);
}

ControlPropertyHolder::ControlPropertyHolder(Control* control, const std::string& name, std::string manager_id)
    : RectanglePropertyHolder(name, std::move(manager_id)), control_(control) {
  bind_control(*this, control_);
}

// Answers from the control, so a size set without going through the holder is seen as well.
math::Dimensions2<int> ControlPropertyHolder::dimensions() const { return control_->dimensions(); }

math::Point2<int> ControlPropertyHolder::window_position() const { return control_->absolute_position(); }

bool ControlPropertyHolder::is_shown_in_editor() const {
  return control_->is_editable() && control_->is_visible() && control_->is_on_top_screen();
}

}  // namespace quern::loom
