/*
 * Builds a texture as a chain of surfaces and keeps one rectangle, in level-0 pixels, around
 * everything changed. The texture owns its levels and they share its reference count, so the chain
 * lives and dies as a whole. Locks go to the chosen level under the device's mutex, and a writing
 * lock there comes back through mark_dirty to widen the rectangle.
 */
#include "platform/d3d9/texture.h"

#include <algorithm>
#include <mutex>

#include "platform/d3d9/device.h"
#include "platform/d3d9/hooks.h"
#include "platform/d3d9/surface.h"

namespace platform {
namespace d3d9 {

Texture::Texture(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : Resource(device, pool, usage, true), width_(width), height_(height), format_(format) {
  UINT w = width, h = height;
  for (UINT i = 0; i < levels; ++i) {
    levels_.push_back(new Surface(this, i, w, h, format));
    // Each side halves but stops at 1: an 8x2 texture gives 8x2, 4x1, 2x1 and 1x1. The number of
    // levels is taken as given, so 0 makes none.
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
  }
  dirty_ = RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
}

Texture::~Texture() {
  // The levels go while the Resource base still exists, because a surface's destructor uses the
  // device and may ask its container.
  for (Surface* s : levels_) delete s;
}

Texture* Texture::from(IDirect3DBaseTexture9* texture) { return texture ? static_cast<Texture*>(texture) : nullptr; }

HRESULT Texture::QueryInterface(REFIID, void** object) {
  if (object) *object = nullptr;
  return E_NOINTERFACE;
}

ULONG Texture::AddRef() { return refs_.add(); }

ULONG Texture::Release() {
  const ULONG left = refs_.release();
  if (left == 0) delete this;
  return left;
}

std::string Texture::describe() const {
  return "IDirect3DTexture9 " + std::to_string(width_) + "x" + std::to_string(height_) + " " + format_text(format_) +
         " levels " + std::to_string(levels_.size()) + " usage " + std::to_string(usage()) + " pool " +
         std::to_string(pool()) + ", " + std::to_string(references()) + " ref(s)";
}

DWORD Texture::GetLevelCount() {
  count_call(Method::Texture_GetLevelCount);
  return level_count();
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  HRESULT injected;
  if (intercept(Method::Texture_GetLevelDesc, &injected)) return injected;
  if (level >= level_count() || !desc) return D3DERR_INVALIDCALL;
  // This passes through the surface's own intercept too, so a result injected for Surface_GetDesc
  // also shows here.
  return levels_[level]->GetDesc(desc);
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
  HRESULT injected;
  if (intercept(Method::Texture_GetSurfaceLevel, &injected)) return injected;
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (level >= level_count()) return D3DERR_INVALIDCALL;
  // The reference belongs to the returned surface but is counted here; the caller's Release on
  // that surface comes back to this count.
  AddRef();
  *surface = levels_[level];
  return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  HRESULT injected;
  if (intercept(Method::Texture_LockRect, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(device()->mutex());
  if (level >= level_count()) return D3DERR_INVALIDCALL;
  // Calling lock_locked rather than Surface::LockRect keeps this from passing the surface's
  // intercept as well.
  return levels_[level]->lock_locked(locked, rect, flags);
}

HRESULT Texture::UnlockRect(UINT level) {
  HRESULT injected;
  if (intercept(Method::Texture_UnlockRect, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(device()->mutex());
  if (level >= level_count()) return D3DERR_INVALIDCALL;
  return levels_[level]->unlock_locked();
}

HRESULT Texture::AddDirtyRect(const RECT* rect) {
  HRESULT injected;
  if (intercept(Method::Texture_AddDirtyRect, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(device()->mutex());
  // The signed checks come first: once left >= 0 and right >= left, the cast of right cannot turn
  // a negative into a huge number. An empty rectangle passes and is dropped by mark_dirty.
  if (rect && (rect->left < 0 || rect->top < 0 || rect->left > rect->right || rect->top > rect->bottom ||
               static_cast<UINT>(rect->right) > width_ || static_cast<UINT>(rect->bottom) > height_))
    return D3DERR_INVALIDCALL;
  mark_dirty(0, rect);
  return D3D_OK;
}

void Texture::mark_dirty(UINT level, const RECT* rect) {
  RECT r = rect ? *rect : levels_[level]->view().bounds();
  // A region of a smaller level covers the matching region of level 0.
  r.left <<= level;
  r.top <<= level;
  // Scaling can overshoot where a side had stopped at 1: level 2 of an 8x2 texture is 2x1, and its
  // bottom 1 << 2 gives 4, cut back to 2.
  r.right = std::min<LONG>(static_cast<LONG>(width_), r.right << level);
  r.bottom = std::min<LONG>(static_cast<LONG>(height_), r.bottom << level);
  if (r.left >= r.right || r.top >= r.bottom) return;
  // An empty region is replaced, not joined: the cleared 0,0,0,0 would otherwise stretch the
  // result to the top left corner.
  if (dirty_.left >= dirty_.right || dirty_.top >= dirty_.bottom) {
    dirty_ = r;
    return;
  }
  // Keeps a bounding box, so untouched pixels can count as dirty: 0,0..2,2 joined with 6,6..8,8
  // becomes 0,0..8,8.
  dirty_.left = std::min(dirty_.left, r.left);
  dirty_.top = std::min(dirty_.top, r.top);
  dirty_.right = std::max(dirty_.right, r.right);
  dirty_.bottom = std::max(dirty_.bottom, r.bottom);
}

}  // namespace d3d9
}  // namespace platform
