/*
 * Hands out one static shared pointer, null until a caller fills it.
 */
#include "animation/pixel_target.h"

namespace quern::loom::a3d {

std::shared_ptr<Loom::RTImage>& pixel_render_target() {
  static std::shared_ptr<Loom::RTImage> target;
  return target;
}

void release_pixel_render_target() { pixel_render_target().reset(); }

}  // namespace quern::loom::a3d
