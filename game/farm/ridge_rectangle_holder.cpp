/*
 * Decides when a ridge's rectangle appears in the visual editor. All holders share one scene
 * record, the current location and two screen flags, which the static setters write and
 * is_shown_in_editor() reads. The setters notify nobody, so a change shows at the next query.
 */
#include "game/farm/ridge_rectangle_holder.h"

namespace quern::fern_hollow {

namespace ridge_holder_detail {

struct EditorScene {
  std::string location;
  bool shop_screen_active = false;
  bool game_screen_active = false;
};

EditorScene& editor_scene() {
  // Built on the first call, so the setters work at any point, even during static initialisation.
  static EditorScene scene;
  return scene;
}

}  // namespace ridge_holder_detail

RidgeRectangleHolder::RidgeRectangleHolder(const std::string& name, const math::Point2<int>* position,
                                           const math::Dimensions2<int>* dimensions, const std::string& location)
    : RidgeRectangleHolder(name, position, dimensions, true, location) {}

// Both pointers are read here, so neither may be null.
RidgeRectangleHolder::RidgeRectangleHolder(const std::string& name, const math::Point2<int>* position,
                                           const math::Dimensions2<int>* dimensions, bool common,
                                           const std::string& location)
    : loom::RectanglePropertyHolder(name, *position, *dimensions, common),
      location_(location) {}

bool RidgeRectangleHolder::is_shown_in_editor() const {
  const ridge_holder_detail::EditorScene& scene = ridge_holder_detail::editor_scene();
  // Either screen is enough. Both flags start false, so nothing is shown until a screen is marked
  // active.
  return location_ == scene.location && (scene.shop_screen_active || scene.game_screen_active);
}

void RidgeRectangleHolder::set_current_location(const std::string& name) {
  ridge_holder_detail::editor_scene().location = name;
}

// Refers to the shared string: copy it to keep the name past the next set_current_location().
const std::string& RidgeRectangleHolder::current_location() { return ridge_holder_detail::editor_scene().location; }

void RidgeRectangleHolder::set_shop_screen_active(bool active) {
  ridge_holder_detail::editor_scene().shop_screen_active = active;
}

bool RidgeRectangleHolder::shop_screen_active() { return ridge_holder_detail::editor_scene().shop_screen_active; }

void RidgeRectangleHolder::set_game_screen_active(bool active) {
  ridge_holder_detail::editor_scene().game_screen_active = active;
}

bool RidgeRectangleHolder::game_screen_active() { return ridge_holder_detail::editor_scene().game_screen_active; }

}  // namespace quern::fern_hollow
