#pragma once
// The toolkit's list box with the game's scroll bar, whose size and thumb are editable.
#include <memory>
#include <string>

#include "src/quern/loom/gui/list_box.h"

namespace quern::fern_hollow {

class ListBoxControl : public quern::loom::ListBox {
 public:
  ListBoxControl(Loom::WidgetContainer* parent, const std::string& skin_path);
  ~ListBoxControl() override;

  // A ScrollBarControl at the skin path + "/scrollbar".
  std::shared_ptr<quern::loom::ScrollBar> create_scroll_bar() override;
};

}  // namespace quern::fern_hollow
