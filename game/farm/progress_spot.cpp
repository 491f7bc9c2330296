/*
 * Draws a bar whose filled part shows a value and, after it in a second colour, a previewed gain.
 * ProgressSpot loads its pictures, binds its rectangle and colours to properties, and on each draw
 * passes its state to draw_progress_bar, then lays the glass on top. draw_progress_bar keeps no
 * state, so other controls can use it with their own picture.
 */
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
  // The returned colour is stored at once, and the updater writes later edits to the same field.
  // rectangle_ is declared after the colours, so it is destroyed before the fields its updaters
  // point to.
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

// Defined here because the header only declares PropertySpotHolder, and unique_ptr needs the full
// type to delete it.
ProgressSpot::~ProgressSpot() = default;

void ProgressSpot::on_draw(Loom::Graphics* g) {
  const Rectangle& r = rectangle();
  draw_progress_bar(g, progress_.get(), r.left, r.top, value_, preview_, progress_color_, next_color_);
  if (glass_) g->DrawImage(glass_, r.left, r.top);
}

void draw_progress_bar(Loom::Graphics* g, Loom::Image* bar, int left, int top, float value, float preview,
                       const Loom::Color& value_color, const Loom::Color& preview_color) {
  using progress_spot_drawing::rounded;
  Loom::Image* destination = g->GetDestImage();
  if (!bar || !destination || !(value > 0 || preview > 0)) return;
  // Blit works on the target image itself, so g's translation is added by hand.
  const int x = left + rounded(g->GetTranslateX());
  const int y = top + rounded(g->GetTranslateY());
  const float width = static_cast<float>(bar->GetWidth());
  const int height = bar->GetHeight();
  // With a bar 200 wide, value 0.25 and preview 0.4, 50 columns are drawn in the first colour and
  // the next 30 in the second.
  const int reached = rounded(width * value);
  if (reached > 0) destination->Blit(bar, x, y, Loom::Rect(0, 0, reached, height), value_color, 0);
  // A preview below the value has no gain to show.
  const int gain = rounded(width * (preview - value));
  if (gain > 0) destination->Blit(bar, x + reached, y, Loom::Rect(reached, 0, gain, height), preview_color, 0);
}

}  // namespace quern::fern_hollow
