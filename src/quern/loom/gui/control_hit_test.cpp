// Hits against the control's rectangle, then its input mask or mask animation, then every
// ancestor.
#include <cstdint>
#include <optional>

#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/gui/control_impl.h"

namespace quern::loom {

namespace {

bool inside(const math::Point2<int>& p, const math::Point2<int>& a, int width, int height) {
  return p.x >= a.x && p.x < a.x + width && p.y >= a.y && p.y < a.y + height;
}

bool opaque_in_mask(Loom::MemoryImage& mask, const math::Point2<int>& p, const math::Point2<int>& a) {
  const int width = mask.GetWidth();
  if (!inside(p, a, width, mask.GetHeight())) return false;
  const uint32_t pixel = mask.GetBits()[(p.y - a.y) * width + (p.x - a.x)];
  return (pixel >> 24) != 0;
}

// Seam for the mask animation: reading its frame's alpha needs the animation playback object
// (its bounds at the current time and get_pixel), which is not built yet. Until it is, a mask
// animation gives no answer and the control is hit as if none were set.
std::optional<bool> opaque_in_mask_animation(a3d::AnimationRender&, const math::Point2<int>&,
                                             const math::Point2<int>&) {
  return std::nullopt;
}

}  // namespace

bool Control::hit_test(const math::Point2<int>& p) {
  const math::Point2<int> a = absolute_position();
  const math::Dimensions2<int> size = dimensions();
  if (!inside(p, a, size.width, size.height)) return false;
  bool opaque = true;
  if (widget_->input_mask) {
    opaque = opaque_in_mask(*widget_->input_mask, p, a);
  } else if (widget_->input_mask_animation) {
    opaque = opaque_in_mask_animation(*widget_->input_mask_animation, p, a).value_or(true);
  }
  if (!opaque) return false;
  return !widget_->parent || widget_->parent->hit_test(p);
}

void Control::set_input_mask_copy(Loom::Image* image) {
  if (!image) {
    widget_->input_mask.reset();
    return;
  }
  boost::shared_ptr<Loom::MemoryImage> copy(new Loom::MemoryImage());
  copy->Create(image->GetWidth(), image->GetHeight());
  {
    Loom::Graphics g(copy.get());
    g.DrawImage(image, 0, 0);
  }
  widget_->input_mask = copy;
}

}  // namespace quern::loom
