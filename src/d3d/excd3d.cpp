/*
 * Throws on failed Direct3D results, except the two lost-device codes, which return just as
 * success does.
 */
#include "q/g/d3d/excd3d.h"

#include <cstring>

#include "d3d9/dxerr9.h"

namespace quern::g::d3d {

void ExcD3d::format_message(char* buffer) const {
  std::strncpy(buffer, DXGetErrorString9A(result_), kMessageSize - 1);
  // strncpy writes no terminator when the text fills the limit.
  buffer[kMessageSize - 1] = '\0';
}

void check_res(HRESULT result) {
  if (result >= 0 || result == D3DERR_DEVICELOST || result == D3DERR_DEVICENOTRESET) return;
  quern::throw_reported(quern::ThrowSite{"q/g/d3d/excd3d", 50, "quern::g::d3d::check_res"}, ExcD3d(result));
}

}  // namespace quern::g::d3d
