/*
 * Draws an amount as a row of hearts, the last one scaled to the remainder. The constructor reads
 * the look from the property holder and hands it updaters that write the same members, while the
 * setters only store numbers. Each draw works out the unit and the layout afresh from those
 * members.
 */
#include "game/progress/heart_progress.h"

#include <algorithm>
#include <cmath>

#include "framework/media/color.h"
#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "game/screens/resource_manager.h"
#include "src/quern/loom/properties/value_updater.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

HeartProgress::HeartProgress(const std::string& holder_name)
    : holder_(holder_name, quern::loom::kLangPropertyManagerId) {
  using quern::properties::make_property_value_updater;
  using quern::properties::make_value_updater;
  // An unattached holder calls no updater: the values read are kept as well.
  max_hearts_ = holder_.property("max_hearts", 0, make_value_updater(&max_hearts_));
  center_offset_ = holder_.property("center_offset", quern::math::Point2<int>(0, 0), make_value_updater(&center_offset_));
  set_image_(holder_.property_text("image", "",
                                   make_property_value_updater<const std::string&>(
                                       [this](const std::string& name) { set_image_(name); })));
}

void HeartProgress::set_image_(const std::string& name) {
  image_ = ResourceManager::instance()->get_image("common", name);
}

// NaN ends up as 0, because std::max returns its first argument when the comparison fails.
void HeartProgress::set_fade(float fade) { fade_ = std::min(1.0f, std::max(0.0f, fade)); }

float HeartProgress::unit() const {
  // Without a usable number of hearts a heart stands for one.
  if (max_hearts_ < 1) return 1.0f;
  // With a maximum of 100 and 5 hearts a heart stands for 20; with a maximum of 3 it stands for 1.
  // The result is never below 1, so draw can divide by it.
  return static_cast<float>(max_hearts_) < max_value_ ? max_value_ / static_cast<float>(max_hearts_) : 1.0f;
}

void HeartProgress::draw(Loom::Graphics* g) const {
  if (!g || !image_) return;
  if (max_hearts_ < 1 && fade_ == 0.0f) return;
  const int w = image_->GetWidth(), h = image_->GetHeight();
  const float unit_value = unit();
  const int count = static_cast<int>(value_ / unit_value) + 1;
  const int left = x_ + center_offset_.x - (w * count) / 2;
  const int top = y_ + center_offset_.y;
  // An endless value would never run out of hearts.
  if (!(value_ > 0.0f) || !std::isfinite(value_)) return;

  const bool faded = fade_ != 1.0f;
  const bool tinted = g->GetTintImages();
  const Loom::Color colour = g->GetColor();
  if (faded) {
    g->SetTintImages(true);
    // White leaves the picture's own colours alone and only the alpha fades it: a fade of 0.5
    // gives 128.
    g->SetColor(Loom::Color(255, 255, 255, static_cast<int>(fade_ * 255.0f + 0.5f)));
  }
  float remaining = value_;
  for (int cx = left; remaining > 0.0f; cx += w, remaining -= unit_value) {
    if (unit_value < remaining) {
      g->DrawImage(image_.get(), cx, top);
    } else {
      // With 45 to show and a unit of 20, the third heart has 5 left, so f is 0.25. A 40 by 40
      // image is then drawn 10 by 10, moved 15 right and down to stay centred in its cell.
      const float f = remaining / unit_value;
      const int sw = static_cast<int>(static_cast<float>(w) * f + 0.5f);
      const int sh = static_cast<int>(f * static_cast<float>(h) + 0.5f);
      g->DrawImage(image_.get(), cx + (w - sw) / 2, top + (h - sh) / 2, sw, sh);
    }
  }
  if (faded) {
    g->SetTintImages(tinted);
    g->SetColor(colour);
  }
}

}  // namespace quern::fern_hollow
