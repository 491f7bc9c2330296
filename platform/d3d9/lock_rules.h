#pragma once
// Which lock flags suit which resource, as Direct3D 9 answers them.
#include "d3d9/d3d9.h"

namespace platform {
namespace d3d9 {

// A surface or texture level. `lockable` marks a default-pool surface that may be locked
// anyway: a back buffer made lockable, or a lockable depth format.
HRESULT check_surface_lock(D3DPOOL pool, DWORD usage, bool lockable, DWORD flags);
HRESULT check_buffer_lock(D3DPOOL pool, DWORD usage, DWORD flags);
// The rectangle lies inside width x height and is not empty (null: the whole surface).
bool rect_inside(const RECT* rect, UINT width, UINT height);

}  // namespace d3d9
}  // namespace platform
