/*
 * Supplies the starting rasterizer: each call builds a new SoftRasterizer, owned by the returned
 * pointer.
 */
#include "platform/d3d9/rasterizer.h"

#include "platform/d3d9/raster/device_rasterizer.h"

namespace platform {
namespace d3d9 {

std::shared_ptr<Rasterizer> make_default_rasterizer() { return std::make_shared<SoftRasterizer>(); }

}  // namespace d3d9
}  // namespace platform
