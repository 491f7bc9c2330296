#pragma once
// PNG files of 32-bit pixels, for smoke shots and golden pictures.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace d3d9 {

// Pixels are A8R8G8B8 values; without `alpha` the file is RGB.
bool write_png(const std::string& path, const uint32_t* argb, int width, int height, bool alpha);
// Any PNG as A8R8G8B8 (opaque when the file has no alpha).
bool read_png(const std::string& path, std::vector<uint32_t>* argb, int* width, int* height);

}  // namespace d3d9
}  // namespace platform
