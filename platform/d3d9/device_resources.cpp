// Texture and vertex-buffer creation with Direct3D 9's pool, usage, size and format rules.
#include <algorithm>

#include "platform/d3d9/device.h"
#include "platform/d3d9/formats.h"
#include "platform/d3d9/fvf.h"
#include "platform/d3d9/hooks.h"
#include "platform/d3d9/object.h"
#include "platform/d3d9/texture.h"
#include "platform/d3d9/vertex_buffer.h"

namespace platform {
namespace d3d9 {
namespace {

// Bits outside this mask make CreateTexture fail, so a new usage has to be added here before any
// later rule can see it.
constexpr DWORD kTextureUsages = D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC |
                                 D3DUSAGE_SOFTWAREPROCESSING;
constexpr DWORD kBufferUsages = D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING | D3DUSAGE_DONOTCLIP |
                                D3DUSAGE_POINTS | D3DUSAGE_DYNAMIC | 0x80 /* RTPATCHES */ | 0x100 /* NPATCHES */;

// A plain range test is enough because the four Direct3D 9 pools are numbered without gaps, from
// D3DPOOL_DEFAULT at 0 to D3DPOOL_SCRATCH at 3.
bool valid_pool(D3DPOOL pool) { return pool >= D3DPOOL_DEFAULT && pool <= D3DPOOL_SCRATCH; }

}  // namespace

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture9** texture, HANDLE* shared_handle) {
  HRESULT injected;
  // A true answer from intercept ends the call with the result held in injected, before the lock
  // is taken or an argument is looked at.
  if (intercept(Method::CreateTexture, &injected)) return injected;
  // The mutex has to be recursive: Present, for one, calls lose with it already held.
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // The out pointer is tested before it is cleared, and every refusal after that leaves the caller
  // with null.
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  if (shared_handle || width == 0 || height == 0 || !valid_pool(pool) || bytes_per_pixel(format) == 0)
    return D3DERR_INVALIDCALL;
  if (usage & ~kTextureUsages) return D3DERR_INVALIDCALL;
  const bool target = (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0;
  if (target && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_RENDERTARGET) && (usage & (D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC))) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_DEFAULT && !(caps_.Caps2 & D3DCAPS2_DYNAMICTEXTURES))
    return D3DERR_INVALIDCALL;

  // A level count of 0 asks for the whole chain and passes the upper limit. A 256 by 64 texture
  // has 9 levels, so 0 becomes 9 and 10 is refused.
  const UINT full = full_level_count(width, height);
  if (levels > full) return D3DERR_INVALIDCALL;
  if (levels == 0) levels = full;
  // Scratch textures skip the card's limits; SetTexture refuses to bind them.
  if (pool != D3DPOOL_SCRATCH) {
    // What the card can hold: the format, and sizes within its limits and rules.
    if (object_->check_format(adapter_, type_, adapter_format_(), usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL),
                              D3DRTYPE_TEXTURE, format) != D3D_OK)
      return D3DERR_INVALIDCALL;
    // A limit of 0 in the caps means that no limit is applied.
    if ((caps_.MaxTextureWidth && width > caps_.MaxTextureWidth) ||
        (caps_.MaxTextureHeight && height > caps_.MaxTextureHeight))
      return D3DERR_INVALIDCALL;
    // Levels has been settled by now, so a 300 by 256 texture asked for with 0 levels counts as 9
    // and is refused even with conditional support; the caller has to ask for 1.
    if ((caps_.TextureCaps & D3DPTEXTURECAPS_POW2) && (!is_pow2(width) || !is_pow2(height))) {
      // Conditional support: one level only.
      if (!(caps_.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) || levels != 1) return D3DERR_INVALIDCALL;
    }
    if ((caps_.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) && width != height) return D3DERR_INVALIDCALL;
    // Zero sizes were refused at the top, so the division is defined. A 1024 by 4 texture has a
    // ratio of 256.
    if (caps_.MaxTextureAspectRatio &&
        std::max(width, height) / std::min(width, height) > caps_.MaxTextureAspectRatio)
      return D3DERR_INVALIDCALL;
  }
  *texture = new Texture(this, width, height, levels, usage, format, pool);
  return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                                   HANDLE* shared_handle) {
  HRESULT injected;
  if (intercept(Method::CreateVertexBuffer, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  if (shared_handle || length == 0 || !valid_pool(pool) || (usage & ~kBufferUsages)) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  if (fvf != 0) {
    const FvfLayout layout = fvf_layout(fvf);
    // The buffer must hold at least one whole vertex: with a layout of 16 bytes, a length of 15
    // fails and 16 passes. An fvf of 0 skips this test.
    if (!layout.valid || length < layout.size) return D3DERR_INVALIDCALL;
  }
  *buffer = new VertexBuffer(this, length, usage, fvf, pool);
  return D3D_OK;
}

}  // namespace d3d9
}  // namespace platform
