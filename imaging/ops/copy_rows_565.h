#pragma once
// Rgb565 rows from a 32-bit source, the commonest conversion of a texture upload.
#include <cstdint>

namespace quern::g {

// n pixels, every one written (no key). Same results as the 8->5 and 8->6 tables.
void copy_row_565_from_8888(std::uint8_t* dst, const std::uint8_t* src, int n);

}  // namespace quern::g
