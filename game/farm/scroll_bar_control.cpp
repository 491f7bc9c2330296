#include "game/farm/scroll_bar_control.h"

#include "framework/media/graphics.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/value_updater.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

ScrollBarControl::ScrollBarControl(const std::string& skin_path)
    : quern::loom::ScrollBar(skin_path),
      properties_(std::make_unique<quern::loom::LoomPropertyHolder>(skin_path, quern::loom::kLangPropertyManagerId)) {
  // The size is written as it stands: the list lays the bar out when it attaches it. Without the
  // properties the bar keeps the skin's size and thumb, so it never shrinks to nothing.
  mWidth = properties_->property("width", mWidth, properties::make_value_updater(&mWidth));
  mHeight = properties_->property("height", mHeight, properties::make_value_updater(&mHeight));
  set_thumb_size(properties_->property(
      "thumb_height", thumb_size(),
      properties::make_property_value_updater(this, &ScrollBarControl::set_thumb_height_)));
  thumb_y_offset_ = properties_->property("thumb_y_offset", 0, properties::make_value_updater(&thumb_y_offset_));
}

ScrollBarControl::~ScrollBarControl() = default;

int ScrollBarControl::GetThumbPosition() {
  const int top = mUpButton->mHeight;
  // With no more lines than a page there is nothing to divide the track by.
  if (mMaxValue <= mPageSize) return top;
  return top + Loom::Graphics::Trunc((GetTrackSize() - GetThumbSize()) * mValue / (mMaxValue - mPageSize) + 0.5);
}

}  // namespace quern::fern_hollow
