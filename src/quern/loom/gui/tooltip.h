#pragma once
// A control the screen system shows as the widget manager's top widget while the cursor rests on
// a control that has one. It draws a resizable frame cut from one skin image into nine pieces and
// holds one content control inside it. The pieces are scene objects of one animation, rebuilt
// only when the frame changes and moved only when the size changes, so an unchanged tooltip is
// drawn from the render chunks built once.
#include <boost/shared_ptr.hpp>
#include <memory>
#include <string>

#include "q/math/dimensions2.h"
#include "q/math/point2.h"
#include "src/quern/loom/gui/control.h"

namespace Loom {
class Image;
}

namespace quern::loom {

namespace a3d {
class Animation;
}

class Tooltip : public Control {
 public:
  // The skin path names the frame image (a common-skin resource id) and the property sets
  // "<path>/border" (floats) and "<path>/padding" (ints) in the manager of that id.
  Tooltip(const std::string& skin_path, const std::string& manager_id);
  Tooltip(const std::string& skin_path, boost::shared_ptr<Control> content, const std::string& manager_id);
  // A tooltip still shown takes itself off the widget manager's top.
  ~Tooltip() override;

  // Run when the tracking closes the tooltip.
  virtual void on_tooltip_closed() {}

  // The content becomes a child placed inside the padding; the tooltip takes its size.
  void set_content(boost::shared_ptr<Control> content);
  boost::shared_ptr<Control> content() const;
  // The pieces are cut from the image at once.
  void set_frame_image(std::shared_ptr<Loom::Image> image);

  // Each flips the frame and swaps the two paddings across the axis.
  void mirror_horizontally();
  void mirror_vertically();
  bool is_mirrored_horizontally() const;
  bool is_mirrored_vertically() const;

  int padding_left() const;
  int padding_top() const;
  int padding_right() const;
  int padding_bottom() const;
  float border_left() const;
  float border_top() const;
  float border_right() const;
  float border_bottom() const;
  // The padding around the content's size; the padding alone without content.
  math::Dimensions2<int> padded_content_size() const;

  // Subtracted from the place the cursor placement finds.
  void set_anchor_offset(const math::Point2<int>& offset);
  // The tooltip's corner on the anchor's side of the frame lands on the anchor, `inset` pixels in.
  void place_at_anchor(const math::Point2<int>& anchor, int inset);

  bool is_top_widget() const;
  void remove_top_widget();

  // Above the cursor, centred on it, inside the application's width and below its top.
  static void place_near_cursor(Tooltip* tooltip, int x, int y);

  // The nine pieces; empty without a frame image.
  const std::shared_ptr<a3d::Animation>& frame_animation() const;

 protected:
  void on_draw(Loom::Graphics* g) override;

  // Added to the padding around the content by derived tooltips (left, top, right, bottom).
  void set_content_inset(int left, int top, int right, int bottom);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Places any tooltip control by the cursor rule, moved back by the offset.
void place_control_near_cursor(Control& control, int x, int y, const math::Point2<int>& offset);

}  // namespace quern::loom
