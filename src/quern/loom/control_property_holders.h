#pragma once
// Rectangle holders bound to a control or to a spot inside one: a change of "position" or
// "dimensions" moves or resizes the control or spot, which takes the stored rectangle at once.
#include <string>

#include "src/quern/loom/rectangle_property_holder.h"

namespace quern::loom {

class BasicSpot;
class Control;

// A control's rectangle; created by controls and screens for their parts.
class PropertyControlHolder : public RectanglePropertyHolder {
 public:
  // Defaults from the control's current position and size.
  PropertyControlHolder(Control* control, const std::string& name, bool common);
  PropertyControlHolder(Control* control, const std::string& name, std::string manager_id);
  PropertyControlHolder(Control* control, const std::string& name, const math::Point2<int>& position,
                        const math::Dimensions2<int>& dimensions, bool common);
  PropertyControlHolder(Control* control, const std::string& name, const math::Point2<int>& position,
                        const math::Dimensions2<int>& dimensions, std::string manager_id);
  // Ids given as literals or constants, which would otherwise convert to bool.
  PropertyControlHolder(Control* control, const std::string& name, const char* manager_id)
      : PropertyControlHolder(control, name, std::string(manager_id)) {}
  PropertyControlHolder(Control* control, const std::string& name, const math::Point2<int>& position,
                        const math::Dimensions2<int>& dimensions, const char* manager_id)
      : PropertyControlHolder(control, name, position, dimensions, std::string(manager_id)) {}

  math::Point2<int> window_position() const override;
  bool is_shown_in_editor() const override;

 private:
  Control* control_;  // outlives the holder
};

// The holder the toolkit makes for each named control; it answers the control's live size.
class ControlPropertyHolder : public RectanglePropertyHolder {
 public:
  // The language manager.
  ControlPropertyHolder(Control* control, const std::string& name);
  ControlPropertyHolder(Control* control, const std::string& name, std::string manager_id);

  math::Dimensions2<int> dimensions() const override;
  math::Point2<int> window_position() const override;
  bool is_shown_in_editor() const override;

 private:
  Control* control_;  // outlives the holder
};

// A spot's rectangle in its owner's coordinates. A position-only holder leaves the spot's size
// alone whatever "dimensions" holds.
class PropertySpotHolder : public RectanglePropertyHolder {
 public:
  PropertySpotHolder(BasicSpot* spot, Control* owner, const std::string& name, bool position_only, bool common);
  PropertySpotHolder(BasicSpot* spot, Control* owner, const std::string& name, bool position_only,
                     std::string manager_id);
  PropertySpotHolder(BasicSpot* spot, Control* owner, const std::string& name, bool position_only,
                     const char* manager_id)
      : PropertySpotHolder(spot, owner, name, position_only, std::string(manager_id)) {}
  PropertySpotHolder(BasicSpot* spot, Control* owner, const std::string& name, const math::Point2<int>& position,
                     const math::Dimensions2<int>& dimensions, bool position_only, std::string manager_id);

  math::Point2<int> window_position() const override;
  // Only whether the owner belongs to the top screen: hidden spots stay editable.
  bool is_shown_in_editor() const override;

 private:
  void bind_(bool position_only);

  BasicSpot* spot_;  // neither is owned
  Control* owner_;
};

}  // namespace quern::loom
