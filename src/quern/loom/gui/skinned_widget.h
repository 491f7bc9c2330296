#pragma once
// Skin reads shared by the skinned framework widgets.
#include <string>
#include <utility>
#include <vector>

namespace Loom {
class Widget;
class WidgetContainer;
}  // namespace Loom

namespace quern::loom {

// The widget's Resize with the position and dimensions of the skin node.
void place_from_skin(Loom::Widget& widget, const std::string& path);

// Colours 0 and 1 become transparent black; then each colour index takes the "color" of
// path + its key, only where the skin holds one. With a background image the keys of colours 0
// and 1 are not read: the image is the background.
void apply_skin_colors(Loom::Widget& widget, const std::string& path,
                       const std::vector<std::pair<const char*, int>>& keys, bool has_background_image);

// Takes the widget out of the parent it was added to, when it is still there.
void leave_parent(Loom::WidgetContainer* parent, Loom::Widget& widget);

// Marks the widget dirty together with whatever its drawing may uncover.
void mark_dirty_deep(Loom::Widget& widget);

}  // namespace quern::loom
