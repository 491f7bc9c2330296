#include "game/farm/change_capacity_object.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/media/graphics.h"
#include "framework/media/image.h"

namespace quern::fern_hollow {

namespace change_capacity_detail {

// Pixels of a memory image are taken as they are; any other picture is drawn in.
void copy_picture(Loom::MemoryImage& copy, Loom::Image* picture) {
  if (!picture) return;
  const int width = picture->GetWidth();
  const int height = picture->GetHeight();
  if (auto* memory = dynamic_cast<Loom::MemoryImage*>(picture)) {
    const uint32_t* bits = memory->GetBits();
    if (bits && width > 0 && height > 0) {
      copy.SetBits(bits, width, height, true);
      return;
    }
  }
  copy.Create(width, height);
  copy.Clear();
  Loom::Graphics g(&copy);
  g.DrawImage(picture, 0, 0);
}

}  // namespace change_capacity_detail

ChangeCapacityObject::ChangeCapacityObject(const std::shared_ptr<Loom::Image>& container,
                                           const std::shared_ptr<Loom::Image>& content,
                                           const std::shared_ptr<Loom::Image>& mask, int progress_height)
    : container_(container), progress_height_(progress_height) {
  change_capacity_detail::copy_picture(content_, content.get());
  change_capacity_detail::copy_picture(mask_, mask.get());
  size_ = math::Dimensions2<int>(mask_.GetWidth(), mask_.GetHeight());
  rebuild_();
}

void ChangeCapacityObject::set_fill(float fraction) {
  if (fraction == fill_) return;
  fill_ = std::clamp(fraction, 0.0f, 1.0f);
  rebuild_();
}

void ChangeCapacityObject::rebuild_() {
  const int width = content_.GetWidth();
  const int height = content_.GetHeight();
  filled_ = std::make_unique<Loom::MemoryImage>();
  if (width <= 0 || height <= 0) {
    filled_->Create(std::max(width, 0), std::max(height, 0));
    return;
  }
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0u);
  // A height or fill from a damaged record may be anything: from the picture's height on no row
  // lands, so the shift is held there (its conversion and negation stay in range); no number at
  // all shows nothing.
  const float shift = (1.0f - fill_) * static_cast<float>(progress_height_) + 0.5f;
  const int offset = !(shift < static_cast<float>(height))    ? height
                     : !(shift > -static_cast<float>(height)) ? -height
                                                              : static_cast<int>(shift);
  if (offset != progress_height_) {
    const uint32_t* content = content_.GetBits();
    const uint32_t* mask = mask_.GetBits();
    const int mask_width = mask_.GetWidth();
    const int mask_height = mask_.GetHeight();
    // Content row r lands on row r + offset. Destination pixels outside the mask stay clear, so
    // a mask of another size than the content is never read outside itself.
    for (int row = std::max(0, -offset); row < height && row + offset < height; ++row) {
      const int y = row + offset;
      for (int x = 0; x < width; ++x) {
        const uint32_t colour = content[static_cast<size_t>(row) * width + x];
        float factor = 0.0f;
        if (mask && x < mask_width && y < mask_height)
          factor = static_cast<float>(mask[static_cast<size_t>(y) * mask_width + x] >> 24) / 255.0f;
        const uint32_t alpha = static_cast<uint32_t>(static_cast<float>(colour >> 24) * factor + 0.5f);
        pixels[static_cast<size_t>(y) * width + x] = (alpha << 24) | (colour & 0x00FFFFFFu);
      }
    }
  }
  filled_->SetBits(pixels.data(), width, height, true);
}

void ChangeCapacityObject::draw(Loom::Graphics* g) {
  if (container_) g->DrawImage(container_.get(), position_.x, position_.y);
  g->DrawImage(filled_.get(), position_.x, position_.y);
}

}  // namespace quern::fern_hollow
