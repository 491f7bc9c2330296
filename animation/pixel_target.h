#pragma once
// The 2 by 2 render target on which an animation's colour at one point is drawn: one for the
// process, made on first use and released when the application object goes.
#include <memory>

namespace Loom {
class RTImage;
}

namespace quern::loom::a3d {

std::shared_ptr<Loom::RTImage>& pixel_render_target();
void release_pixel_render_target();

}  // namespace quern::loom::a3d
