// Hits against the control's rectangle, then its input mask or mask animation, then every
// ancestor; and the mask reading and copying the buttons share.
#include <cstdint>

#include "animation/animation_playback.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/image_masks.h"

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

// The animation's rectangle at the render's time, placed at the control's corner with its size
// rounded, then the alpha of the render's pixel there. A render without an animation has nothing
// to hit.
bool opaque_in_mask_animation(a3d::AnimationRender& render, const math::Point2<int>& p, const math::Point2<int>& a) {
  const std::shared_ptr<a3d::Animation>& animation = render.animation();
  if (!animation) return false;
  const a3d::Animation::Bounds r = animation->dimensions(render.time());
  if (r.max_x < r.min_x || r.max_y < r.min_y) return false;
  const int width = static_cast<int>(r.max_x - r.min_x + 0.5f);
  const int height = static_cast<int>(r.max_y - r.min_y + 0.5f);
  if (!inside(p, a, width, height)) return false;
  return (render.get_pixel(math::Point2<int>(p.x - a.x, p.y - a.y)) >> 24) != 0;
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
    opaque = opaque_in_mask_animation(*widget_->input_mask_animation, p, a);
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
  draw_copy(*copy, *image);
  widget_->input_mask = copy;
}

bool opaque_at(Loom::Image& image, const math::Point2<int>& p) {
  // GetPixel clamps to the edge: a point beyond it must not borrow the edge's alpha.
  if (!inside(p, {0, 0}, image.GetWidth(), image.GetHeight())) return false;
  return image.GetPixel(p.x, p.y).mAlpha != 0;
}

void draw_copy(Loom::MemoryImage& copy, Loom::Image& source) {
  copy.Create(source.GetWidth(), source.GetHeight());
  Loom::Graphics g(&copy);
  g.DrawImage(&source, 0, 0);
}

}  // namespace quern::loom
