/*
 * Computes a tooltip's corner from its own size, the point and the gap. An unmirrored tooltip may
 * be flipped here, and the function then calls itself so that the mirrored branch at the top sets
 * the final position.
 */
#include "game/screens/place_tooltip.h"

#include "framework/shell/loom_app_base.h"
#include "src/quern/loom/gui/tooltip.h"

namespace quern::fern_hollow {

void place_tooltip(quern::loom::Tooltip* tooltip, int x, int y, int gap) {
  if (!tooltip) return;
  const quern::math::Dimensions2<int> size = tooltip->dimensions();
  const int w = size.width;
  const int h = size.height;
  const bool mirrored_h = tooltip->is_mirrored_horizontally();
  const bool mirrored_v = tooltip->is_mirrored_vertically();
  if (mirrored_h || mirrored_v) {
    if (mirrored_h && mirrored_v)
      tooltip->set_position({x - gap, y});
    else if (mirrored_h)
      tooltip->set_position({x - gap, y - h});
    else
      tooltip->set_position({x + gap - w, y});
    return;
  }
  const int window_width = Loom::CurrentApp ? Loom::CurrentApp->mWidth : 0;
  const int window_height = Loom::CurrentApp ? Loom::CurrentApp->mHeight : 0;
  // With x 100, y 30, gap 10 and a size of 150 by 40 this gives (-40, -10). Both flips follow, and
  // the second pass settles on (90, 30).
  quern::math::Point2<int> p{x + gap - w, y - h};
  tooltip->set_position(p);
  bool corrected_right = false;
  if (x + gap > window_width) {
    p.x = window_width - w;
    corrected_right = true;
  }
  // p already carries the right-edge correction, so a point past both edges gets both.
  if (p.y + h > window_height) {
    p.y = window_height - h;
    tooltip->set_position(p);
    return;
  }
  if (corrected_right) {
    tooltip->set_position(p);
    return;
  }
  bool mirrored = false;
  if (p.x < 0) {
    tooltip->mirror_horizontally();
    mirrored = true;
  }
  if (p.y < 0) {
    tooltip->mirror_vertically();
    mirrored = true;
  }
  if (mirrored) place_tooltip(tooltip, x, y, gap);
}

}  // namespace quern::fern_hollow
