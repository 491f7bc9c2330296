#pragma once
// A small drawable element inside a control, placed in the control's coordinates. Controls own
// their spots and call draw and update from their own hooks; the property editor binds the
// position and size setters.
#include <memory>

#include "src/quern/loom/gui/geometry_names.h"

namespace Loom {
class Graphics;
}

namespace quern::loom {

class BasicSpot {
 public:
  // Left and top inclusive, right and bottom exclusive.
  struct Rectangle {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool visible = true;
  };

  BasicSpot();
  virtual ~BasicSpot();
  BasicSpot(const BasicSpot&) = delete;
  BasicSpot& operator=(const BasicSpot&) = delete;

  const Rectangle& rectangle() const { return *rectangle_; }
  math::Dimensions2<int> dimensions() const;
  // Moves the rectangle keeping its size, then on_position_changed, even for the same position.
  void set_position(const math::Point2<int>& position);
  // Resizes from the top-left corner, then on_dimensions_changed; nothing for the same size.
  void set_dimensions(const math::Dimensions2<int>& dimensions);
  // The position hook when left or top changed, then the size hook when the size changed.
  void set_rectangle(int left, int top, int right, int bottom);

  void set_visible(bool visible) { rectangle_->visible = visible; }
  void hide() { set_visible(false); }
  bool is_visible() const { return rectangle_->visible; }

  // on_draw while visible.
  void draw(Loom::Graphics* g);
  // on_update whether visible or not; true when the look changed.
  bool update(float seconds);

 protected:
  virtual void on_draw(Loom::Graphics* g) {}
  virtual bool on_update(float seconds) { return false; }
  virtual void on_position_changed() {}
  virtual void on_dimensions_changed() {}

 private:
  std::unique_ptr<Rectangle> rectangle_;
};

}  // namespace quern::loom
