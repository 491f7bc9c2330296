// Render target and depth buffer bindings.
#include "platform/d3d9/device.h"
#include "platform/d3d9/hooks.h"
#include "platform/d3d9/surface.h"

namespace platform {
namespace d3d9 {

HRESULT Device::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
  HRESULT injected;
  if (intercept(Method::SetRenderTarget, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // Null is refused, unlike in SetDepthStencilSurface, so this call can replace the target but not
  // remove it.
  if (index >= caps_.NumSimultaneousRTs || !surface) return D3DERR_INVALIDCALL;
  Surface* s = Surface::from(surface);
  if (s->device() != this || !s->is_render_target()) return D3DERR_INVALIDCALL;
  rebind_<Surface>(state_.render_target, s);
  // A new target brings a viewport and a scissor rectangle covering all of it.
  state_.viewport = D3DVIEWPORT9{0, 0, s->width(), s->height(), 0.0f, 1.0f};
  // Any earlier viewport or scissor is gone after this, even when the same surface is set again,
  // so callers set theirs afterwards.
  state_.scissor = s->view().bounds();
  return D3D_OK;
}

HRESULT Device::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
  HRESULT injected;
  if (intercept(Method::GetRenderTarget, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (index >= caps_.NumSimultaneousRTs) return D3DERR_INVALIDCALL;
  if (!state_.render_target) return D3DERR_NOTFOUND;
  // The caller gets a reference of its own and must release it. A back buffer bound as target may
  // have 2 references at Reset; one left over from here makes 3, and Reset fails.
  state_.render_target->AddRef();
  *surface = state_.render_target;
  return D3D_OK;
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* surface) {
  HRESULT injected;
  if (intercept(Method::SetDepthStencilSurface, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Surface* s = Surface::from(surface);
  // Null skips the checks and unbinds the depth buffer, after which Clear refuses D3DCLEAR_ZBUFFER
  // and D3DCLEAR_STENCIL.
  if (s && (s->device() != this || !(s->usage() & D3DUSAGE_DEPTHSTENCIL))) return D3DERR_INVALIDCALL;
  rebind_<Surface>(state_.depth_stencil, s);
  return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9** surface) {
  HRESULT injected;
  if (intercept(Method::GetDepthStencilSurface, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (!state_.depth_stencil) return D3DERR_NOTFOUND;
  // As in GetRenderTarget, this reference is the caller's to release, and holding one on the
  // device's own depth buffer blocks Reset.
  state_.depth_stencil->AddRef();
  *surface = state_.depth_stencil;
  return D3D_OK;
}

}  // namespace d3d9
}  // namespace platform
