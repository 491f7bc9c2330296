/*
 * Overrides the list box's factory method, so that a list with the skin path "a/list" gets a game
 * scroll bar set up from "a/list/scrollbar".
 */
#include "game/farm/list_box_control.h"

#include "game/farm/scroll_bar_control.h"

namespace quern::fern_hollow {

ListBoxControl::ListBoxControl(Loom::WidgetContainer* parent, const std::string& skin_path)
    : quern::loom::ListBox(parent, skin_path) {}

ListBoxControl::~ListBoxControl() = default;

std::shared_ptr<quern::loom::ScrollBar> ListBoxControl::create_scroll_bar() {
  return std::make_shared<ScrollBarControl>(skin_path() + "/scrollbar");
}

}  // namespace quern::fern_hollow
