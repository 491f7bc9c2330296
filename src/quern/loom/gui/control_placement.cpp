/*
 * Ties a control's position and size to its stored properties and to the skin. Registration first
 * retires an old entry in the stored set, then installs the property holder that passes the stored
 * rectangle to the control. Alignment and centring read the control's current size and write only
 * its position, so they belong after the size is settled and have to be called again when it
 * changes.
 */
#include "src/quern/loom/gui/control_placement.h"

#include <memory>

#include "src/quern/loom/control_property_holders.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/properties.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/properties/property_manager.h"
#include "src/quern/loom/properties/value_updater.h"
#include "src/quern/loom/property_managers.h"

namespace quern::loom {

properties::UpdaterPtr make_updater_from_bind(void (Control::*setter)(const math::Point2<int>&), Control* control) {
  return properties::make_property_value_updater(control, setter);
}

properties::UpdaterPtr make_updater_from_bind(void (Control::*setter)(const math::Dimensions2<int>&),
                                              Control* control) {
  return properties::make_property_value_updater(control, setter);
}

void Control::register_properties() {
  const std::string& name = widget_->name;
  // An unnamed control has no name to find stored values by, so it gets no property holder.
  if (name.empty()) return;
  {
    // Several instances of one control once shared a set through "multi_instances"; the common
    // manager's next save drops it.
    const std::string& group = widget_->group;
    // The language group is looked up under the common manager, while any other group is its own
    // manager id. This holder lasts only for the block.
    LoomPropertyHolder temporary(name, group == kLangPropertyManagerId ? std::string(kCommonPropertyManagerId) : group);
    if (properties::Properties* set = temporary.properties()) {
      if (properties::Property* multi = set->property("multi_instances")) {
        multi->set_transient(true);
        if (temporary.manager()) temporary.manager()->set_modified();
      }
    }
  }
  // The stored rectangle reaches the control at once, through this class's own (base) setters'
  // hooks while the constructor runs.
  widget_->property_holder = std::make_unique<ControlPropertyHolder>(this, name, widget_->group);
}

void align_control(Control* control, const std::string& skin_path) {
  Skin& s = skin();
  if (!s.value_exist_at(skin_path, "align") || !s.value_exist_at(skin_path, "position")) return;
  math::Point2<int> p = s.position(skin_path);
  const int width = control->dimensions().width;
  const std::string align = s.value(skin_path, "align", "");
  // With a skin x of 100 and a width of 51, "center" gives 100 - 25 = 75 and "right" gives 49. Any
  // other word leaves x as the skin has it.
  if (align == "center") p.x -= width / 2;
  else if (align == "right") p.x -= width;
  control->set_position(p);
}

void align_control(Control* control) { align_control(control, control->name()); }

void center_in_parent(Control* control) {
  const Control* parent = control->parent();
  if (!parent) return;
  const math::Dimensions2<int> outer = parent->dimensions();
  const math::Dimensions2<int> inner = control->dimensions();
  // The parent's own position plays no part. Integer division drops an odd pixel: a width of 101
  // in 200 gives 99 / 2 = 49.
  control->set_position({(outer.width - inner.width) / 2, (outer.height - inner.height) / 2});
}

}  // namespace quern::loom
