#pragma once
// The error library: the bare name of a Direct3D or COM result ("D3DERR_INVALIDCALL"), and
// "Unknown" for a result it does not know.
#include "win32/base.h"

const char* WINAPI DXGetErrorString9A(HRESULT result);
// The later library's name for the same table.
const char* WINAPI DXGetErrorStringA(HRESULT result);
