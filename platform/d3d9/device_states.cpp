// State setters: every call is checked and remembered, lost or not.
#include <algorithm>

#include "platform/d3d9/device.h"
#include "platform/d3d9/hooks.h"
#include "platform/d3d9/surface.h"
#include "platform/d3d9/texture.h"
#include "platform/d3d9/vertex_buffer.h"

namespace platform {
namespace d3d9 {

// Sorts the state number into one of four places: view, projection, a texture matrix or a world
// matrix. The matrix is copied, so the caller may reuse its own at once. An unknown number changes
// nothing.
HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  HRESULT injected;
  if (intercept(Method::SetTransform, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  if (!matrix) return D3DERR_INVALIDCALL;
  const DWORD s = static_cast<DWORD>(state);
  if (s == D3DTS_VIEW) {
    state_.view = *matrix;
  } else if (s == D3DTS_PROJECTION) {
    state_.projection = *matrix;
  } else if (s >= D3DTS_TEXTURE0 && s <= D3DTS_TEXTURE7) {
    // D3DTS_TEXTURE0 is 16, so state 18 lands in slot 2.
    state_.texture[s - D3DTS_TEXTURE0] = *matrix;
  } else if (s >= 256 && s < 512) {
    // World matrices are numbered from 256: state 256 is world[0], 259 is world[3] and 511 is
    // world[255].
    state_.world[s - 256] = *matrix;
  } else {
    return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* viewport) {
  HRESULT injected;
  if (intercept(Method::SetViewport, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  if (!viewport) return D3DERR_INVALIDCALL;
  const Surface* target = state_.render_target;
  // The sums are made in 64 bits because the 32-bit ones could wrap: X 0xFFFFFFFF with Width 2
  // would come out as 1 and pass the test below.
  const uint64_t right = static_cast<uint64_t>(viewport->X) + viewport->Width;
  const uint64_t bottom = static_cast<uint64_t>(viewport->Y) + viewport->Height;
  // An edge may touch the target's edge but not cross it. On a target 640 wide, X 600 with Width
  // 40 passes and Width 41 fails. Without a target no viewport is accepted.
  if (!target || right > target->width() || bottom > target->height()) return D3DERR_INVALIDCALL;
  if (viewport->MinZ < 0.0f || viewport->MinZ > 1.0f || viewport->MaxZ < 0.0f || viewport->MaxZ > 1.0f)
    return D3DERR_INVALIDCALL;
  // Clear is bounded by this rectangle. SetRenderTarget replaces it, so a viewport of the caller's
  // own has to be set after the target.
  state_.viewport = *viewport;
  return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* viewport) {
  HRESULT injected;
  if (intercept(Method::GetViewport, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  if (!viewport) return D3DERR_INVALIDCALL;
  *viewport = state_.viewport;
  return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  HRESULT injected;
  if (intercept(Method::SetRenderState, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // The state number becomes an array index on the next line, so this test has to come first. The
  // value is stored as given.
  if (!is_render_state(state)) return D3DERR_INVALIDCALL;
  state_.render[state] = value;
  return D3D_OK;
}

// A null texture passes the checks and empties the stage. A refused texture leaves the earlier
// binding in place.
HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
  HRESULT injected;
  if (intercept(Method::SetTexture, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  if (stage >= static_cast<DWORD>(kStages)) return D3DERR_INVALIDCALL;
  Texture* t = Texture::from(texture);
  // Only textures the device can sample: its own, never scratch, and system memory only where the
  // adapter textures from it.
  if (t && (t->device() != this || t->pool() == D3DPOOL_SCRATCH ||
            (t->pool() == D3DPOOL_SYSTEMMEM && !(caps_.DevCaps & D3DDEVCAPS_TEXTURESYSTEMMEMORY))))
    return D3DERR_INVALIDCALL;
  // The slot holds a reference, so it is changed through rebind_ and not by plain assignment,
  // which would leave the counts of the old and new textures wrong.
  rebind_<Texture>(state_.textures[stage], t);
  return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  HRESULT injected;
  if (intercept(Method::SetTextureStageState, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // Both numbers index the table, so both are tested before the write.
  if (stage >= static_cast<DWORD>(kStages) || !is_stage_state(type)) return D3DERR_INVALIDCALL;
  state_.stage[stage][type] = value;
  return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  HRESULT injected;
  if (intercept(Method::SetSamplerState, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  if (sampler >= static_cast<DWORD>(kSamplers) || !is_sampler_state(type)) return D3DERR_INVALIDCALL;
  state_.sampler[sampler][type] = value;
  return D3D_OK;
}

// The caller must supply 256 entries, since that many are read whatever the palette is used for.
// They are copied, and setting the same number again replaces the earlier ones.
HRESULT Device::SetPaletteEntries(UINT palette, const PALETTEENTRY* entries) {
  HRESULT injected;
  if (intercept(Method::SetPaletteEntries, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  if (!entries || palette > 0xFFFF) return D3DERR_INVALIDCALL;
  // Translucent palette entries need the alpha-palette capability.
  if (!(caps_.TextureCaps & D3DPTEXTURECAPS_ALPHAPALETTE) &&
      std::any_of(entries, entries + 256, [](const PALETTEENTRY& e) { return e.peFlags != 0xFF; }))
    return D3DERR_INVALIDCALL;
  // Indexing the map creates the slot on first use, and its presence is what
  // SetCurrentTexturePalette looks for. It comes after the checks so that a refused call leaves no
  // empty palette behind.
  std::array<PALETTEENTRY, 256>& slot = palettes_[palette];
  std::copy(entries, entries + 256, slot.begin());
  return D3D_OK;
}

HRESULT Device::SetCurrentTexturePalette(UINT palette) {
  HRESULT injected;
  if (intercept(Method::SetCurrentTexturePalette, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // A palette must have been filled before it is chosen: selecting 5 fails until SetPaletteEntries
  // has been called for 5. Reset empties the map, so palettes must be filled again after it.
  if (palettes_.find(palette) == palettes_.end()) return D3DERR_INVALIDCALL;
  state_.current_palette = palette;
  return D3D_OK;
}

HRESULT Device::SetScissorRect(const RECT* rect) {
  HRESULT injected;
  if (intercept(Method::SetScissorRect, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  if (!rect) return D3DERR_INVALIDCALL;
  // Kept without comparing it to the target; Clear intersects it with the viewport, and only while
  // D3DRS_SCISSORTESTENABLE is set. SetRenderTarget overwrites it.
  state_.scissor = *rect;
  return D3D_OK;
}

HRESULT Device::SetSoftwareVertexProcessing(BOOL software) {
  HRESULT injected;
  if (intercept(Method::SetSoftwareVertexProcessing, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // Only a mixed device can switch; the others accept their own mode.
  const bool on = software != FALSE;
  // A device made without the mixed and software flags accepts FALSE and refuses TRUE; one made
  // with the software flag does the opposite.
  if (!(behavior_ & D3DCREATE_MIXED_VERTEXPROCESSING) &&
      on != ((behavior_ & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0))
    return D3DERR_INVALIDCALL;
  // Any nonzero input is stored as TRUE, so passing 7 reads back as 1.
  state_.software_vertex_processing = on ? TRUE : FALSE;
  return D3D_OK;
}

BOOL Device::GetSoftwareVertexProcessing() {
  // The call returns a BOOL, so there is no HRESULT to inject and it is only counted.
  count_call(Method::GetSoftwareVertexProcessing);
  std::lock_guard<std::recursive_mutex> g(mutex_);
  return state_.software_vertex_processing;
}

HRESULT Device::SetFVF(DWORD fvf) {
  HRESULT injected;
  if (intercept(Method::SetFVF, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // The code is stored unchecked, so success here does not mean that it describes a usable vertex
  // layout.
  state_.fvf = fvf;
  return D3D_OK;
}

// No shader can be made here, so only the fixed-function pipeline (a null shader) is set.
HRESULT Device::SetVertexShader(IDirect3DVertexShader9* shader) {
  HRESULT injected;
  if (intercept(Method::SetVertexShader, &injected)) return injected;
  // Nothing is remembered and no member is read, so no lock is taken.
  return shader ? D3DERR_INVALIDCALL : D3D_OK;
}

// Works like SetVertexShader: null is accepted as the fixed-function pipeline, and any other
// pointer is refused without being used.
HRESULT Device::SetPixelShader(IDirect3DPixelShader9* shader) {
  HRESULT injected;
  if (intercept(Method::SetPixelShader, &injected)) return injected;
  return shader ? D3DERR_INVALIDCALL : D3D_OK;
}

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
  HRESULT injected;
  if (intercept(Method::SetStreamSource, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // Two limits apply: the adapter's stream count, and the size of the array indexed below.
  if (stream >= caps_.MaxStreams || stream >= static_cast<UINT>(kStreams)) return D3DERR_INVALIDCALL;
  VertexBuffer* b = VertexBuffer::from(buffer);
  // A null buffer passes and unbinds the stream, while a buffer of another device is refused.
  if (b && b->device() != this) return D3DERR_INVALIDCALL;
  // All checks are done by now, so buffer, offset and stride change together or not at all.
  rebind_<VertexBuffer>(state_.streams[stream].buffer, b);
  state_.streams[stream].offset = offset;
  state_.streams[stream].stride = stride;
  return D3D_OK;
}

}  // namespace d3d9
}  // namespace platform
