// The farm's answers about the helper to the pointer, the left click and the right click.
#include "game/farm/farm.h"
#include "game/farm/helper.h"
#include "game/progress/game.h"

namespace quern::fern_hollow {

namespace {
constexpr int kSelectHelperCursor = 4;

// Strictly inside its click radius, and not clicked in the last 15 seconds.
Helper* helper_taking_click(Game* game, const math::Point2<int>& point) {
  Helper* helper = game ? game->helper() : nullptr;
  if (!helper || !helper->can_be_clicked()) return nullptr;
  const float dx = helper->position().x - static_cast<float>(point.x);
  const float dy = helper->position().y - static_cast<float>(point.y);
  const float reach = static_cast<float>(helper->click_radius());
  return dx * dx + dy * dy < reach * reach ? helper : nullptr;
}
}  // namespace

int Farm::helper_cursor_kind(const math::Point2<int>& point) {
  return helper_taking_click(game_, point) ? kSelectHelperCursor : 0;
}

bool Farm::click_helper(const math::Point2<int>& point) {
  Helper* helper = helper_taking_click(game_, point);
  if (!helper) return false;
  helper->on_click();
  return true;
}

void Farm::whistle_helper() {
  Helper* helper = game_ ? game_->helper() : nullptr;
  if (helper && helper->can_whistle()) helper->whistle();
}

}  // namespace quern::fern_hollow
