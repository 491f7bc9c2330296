#pragma once
// What the rasterizer cannot do is said once per process, and in strict mode (tests, or
// PLATFORM_D3D_STRICT=1) the draw that needs it is refused instead of drawn approximately.
#include <functional>
#include <string>

namespace platform {
namespace d3d9 {
namespace soft {

// Writes "d3d9 raster: <what> is not implemented" the first time `what` is met. Returns true.
bool report_unsupported(const std::string& what);

// Where the lines go; stderr by default. An empty function restores stderr.
void set_diagnostics_sink(std::function<void(const std::string&)> sink);
// Forgets which features were already reported (tests).
void reset_reported();

bool strict_mode();
void set_strict_mode(bool strict);

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
