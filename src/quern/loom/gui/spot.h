#pragma once
// A small drawable element inside a control, placed in the control's coordinates.
#include "src/quern/loom/gui/geometry_names.h"

namespace quern::loom {

class BasicSpot {
 public:
  // Left and top inclusive, right and bottom exclusive.
  struct Rectangle {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
  };

  virtual ~BasicSpot();

  const Rectangle& rectangle() const;
  math::Dimensions2<int> dimensions() const;
  // Moves the rectangle keeping its size, then on_position_changed.
  void set_position(const math::Point2<int>& position);
  // Resizes from the top-left corner, then on_dimensions_changed; nothing for the same size.
  void set_dimensions(const math::Dimensions2<int>& dimensions);

 protected:
  virtual void on_position_changed() {}
  virtual void on_dimensions_changed() {}
};

}  // namespace quern::loom
