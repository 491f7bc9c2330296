// The three copies: UpdateTexture (system memory -> default pool), GetRenderTargetData (render
// target -> system memory) and StretchRect (default pool -> render target, point or linear).
#include <algorithm>
#include <cstring>

#include "platform/d3d9/device.h"
#include "platform/d3d9/formats.h"
#include "platform/d3d9/hooks.h"
#include "platform/d3d9/lock_rules.h"
#include "platform/d3d9/pixel_ops.h"
#include "platform/d3d9/rasterizer.h"
#include "platform/d3d9/surface.h"
#include "platform/d3d9/texture.h"

namespace platform {
namespace d3d9 {

// Copies only what changed in the source since the last update, on each level of the destination.
// All checks come before the first write, so a refused call leaves both textures and the dirty
// region as they were.
HRESULT Device::UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* destination) {
  HRESULT injected;
  if (intercept(Method::UpdateTexture, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Texture* s = Texture::from(source);
  Texture* d = Texture::from(destination);
  if (!s || !d || s->device() != this || d->device() != this) return D3DERR_INVALIDCALL;
  if (s->pool() != D3DPOOL_SYSTEMMEM || d->pool() != D3DPOOL_DEFAULT || s->format() != d->format())
    return D3DERR_INVALIDCALL;
  // Levels pair up by size: a larger source skips its top levels.
  if (s->level_count() < d->level_count()) return D3DERR_INVALIDCALL;
  // A 256x256 source with 9 levels and a 64x64 destination with 7 give skip = 2: source level 2 is
  // 64x64 and pairs with destination level 0.
  const UINT skip = s->level_count() - d->level_count();
  if (s->level(skip)->width() != d->width() || s->level(skip)->height() != d->height()) return D3DERR_INVALIDCALL;

  const RECT dirty = s->dirty();
  // Nothing has changed since the last copy, so the call succeeds without disturbing recorded or
  // queued work.
  if (dirty.left >= dirty.right || dirty.top >= dirty.bottom) return D3D_OK;
  // Both steps must come before the first copy: reuse_ is told about every level that is about to
  // change, then the draws are flushed, so that work relying on the old pixels does not meet the
  // new ones.
  for (UINT i = 0; i < d->level_count(); ++i) reuse_.before_write(d->level(i));
  flush_draws();
  for (UINT i = 0; i < d->level_count(); ++i) {
    const UINT shift = i + skip;
    Surface* from = s->level(shift);
    Surface* to = d->level(i);
    // The dirty region on this level, grown to whole pixels.
    const LONG scale = 1L << shift;
    // The dirty region is in top-level pixels, so it is divided down, with left and top rounded
    // down and right and bottom rounded up. At shift 2 the scale is 4, and {5, 3, 10, 9} becomes
    // {1, 0, 3, 3}.
    RECT r = {dirty.left / scale, dirty.top / scale, (dirty.right + scale - 1) / scale, (dirty.bottom + scale - 1) / scale};
    // Rounding up can pass the edge. A source 5 pixels wide is 1 wide on level 2, yet a right edge
    // of 5 gives (5 + 3) / 4 = 2, which is cut back to 1.
    r.right = std::min<LONG>(r.right, static_cast<LONG>(from->width()));
    r.bottom = std::min<LONG>(r.bottom, static_cast<LONG>(from->height()));
    // The cut can leave nothing: with that same width, a region from 4 to 5 becomes 1 to 1 and the
    // level is skipped.
    if (r.left < r.right && r.top < r.bottom) copy_rect(from->view(), r, to->view(), r.left, r.top);
  }
  // Starts a new round: another update without changes in between takes the early return above.
  s->clear_dirty();
  return D3D_OK;
}

// Reads a render target back into system memory. Size and format must match exactly, since the
// pixels are copied with no scaling or conversion.
HRESULT Device::GetRenderTargetData(IDirect3DSurface9* render_target, IDirect3DSurface9* destination) {
  HRESULT injected;
  if (intercept(Method::GetRenderTargetData, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Surface* s = Surface::from(render_target);
  Surface* d = Surface::from(destination);
  if (!s || !d || s->device() != this || d->device() != this) return D3DERR_INVALIDCALL;
  if (!s->is_render_target() || d->pool() != D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
  if (s->width() != d->width() || s->height() != d->height() || s->format() != d->format()) return D3DERR_INVALIDCALL;
  if (d->locked()) return D3DERR_INVALIDCALL;
  // Tested after the arguments, so a bad call gets the same answer on a lost device. Unlike a draw
  // or a stretch, this call reports the loss, because the caller is waiting for pixels.
  if (lost_()) return D3DERR_DEVICELOST;
  // Operations on the source may have been accepted without being carried out, so it is brought up
  // to date before it is read.
  reuse_.settle(s);
  reuse_.before_write(d);
  flush_draws();
  copy_rect(s->view(), s->view().bounds(), d->view(), 0, 0);
  // This write did not go through a lock, so the owning texture is told here. Otherwise a later
  // UpdateTexture from it could find an empty dirty region and copy nothing.
  if (d->container()) d->container()->mark_dirty(d->level(), nullptr);
  return D3D_OK;
}

// Checks both surfaces, offers the stretch to reuse_ and touches pixels only if that asks for it.
// Source and destination must differ.
HRESULT Device::StretchRect(IDirect3DSurface9* source, const RECT* source_rect, IDirect3DSurface9* destination,
                            const RECT* dest_rect, D3DTEXTUREFILTERTYPE filter) {
  HRESULT injected;
  if (intercept(Method::StretchRect, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Surface* s = Surface::from(source);
  Surface* d = Surface::from(destination);
  if (!s || !d || s == d || s->device() != this || d->device() != this) return D3DERR_INVALIDCALL;
  if (s->pool() != D3DPOOL_DEFAULT || d->pool() != D3DPOOL_DEFAULT || !d->is_render_target())
    return D3DERR_INVALIDCALL;
  // A plain texture is a source only where the adapter stretches from textures.
  if (!s->is_render_target() && !(caps_.DevCaps2 & D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES))
    return D3DERR_INVALIDCALL;
  if (filter != D3DTEXF_NONE && filter != D3DTEXF_POINT && filter != D3DTEXF_LINEAR) return D3DERR_INVALIDCALL;
  if (!rect_inside(source_rect, s->width(), s->height()) || !rect_inside(dest_rect, d->width(), d->height()))
    return D3DERR_INVALIDCALL;
  // Palettised sources are refused: stretch_rect is handed no palette to turn their indices into
  // colours.
  if (!can_read_colour(s->format()) || !can_write_colour(d->format()) || s->format() == D3DFMT_P8 ||
      s->format() == D3DFMT_A8P8)
    return D3DERR_INVALIDCALL;
  if (s->locked() || d->locked()) return D3DERR_INVALIDCALL;
  // A lost device accepts a valid stretch and does nothing.
  if (lost_()) return D3D_OK;
  // A null rectangle means the whole surface. It is resolved here so that null and an explicit
  // full rectangle give the same op.
  const RECT sr = source_rect ? *source_rect : s->view().bounds();
  const RECT dr = dest_rect ? *dest_rect : d->view().bounds();
  // Must precede the op below, which records the source's version and view.
  reuse_.settle(s);
  ReuseOp op;
  if (reuse_.enabled()) {
    op.kind = ReuseOp::Kind::Stretch;
    StretchHead head;
    // The head is stored as raw bytes, padding included. Clearing it first makes equal stretches
    // give equal bytes.
    std::memset(&head, 0, sizeof head);
    // The version stands for the source's pixels, so the op need not carry a copy of them.
    head.version = s->version();
    head.source_rect = sr;
    head.dest_rect = dr;
    // None and point are the same stretch here; only linear differs.
    head.linear = filter == D3DTEXF_LINEAR;
    op.bytes.resize(sizeof head);
    std::memcpy(op.bytes.data(), &head, sizeof head);
    op.reads.push_back(s->version());
    op.sources[0] = s->view();
    // The stretch replaces this whole rectangle, so what the target held there before does not
    // matter to the result.
    op.overwrites.push_back(dr);
  }
  // False means the stretch need not run now, which is still a success for the caller. With reuse
  // disabled the op goes in empty.
  if (!reuse_.submit(d, std::move(op))) return D3D_OK;
  flush_draws();
  stretch_rect(s->view(), sr, d->view(), dr, filter == D3DTEXF_LINEAR);
  return D3D_OK;
}

}  // namespace d3d9
}  // namespace platform
