#include "game/farm/progress_spot.h"

#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "game/screens/resource_manager.h"
#include "src/quern/loom/control_property_holders.h"
#include "src/quern/loom/properties/value_updater.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace progress_spot_drawing {

// Rounds half up, as the bar's widths always have.
int rounded(float value) { return static_cast<int>(value + 0.5f); }

}  // namespace progress_spot_drawing

ProgressSpot::ProgressSpot(quern::loom::Control* owner, const std::string& key)
    : glass_(ResourceManager::instance()->get_image("common", "data/game/level_up/glass")),
      progress_(ResourceManager::instance()->get_image("common", "data/game/level_up/progress")),
      progress_color_(255, 255, 255),
      next_color_(255, 0, 0) {
  rectangle_ = std::make_unique<quern::loom::PropertySpotHolder>(
      this, owner, "root/level_up/progresses/" + key + "/progress", false, quern::loom::kLangPropertyManagerId);
  progress_color_ = rectangle_->property("progress_color", progress_color_,
                                         properties::make_value_updater(&progress_color_));
  next_color_ = rectangle_->property("next_progress_color", next_color_, properties::make_value_updater(&next_color_));
  if (progress_) {
    const math::Dimensions2<int> size(progress_->GetWidth(), progress_->GetHeight());
    rectangle_->set_dimensions(size);
    // An unattached holder stores nothing: the spot still takes the picture's size.
    set_dimensions(size);
  }
}

ProgressSpot::~ProgressSpot() = default;

void ProgressSpot::on_draw(Loom::Graphics* g) {
  using progress_spot_drawing::rounded;
  const Rectangle& r = rectangle();
  Loom::Image* destination = g->GetDestImage();
  if (progress_ && destination && (value_ > 0 || preview_ > 0)) {
    const int x = r.left + rounded(g->GetTranslateX());
    const int y = r.top + rounded(g->GetTranslateY());
    const float width = static_cast<float>(progress_->GetWidth());
    const int height = progress_->GetHeight();
    const int reached = rounded(width * value_);
    if (reached > 0)
      destination->Blit(progress_.get(), x, y, Loom::Rect(0, 0, reached, height), progress_color_, 0);
    // A preview below the value has no gain to show.
    const int gain = rounded(width * (preview_ - value_));
    if (gain > 0)
      destination->Blit(progress_.get(), x + reached, y, Loom::Rect(reached, 0, gain, height), next_color_, 0);
  }
  if (glass_) g->DrawImage(glass_, r.left, r.top);
}

}  // namespace quern::fern_hollow
