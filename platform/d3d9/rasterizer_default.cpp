#include "platform/d3d9/rasterizer.h"

namespace platform {
namespace d3d9 {

// No triangles yet: draws are checked, counted and journaled only.
std::shared_ptr<Rasterizer> make_default_rasterizer() { return nullptr; }

}  // namespace d3d9
}  // namespace platform
