/*
 * Keeps one shared image and its display settings in a private struct and paints from them. The
 * setters only store values, and on_draw reads them afresh, so a change shows at the next draw.
 * Without an image, drawing does nothing and the reported size is 0 x 0. The source rectangle is
 * stored and reported apart from the drawing path.
 */
#include "src/quern/loom/gui/image_spot.h"

#include <algorithm>

#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "framework/media/trunc_int.h"
#include "q/math/dimensions2.h"
#include "src/quern/loom/gui/tint_scope.h"

namespace quern::loom {

struct ImageSpot::Impl {
  std::shared_ptr<Loom::Image> image;
  Loom::Rect source;
  bool source_set = false;
  bool centered = false;
  Loom::Color color = Loom::Color::White;
  float scale = 1.0f;
  bool mirrored = false;
};

ImageSpot::ImageSpot() : impl_(std::make_unique<Impl>()) {}

ImageSpot::~ImageSpot() = default;

void ImageSpot::set_image(std::shared_ptr<Loom::Image> image) { impl_->image = std::move(image); }
std::shared_ptr<Loom::Image> ImageSpot::image() const { return impl_->image; }

math::Dimensions2<int> ImageSpot::image_dimensions() const {
  if (!impl_->image) return {0, 0};
  return {impl_->image->GetWidth(), impl_->image->GetHeight()};
}

void ImageSpot::set_color(const Loom::Color& color) { impl_->color = color; }
const Loom::Color& ImageSpot::color() const { return impl_->color; }
void ImageSpot::set_scale(float scale) { impl_->scale = scale; }
float ImageSpot::scale() const { return impl_->scale; }
void ImageSpot::set_centered(bool centered) { impl_->centered = centered; }
void ImageSpot::set_mirrored(bool mirrored) { impl_->mirrored = mirrored; }
bool ImageSpot::is_mirrored() const { return impl_->mirrored; }

void ImageSpot::set_source_rect(const Loom::Rect& rect) {
  impl_->source = rect;
  impl_->source_set = true;
}

// Only the flag is cleared; source_rect() then follows the current image's size again, even after
// the image is replaced.
void ImageSpot::reset_source_rect() { impl_->source_set = false; }

Loom::Rect ImageSpot::source_rect() const {
  if (impl_->source_set) return impl_->source;
  const math::Dimensions2<int> size = image_dimensions();
  return {0, 0, size.width, size.height};
}

void ImageSpot::on_draw(Loom::Graphics* g) {
  Impl& d = *impl_;
  if (!d.image) return;
  const int w = d.image->GetWidth();
  const int h = d.image->GetHeight();
  const math::Dimensions2<int> room = dimensions();
  int x = rectangle().left;
  int y = rectangle().top;
  if (d.centered) {
    // An image larger than the spot gets a negative offset: room 100 and width 140 give -20.
    x += (room.width - w) / 2;
    y += (room.height - h) / 2;
  }
  // Named so that it lives until on_draw returns and covers whichever draw runs below.
  TintScope tint(g, d.color);
  if (d.scale == 1.0f) {
    // At scale 1 no more of the image than the spot's own size is drawn; the scaled branch draws
    // all of it.
    g->DrawImageMirror(d.image.get(), x, y, Loom::Rect(0, 0, std::min(room.width, w), std::min(room.height, h)),
                       d.mirrored);
  } else {
    // About the unscaled image's centre.
    const float s = d.scale;
    // Half the size lost to scaling goes on each side: width 100 at scale 0.5 starts 25 pixels in
    // and is 50 wide, so the centre stays put.
    const Loom::Rect dest(x + Loom::TruncToInt((1 - s) * w * 0.5f + 0.5f), y + Loom::TruncToInt((1 - s) * h * 0.5f + 0.5f),
                          Loom::TruncToInt(w * s + 0.5f), Loom::TruncToInt(h * s + 0.5f));
    g->DrawImageMirror(d.image.get(), dest, Loom::Rect(0, 0, w, h), d.mirrored);
  }
}

}  // namespace quern::loom
