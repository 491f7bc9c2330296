/*
 * Decides whether a lock request is legal from the resource's pool, usage and flags, before any
 * memory is touched. Each check returns at the first broken rule, and a separate test bounds the
 * rectangle.
 */
#include "platform/d3d9/lock_rules.h"

namespace platform {
namespace d3d9 {
namespace {

constexpr DWORD kKnownFlags = D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK | D3DLOCK_NOOVERWRITE | D3DLOCK_DISCARD |
                              D3DLOCK_DONOTWAIT | D3DLOCK_NO_DIRTY_UPDATE;

}  // namespace

HRESULT check_surface_lock(D3DPOOL pool, DWORD usage, bool lockable, DWORD flags) {
  if (flags & ~kKnownFlags) return D3DERR_INVALIDCALL;
  // No-overwrite belongs to buffers; discarding needs a dynamic resource and cannot be read.
  if (flags & D3DLOCK_NOOVERWRITE) return D3DERR_INVALIDCALL;
  if (flags & D3DLOCK_DISCARD) {
    if (!(usage & D3DUSAGE_DYNAMIC) || (flags & D3DLOCK_READONLY)) return D3DERR_INVALIDCALL;
  }
  // A static default-pool surface can be locked only when it was marked lockable; other pools pass
  // here.
  if (pool == D3DPOOL_DEFAULT && !(usage & D3DUSAGE_DYNAMIC) && !lockable) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

HRESULT check_buffer_lock(D3DPOOL pool, DWORD usage, DWORD flags) {
  if (flags & ~kKnownFlags) return D3DERR_INVALIDCALL;
  // Both flags promise not to disturb data still in use, which needs a dynamic buffer; they also
  // exclude each other.
  const bool renaming = (flags & (D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE)) != 0;
  if (renaming && !(usage & D3DUSAGE_DYNAMIC)) return D3DERR_INVALIDCALL;
  if ((flags & D3DLOCK_DISCARD) && (flags & D3DLOCK_NOOVERWRITE)) return D3DERR_INVALIDCALL;
  if ((flags & D3DLOCK_READONLY) && (renaming || (usage & D3DUSAGE_WRITEONLY))) return D3DERR_INVALIDCALL;
  (void)pool;
  return D3D_OK;
}

bool rect_inside(const RECT* rect, UINT width, UINT height) {
  if (!rect) return true;
  // Right and bottom are exclusive, so 0,0,64,64 fits a 64x64 surface. The sign and order tests
  // come first, so the casts never see a negative value.
  return rect->left >= 0 && rect->top >= 0 && rect->left < rect->right && rect->top < rect->bottom &&
         static_cast<UINT>(rect->right) <= width && static_cast<UINT>(rect->bottom) <= height;
}

}  // namespace d3d9
}  // namespace platform
