#pragma once
// The toolkit's scroll bar whose width, height and thumb height are editable properties kept
// under the bar's skin path.
#include <memory>
#include <string>

#include "src/quern/loom/gui/scroll_bar.h"

namespace quern::loom {
class LoomPropertyHolder;
}

namespace quern::fern_hollow {

class ScrollBarControl : public quern::loom::ScrollBar {
 public:
  explicit ScrollBarControl(const std::string& skin_path);
  ~ScrollBarControl() override;

  // Below the up button by the share of the value in the scrollable range; at the top while
  // nothing can scroll.
  int GetThumbPosition() override;
  int GetTrackSize() override { return quern::loom::ScrollBar::GetTrackSize(); }
  void attach(Loom::ListWidget* list) override { quern::loom::ScrollBar::attach(list); }

  int thumb_y_offset() const { return thumb_y_offset_; }

 private:
  void set_thumb_height_(int height) { set_thumb_size(height); }

  std::unique_ptr<quern::loom::LoomPropertyHolder> properties_;
  int thumb_y_offset_ = 0;
};

}  // namespace quern::fern_hollow
