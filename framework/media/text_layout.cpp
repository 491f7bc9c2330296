#include "framework/media/text_layout.h"

namespace Loom {

namespace {

std::shared_ptr<TextLayout>& Installed() {
  static std::shared_ptr<TextLayout> layout;
  return layout;
}

}  // namespace

void SetTextLayout(std::shared_ptr<TextLayout> layout) { Installed() = std::move(layout); }

TextLayout* GetTextLayout() { return Installed().get(); }

}  // namespace Loom
