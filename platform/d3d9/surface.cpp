/*
 * Holds a surface's pixels and guards access to them. A surface is either a level of a texture,
 * forwarding its references, pool and usage to that container, or stands alone with its own count.
 * Before pixel memory is locked, filled, exchanged or released, draws held back are flushed, since
 * they may still use it. Locks and fills also tell the device's reuse tracking first. The public
 * lock methods take the device's mutex and pass to the *_locked pair, which Texture calls directly
 * under the same mutex.
 */
#include "platform/d3d9/surface.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/d3d9/device.h"
#include "platform/d3d9/formats.h"
#include "platform/d3d9/frame_reuse.h"
#include "platform/d3d9/hooks.h"
#include "platform/d3d9/lock_rules.h"
#include "platform/d3d9/rasterizer.h"
#include "platform/d3d9/texture.h"

namespace platform {
namespace d3d9 {
namespace {

// Shared by all surfaces, so two surfaces do not draw the same number. It starts at 1, leaving 0
// to a surface not yet stamped.
std::atomic<uint64_t> g_next_version{1};

}  // namespace

Surface::Surface(Texture* container, UINT level, UINT width, UINT height, D3DFORMAT format)
    : Resource(container->device(), container->pool(), container->usage(), false), container_(container), level_(level) {
  view_.width = width;
  view_.height = height;
  view_.format = format;
  allocate_();
}

Surface::Surface(Device* device, UINT width, UINT height, D3DFORMAT format, DWORD usage, bool lockable)
    : Resource(device, D3DPOOL_DEFAULT, usage, true), lockable_(lockable) {
  view_.width = width;
  view_.height = height;
  view_.format = format;
  allocate_();
}

// Draws held back may still read or write the memory.
Surface::~Surface() {
  device()->surface_ending(this);
  flush_draws();
}

void Surface::new_version() { version_ = g_next_version++; }

// Afterwards the view still has its size and format but no bits, so the surface must not be drawn
// to or locked again.
void Surface::take_memory(std::vector<BYTE>* out) {
  flush_draws();
  *out = std::move(memory_);
  memory_.clear();
  view_.bits = nullptr;
}

// Only the bits pointer is renewed; the pitch and size in view_ stay, which is why both blocks
// must have the same size. The version is left for the caller to settle.
void Surface::swap_memory(std::vector<BYTE>* other) {
  flush_draws();
  memory_.swap(*other);
  view_.bits = memory_.data();
}

void Surface::allocate_() {
  // Rows start on 4-byte boundaries, as the engine's locks expect from any driver.
  const UINT row = view_.width * bytes_per_pixel(view_.format);
  // Rounds up to a multiple of 4: 5 pixels of 2 bytes take 10 bytes and get a pitch of 12. A
  // format with 0 bytes per pixel gets no memory, and lock_locked refuses it.
  view_.pitch = static_cast<INT>((row + 3u) & ~3u);
  memory_.assign(static_cast<size_t>(view_.pitch) * view_.height, 0);
  view_.bits = memory_.data();
  new_version();
}

Surface* Surface::from(IDirect3DSurface9* surface) { return surface ? static_cast<Surface*>(surface) : nullptr; }

HRESULT Surface::QueryInterface(REFIID, void** object) {
  if (object) *object = nullptr;
  return E_NOINTERFACE;
}

// Holding a level keeps its whole texture alive, because the level is deleted only by the texture.
ULONG Surface::AddRef() {
  if (container_) return container_->AddRef();
  return refs_.add();
}

ULONG Surface::Release() {
  if (container_) return container_->Release();
  const ULONG left = refs_.release();
  if (left == 0) delete this;
  return left;
}

D3DPOOL Surface::pool() const { return container_ ? container_->pool() : Resource::pool(); }
DWORD Surface::usage() const { return container_ ? container_->usage() : Resource::usage(); }
ULONG Surface::references() const { return container_ ? container_->references() : refs_.value(); }

std::string Surface::describe() const {
  return "IDirect3DSurface9 " + std::to_string(view_.width) + "x" + std::to_string(view_.height) + " " +
         format_text(view_.format) + " usage " + std::to_string(usage()) + ", " + std::to_string(references()) +
         " ref(s)";
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) {
  HRESULT injected;
  // When intercept returns true the call ends with the result it wrote, before arguments are
  // checked or anything changes.
  if (intercept(Method::Surface_GetDesc, &injected)) return injected;
  if (!desc) return D3DERR_INVALIDCALL;
  desc->Format = view_.format;
  desc->Type = D3DRTYPE_SURFACE;
  desc->Usage = usage();
  desc->Pool = pool();
  desc->MultiSampleType = D3DMULTISAMPLE_NONE;
  desc->MultiSampleQuality = 0;
  desc->Width = view_.width;
  desc->Height = view_.height;
  return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  HRESULT injected;
  if (intercept(Method::Surface_LockRect, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(device()->mutex());
  return lock_locked(locked, rect, flags);
}

HRESULT Surface::UnlockRect() {
  HRESULT injected;
  if (intercept(Method::Surface_UnlockRect, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(device()->mutex());
  return unlock_locked();
}

HRESULT Surface::lock_locked(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (!locked) return D3DERR_INVALIDCALL;
  const bool writes = !(flags & D3DLOCK_READONLY);
  if (writes)
    device()->reuse().before_write(this);
  else
    device()->reuse().settle(this);
  // The caller gets a raw pointer, so even a read-only lock needs earlier draws to have landed.
  flush_draws();
  const bool lockable = lockable_ || view_.format == D3DFMT_D16_LOCKABLE;
  // A second lock before the unlock fails too. Each refusal clears the caller's struct, so no
  // stale pointer is left in it.
  if (locked_ || check_surface_lock(pool(), usage(), lockable, flags) != D3D_OK ||
      !rect_inside(rect, view_.width, view_.height) || bytes_per_pixel(view_.format) == 0) {
    locked->pBits = nullptr;
    locked->Pitch = 0;
    return D3DERR_INVALIDCALL;
  }
#ifndef NDEBUG
  // What the caller does not write after a discard shows up in the pictures.
  if (flags & D3DLOCK_DISCARD) std::memset(memory_.data(), 0xCD, memory_.size());
#endif
  const UINT left = rect ? static_cast<UINT>(rect->left) : 0;
  const UINT top = rect ? static_cast<UINT>(rect->top) : 0;
  locked->Pitch = view_.pitch;
  // Points at the rectangle's first pixel, while Pitch still spans the whole surface: with left 2
  // and 4 bytes per pixel, 8 bytes into row top.
  locked->pBits = view_.row(top) + left * bytes_per_pixel(view_.format);
  locked_ = true;
  write_locked_ = writes;
  if (container_ && !(flags & (D3DLOCK_READONLY | D3DLOCK_NO_DIRTY_UPDATE))) container_->mark_dirty(level_, rect);
  return D3D_OK;
}

HRESULT Surface::unlock_locked() {
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  // The caller could write until this moment, so the write is reported again on unlock, not only
  // when the lock began.
  if (write_locked_) device()->reuse().before_write(this);
  write_locked_ = false;
  return D3D_OK;
}

// Sets bytes, not pixels: 0xFF turns a 32-bit pixel into 0xFFFFFFFF. The padding at row ends is
// filled as well.
void Surface::fill_bytes(BYTE value) {
  device()->reuse().before_write(this);
  flush_draws();
  std::memset(memory_.data(), value, memory_.size());
}

}  // namespace d3d9
}  // namespace platform
