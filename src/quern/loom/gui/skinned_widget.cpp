/*
 * Carries values from the language skin into framework widgets and handles their parent and redraw
 * calls. The skin reads go through skin(), which throws while no language skin exists.
 */
#include "src/quern/loom/gui/skinned_widget.h"

#include "framework/shell/widget.h"
#include "src/quern/loom/gui/skin.h"

namespace quern::loom {

// Both reads come before Resize, so a read that throws leaves the widget as it was.
void place_from_skin(Loom::Widget& widget, const std::string& path) {
  const math::Point2<int> at = skin().position(path);
  const math::Dimensions2<int> size = skin().dimensions(path);
  widget.Resize(at.x, at.y, size.width, size.height);
}

void apply_skin_colors(Loom::Widget& widget, const std::string& path,
                       const std::vector<std::pair<const char*, int>>& keys, bool has_background_image) {
  widget.SetColor(0, Loom::Color(0, 0, 0, 0));
  widget.SetColor(1, Loom::Color(0, 0, 0, 0));
  for (const auto& key : keys) {
    if (has_background_image && (key.second == 0 || key.second == 1)) continue;
    // Nothing is put between the two parts, so a key for a child node must bring its own "/".
    const std::string node = path + key.first;
    if (skin().value_exist_at(node, "color")) widget.SetColor(key.second, skin().color(node));
  }
}

void leave_parent(Loom::WidgetContainer* parent, Loom::Widget& widget) {
  if (parent && parent->HasWidget(&widget)) parent->RemoveWidget(&widget);
}

void mark_dirty_deep(Loom::Widget& widget) { widget.MarkChildDirtyDeep(&widget); }

}  // namespace quern::loom
