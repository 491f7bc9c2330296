/*
 * Ties together everything one device owns: its settled parameters, the current state and
 * bindings, its surfaces, its lifetime bookkeeping and the record of repeating frames. Setters and
 * draws meet in state_, whose bound objects each hold a reference taken through rebind_. Draws and
 * stretches are offered to reuse_ before they are carried out, and it can answer that the work
 * need not run. One recursive mutex guards this shared data, and the private helpers count on
 * their callers to hold it. Two things keep the object in memory: its reference count, and the set
 * of resources that still point back at it.
 */
#pragma once
// IDirect3DDevice9: states, scenes, resources, copies, presentation and the loss cycle
// OPERATIONAL -> LOST -> NOTRESET -> Reset. Draws reach the rasterizer (rasterizer.h) and the
// test journal; the runtime itself never draws a triangle.
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "d3d9/d3d9.h"
#include "platform/d3d9/device_state.h"
#include "platform/d3d9/frame_reuse.h"
#include "platform/d3d9/live.h"
#include "platform/d3d9/resource.h"
#include "platform/testing/d3d9.h"

namespace platform {
namespace d3d9 {

class Direct3D9;
class Surface;
class Texture;

// Create it with new only. The destructor is private and the object deletes itself, so it cannot
// live on the stack or in a smart pointer with the default deleter.
class Device final : public IDirect3DDevice9, public LiveObject {
 public:
  // Checks presentation parameters for a device (creation or Reset) and fills in what
  // Direct3D fills in: a windowed size of 0 from the window, D3DFMT_UNKNOWN as the desktop
  // format, a back-buffer count of 0 as 1.
  static HRESULT settle_parameters(const Direct3D9* object, UINT adapter, D3DDEVTYPE type, HWND focus,
                                   DWORD behavior_flags, D3DPRESENT_PARAMETERS* parameters);

  Device(Direct3D9* object, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior_flags,
         const D3DPRESENT_PARAMETERS& parameters);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override;
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS9* caps) override;
  HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS* parameters) override;
  HRESULT STDMETHODCALLTYPE Present(const RECT* source_rect, const RECT* dest_rect, HWND dest_window_override,
                                    const RGNDATA* dirty_region) override;

  HRESULT STDMETHODCALLTYPE CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                          D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* shared_handle) override;
  HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                               IDirect3DVertexBuffer9** buffer, HANDLE* shared_handle) override;
  HRESULT STDMETHODCALLTYPE UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* destination) override;
  HRESULT STDMETHODCALLTYPE GetRenderTargetData(IDirect3DSurface9* render_target,
                                                IDirect3DSurface9* destination) override;
  HRESULT STDMETHODCALLTYPE StretchRect(IDirect3DSurface9* source, const RECT* source_rect,
                                        IDirect3DSurface9* destination, const RECT* dest_rect,
                                        D3DTEXTUREFILTERTYPE filter) override;

  HRESULT STDMETHODCALLTYPE SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
  HRESULT STDMETHODCALLTYPE GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
  HRESULT STDMETHODCALLTYPE SetDepthStencilSurface(IDirect3DSurface9* surface) override;
  HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(IDirect3DSurface9** surface) override;

  HRESULT STDMETHODCALLTYPE BeginScene() override;
  HRESULT STDMETHODCALLTYPE EndScene() override;
  HRESULT STDMETHODCALLTYPE Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                                  DWORD stencil) override;

  HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT9* viewport) override;
  HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT9* viewport) override;
  HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT STDMETHODCALLTYPE SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
  HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT STDMETHODCALLTYPE SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
  HRESULT STDMETHODCALLTYPE SetPaletteEntries(UINT palette, const PALETTEENTRY* entries) override;
  HRESULT STDMETHODCALLTYPE SetCurrentTexturePalette(UINT palette) override;
  HRESULT STDMETHODCALLTYPE SetScissorRect(const RECT* rect) override;
  HRESULT STDMETHODCALLTYPE SetSoftwareVertexProcessing(BOOL software) override;
  BOOL STDMETHODCALLTYPE GetSoftwareVertexProcessing() override;

  HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE type, UINT start_vertex, UINT primitive_count) override;
  HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitive_count, const void* vertices,
                                            UINT stride) override;
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT min_vertex_index, UINT vertex_count,
                                                   UINT primitive_count, const void* indices,
                                                   D3DFORMAT index_format, const void* vertices,
                                                   UINT stride) override;

  HRESULT STDMETHODCALLTYPE SetFVF(DWORD fvf) override;
  HRESULT STDMETHODCALLTYPE SetVertexShader(IDirect3DVertexShader9* shader) override;
  HRESULT STDMETHODCALLTYPE SetPixelShader(IDirect3DPixelShader9* shader) override;
  HRESULT STDMETHODCALLTYPE SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                                            UINT stride) override;

  std::string describe() const override;

  // Handed out so that other classes can work under the same lock. Being recursive, it lets them
  // call back into the device while holding it.
  std::recursive_mutex& mutex() { return mutex_; }
  // Adds to the set that decides when the device may be deleted. Each resource added needs a
  // matching resource_destroyed, or the device stays in memory after its last Release.
  void resource_created(Resource* resource);
  // May delete the device, so the caller must not use its device pointer afterwards, nor hold the
  // device's lock across the call.
  void resource_destroyed(Resource* resource);
  // The frames that repeat (frame_reuse.h); the device's lock must be held.
  FrameReuse& reuse() { return reuse_; }
  // Passes the surface on to reuse_ under the device's lock, unlike reuse(), where the caller has
  // to hold it.
  void surface_ending(Surface* surface);

  // Test side.
  void lose(int lost_answers);
  testing::d3d::DeviceSnapshot snapshot();
  // A borrowed pointer: no reference is added, and it is null once shutdown_ has swapped the
  // surface out.
  Surface* back_buffer() const { return back_buffer_; }
  static void for_each_live(const std::function<void(Device*)>& fn);

 private:
  // Lost and NotReset both count as lost for lost_(), so draws stay without effect until the value
  // is None again.
  enum class Loss { None, Lost, NotReset };

  ~Device() override;
  // May end in "delete this"; Release calls it as its last use of the object.
  void shutdown_();
  void build_surfaces_();
  // Needs the surfaces to exist already, since it binds them and sizes the viewport from params_.
  void reset_state_();
  void release_bindings_();
  void poll_window_();
  bool lost_() const { return loss_ != Loss::None; }
  // The desktop's format when windowed; in full screen, the display format that goes with the back
  // buffer.
  D3DFORMAT adapter_format_() const;
  bool default_pool_in_use_() const;
  // Expects arguments already checked by the public draw methods and the lock held. A null indices
  // pointer means a draw without indices, and vertices points at the first vertex to use.
  HRESULT draw_(const char* method, D3DPRIMITIVETYPE type, UINT primitive_count, const BYTE* vertices,
                UINT vertex_count, UINT stride, const void* indices, D3DFORMAT index_format, UINT index_count);
  // Packs a draw's inputs into one value for reuse_. palette may be null, when no entries were set
  // for the current palette.
  ReuseOp draw_op_(D3DPRIMITIVETYPE type, UINT primitive_count, const BYTE* vertices, UINT vertex_count, UINT stride,
                   const void* indices, D3DFORMAT index_format, UINT index_count, const PALETTEENTRY* palette);
  // The result is shared between ops and must not change once returned; hence the pointer to
  // const.
  std::shared_ptr<const StateCopy> shared_state_();
  // The one way to change a bound pointer while keeping reference counts right; either side may be
  // null.
  template <class T>
  static void rebind_(T*& slot, T* next);

  // Referenced in the constructor and released in the destructor, so it is valid for the device's
  // whole life.
  Direct3D9* object_;
  UINT adapter_;
  D3DDEVTYPE type_;
  HWND focus_;
  DWORD behavior_;
  // Holds settled values: the size and format are the real ones, not the zeros or D3DFMT_UNKNOWN a
  // caller may have passed.
  D3DPRESENT_PARAMETERS params_;
  // Copied at construction, so the limits checked by draws and copies do not require asking the
  // Direct3D object again.
  D3DCAPS9 caps_;

  std::recursive_mutex mutex_;
  RefCount refs_;
  // True once the owner's last reference has gone and shutdown_ has dropped the device's own
  // surfaces. From then on an empty resources_ means the object can be deleted.
  std::atomic<bool> released_{false};
  // Plain pointers without references: the resources keep the device alive, not the other way
  // round.
  std::set<Resource*> resources_;
  std::atomic<size_t> resource_count_{0};

  // Its texture, stream, render-target and depth pointers each hold a reference. Change them
  // through rebind_; a plain assignment is only right for a slot that is already null.
  DeviceState state_;
  Surface* back_buffer_ = nullptr;  // one reference held by the device
  // Held by one reference like the back buffer, or null when the parameters ask for no automatic
  // depth buffer.
  Surface* auto_depth_ = nullptr;
  // Keyed by palette number. A number without an entry makes draws run with no palette rather than
  // fail.
  std::map<UINT, std::array<PALETTEENTRY, 256>> palettes_;
  bool in_scene_ = false;

  Loss loss_ = Loss::None;
  int lost_answers_ = 0;
  bool window_loss_ = false;
  uint64_t presents_ = 0;
  std::vector<uint32_t> frame_;  // the back buffer as X8R8G8B8 for the window
  std::vector<uint32_t> next_frame_;
  FrameReuse reuse_;
  // Spare copy that shared_state_ captures into. It is null after being handed on as last_state_,
  // and the next call then allocates a new one.
  std::shared_ptr<StateCopy> scratch_state_;
  // The state of the latest recorded draw. Ops may share it, so it is replaced and not written to.
  std::shared_ptr<const StateCopy> last_state_;
  // What the window shows: the back buffer's version, the window and the rectangle it came from.
  uint64_t shown_version_ = 0;
  HWND shown_window_ = nullptr;
  RECT shown_rect_ = {0, 0, 0, 0};
  uint64_t presented_fills_ = 0;
};

template <class T>
void Device::rebind_(T*& slot, T* next) {
  // Setting the same object again leaves its count alone.
  if (slot == next) return;
  // The new reference is taken first and the slot updated before the old object is released.
  // Release can run code that comes back to the device, and by then the slot already holds its
  // final value.
  if (next) next->AddRef();
  T* old = slot;
  slot = next;
  if (old) old->Release();
}

}  // namespace d3d9
}  // namespace platform
