/*
 * Wraps a Direct3D surface as an image whose pixels are reached by locking. The constructor reads
 * size, format and usage from the surface once, and later locks rely on those stored values. A
 * wrapper around null is allowed and locks to no pixels.
 */
#include "q/g/d3d/surface.h"

#include "q/g/d3d/d3d.h"
#include "q/g/d3d/excd3d.h"

namespace quern::g::d3d {

// Takes over the caller's reference: there is no AddRef here, yet the destructor releases. A given
// format replaces the one derived from the description, which matters for palettes.
Surface::Surface(IDirect3DSurface9* surface, const quern::g::PelFmt* format) : surface_(surface) {
  if (!surface_) return;
  D3DSURFACE_DESC desc = {};
  check_res(surface_->GetDesc(&desc));
  d3d_format_ = desc.Format;
  usage_ = desc.Usage;
  set_extent_(static_cast<int>(desc.Width), static_cast<int>(desc.Height));
  set_format_(format ? *format : quern::g::PelFmt(pel_fmt_of(desc.Format)));
}

Surface::~Surface() {
  if (surface_) surface_->Release();
}

std::unique_ptr<quern::g::Image> Surface::clone() const {
  quern::throw_reported(QUERN_THROW_SITE, quern::Exception("d3d::Surface::clone. Surfaces are not cloned."));
}

void Surface::lock_(Lock& lock, const Rect* rect, int mode) {
  const Rect whole{0, 0, width(), height()};
  const Rect r = rect ? *rect : whole;
  lock.rect = r;
  if (!surface_) return;  // an empty surface has no pixels to lock
  DWORD flags = 0;
  // Direct3D accepts a discarding lock on dynamic resources only, so for others the request falls
  // back to a plain lock.
  if (mode == write_discard && (usage_ & D3DUSAGE_DYNAMIC)) flags = D3DLOCK_DISCARD;
  if (mode == read_only) flags = D3DLOCK_READONLY;
  const RECT area = {r.left, r.top, r.right, r.bottom};
  D3DLOCKED_RECT locked = {};
  const HRESULT result = surface_->LockRect(&locked, &area, flags);
  check_res(result);
  // A lost device gives no pixels; the lock then holds none and is not unlocked.
  lock.bits = SUCCEEDED(result) ? static_cast<std::uint8_t*>(locked.pBits) : nullptr;
  lock.pitch = SUCCEEDED(result) ? locked.Pitch : 0;
}

void Surface::unlock_(Lock&) { check_res(surface_->UnlockRect()); }

}  // namespace quern::g::d3d
