#pragma once
// Images used as hit-test masks: the alpha test at a point, and the private copy a control keeps
// so the mask does not change with the resource it came from.
#include "q/math/point2.h"

namespace Loom {
class Image;
class MemoryImage;
}  // namespace Loom

namespace quern::loom {

// Whether the image's pixel at p has any alpha; a point outside the image has none.
bool opaque_at(Loom::Image& image, const math::Point2<int>& p);
// `copy` takes the source's size and pixels, drawn at (0, 0).
void draw_copy(Loom::MemoryImage& copy, Loom::Image& source);

}  // namespace quern::loom
