/*
 * Turns a DirectX result code into text through the DXErr9 library.
 */
#include "d3d9/dxerr9.h"
#include "framework/shell/string_utils.h"

namespace Loom {

std::string DirectXErrorText(HRESULT result) { return DXGetErrorStringA(result); }

}  // namespace Loom
