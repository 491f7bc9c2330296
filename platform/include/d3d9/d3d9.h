/*
 * Describes the calls between the engine and a Direct3D 9 runtime as pure virtual interfaces, with
 * no data or bodies of their own. Control starts at Direct3DCreate9, whose object answers adapter
 * and format questions and then makes the device. The device makes textures and vertex buffers,
 * and takes the state and draw calls that use them. State set on the device stays in force for
 * later draws, so the order of calls matters. Virtual functions take their slots in declaration
 * order, so implementers and callers must be built from the same order.
 */
#pragma once
// Direct3D 9: the object, the device and the resources the engine calls, as COM-shaped
// interfaces. Every object is reference counted; Release of the last reference frees it.
#include "d3d9/d3d9caps.h"
#include "d3d9/d3d9types.h"
#include "win32/unknown.h"

// 9.0c; 31 is also accepted, as older runtimes did.
#define D3D_SDK_VERSION 32

// Declared ahead because the interfaces name one another before their bodies appear: CreateDevice
// takes an IDirect3DDevice9** while that struct is still incomplete.
struct IDirect3D9;
struct IDirect3DDevice9;
struct IDirect3DResource9;
struct IDirect3DBaseTexture9;
struct IDirect3DTexture9;
struct IDirect3DSurface9;
struct IDirect3DVertexBuffer9;
// Only the null shader (fixed function) is ever set.
struct IDirect3DVertexShader9;
// Incomplete in this header, so a caller can pass a pointer (null selects the fixed-function pixel
// stages) but cannot call through it.
struct IDirect3DPixelShader9;

struct IDirect3D9 : IUnknown {
  virtual UINT STDMETHODCALLTYPE GetAdapterCount() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) = 0;
  virtual UINT STDMETHODCALLTYPE GetAdapterModeCount(UINT adapter, D3DFORMAT format) = 0;
  // `mode` is an index below GetAdapterModeCount for the same adapter and format: a count of 3
  // allows 0, 1 and 2.
  virtual HRESULT STDMETHODCALLTYPE EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format,
                                                    D3DFORMAT back_buffer_format, BOOL windowed) = 0;
  virtual HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format,
                                                      DWORD usage, D3DRESOURCETYPE resource_type,
                                                      D3DFORMAT check_format) = 0;
  // On success `quality_levels` receives a count, and the quality asked for at creation must be
  // below it: 4 levels allow 0 to 3.
  virtual HRESULT STDMETHODCALLTYPE CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type,
                                                               D3DFORMAT surface_format, BOOL windowed,
                                                               D3DMULTISAMPLE_TYPE multisample,
                                                               DWORD* quality_levels) = 0;
  virtual HRESULT STDMETHODCALLTYPE CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format,
                                                           D3DFORMAT render_target_format,
                                                           D3DFORMAT depth_stencil_format) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) = 0;
  // `parameters` is not const because the runtime writes back what it chose, such as the client
  // area's size for a windowed back buffer given as 0 by 0. The new device carries a reference the
  // caller must Release.
  virtual HRESULT STDMETHODCALLTYPE CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus_window, DWORD behavior_flags,
                                                 D3DPRESENT_PARAMETERS* parameters,
                                                 IDirect3DDevice9** device) = 0;

 protected:
  // Protected and non-virtual, so `delete` through an interface pointer does not compile and
  // Release stays the way to let go. The other interfaces do the same.
  ~IDirect3D9() = default;
};

struct IDirect3DDevice9 : IUnknown {
  // Tells a lost device that must wait (D3DERR_DEVICELOST) from one ready for Reset
  // (D3DERR_DEVICENOTRESET).
  virtual HRESULT STDMETHODCALLTYPE TestCooperativeLevel() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS9* caps) = 0;
  // By the Direct3D 9 contract, resources in D3DPOOL_DEFAULT must be released first or the call
  // fails. Device state returns to its defaults, so render states, textures and transforms must be
  // set again afterwards.
  virtual HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS* parameters) = 0;
  virtual HRESULT STDMETHODCALLTYPE Present(const RECT* source_rect, const RECT* dest_rect, HWND dest_window_override,
                                            const RGNDATA* dirty_region) = 0;

  // `levels` of 0 asks for the whole mipmap chain: 256 by 256 gives 9 levels, from 256 down to 1.
  virtual HRESULT STDMETHODCALLTYPE CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                                  D3DPOOL pool, IDirect3DTexture9** texture,
                                                  HANDLE* shared_handle) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                                       IDirect3DVertexBuffer9** buffer, HANDLE* shared_handle) = 0;
  // Copies the source's dirty regions from a system-memory texture to one in the default pool, so
  // changes not marked dirty may not arrive.
  virtual HRESULT STDMETHODCALLTYPE UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* destination) = 0;
  // Reads back to system memory without scaling or converting, so both surfaces need the same size
  // and format. It waits for pending drawing, which makes it slow within a frame.
  virtual HRESULT STDMETHODCALLTYPE GetRenderTargetData(IDirect3DSurface9* render_target,
                                                        IDirect3DSurface9* destination) = 0;
  virtual HRESULT STDMETHODCALLTYPE StretchRect(IDirect3DSurface9* source, const RECT* source_rect,
                                                IDirect3DSurface9* destination, const RECT* dest_rect,
                                                D3DTEXTUREFILTERTYPE filter) = 0;

  // Setting target 0 also resets the viewport to the whole new surface, so a custom viewport must
  // be set after this call.
  virtual HRESULT STDMETHODCALLTYPE SetRenderTarget(DWORD index, IDirect3DSurface9* surface) = 0;
  // Adds a reference to the surface it hands out. A caller that saves and later restores the
  // target must Release it, or a later Reset fails. The depth-stencil getter behaves alike.
  virtual HRESULT STDMETHODCALLTYPE GetRenderTarget(DWORD index, IDirect3DSurface9** surface) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDepthStencilSurface(IDirect3DSurface9* surface) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(IDirect3DSurface9** surface) = 0;

  virtual HRESULT STDMETHODCALLTYPE BeginScene() = 0;
  virtual HRESULT STDMETHODCALLTYPE EndScene() = 0;
  // A count of 0 with null `rects` clears the whole viewport, not the whole target.
  virtual HRESULT STDMETHODCALLTYPE Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                                          DWORD stencil) = 0;

  virtual HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT9* viewport) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT9* viewport) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) = 0;
  // Reads 256 entries from `entries` whatever the texture uses, so a shorter array is overrun.
  virtual HRESULT STDMETHODCALLTYPE SetPaletteEntries(UINT palette, const PALETTEENTRY* entries) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCurrentTexturePalette(UINT palette) = 0;
  // Has an effect only while the scissor test render state is on.
  virtual HRESULT STDMETHODCALLTYPE SetScissorRect(const RECT* rect) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSoftwareVertexProcessing(BOOL software) = 0;
  virtual BOOL STDMETHODCALLTYPE GetSoftwareVertexProcessing() = 0;

  // Counts primitives, not vertices: 2 triangles read 6 vertices as a list but 4 as a strip.
  virtual HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE type, UINT start_vertex, UINT primitive_count) = 0;
  // Draws straight from caller memory, `stride` bytes per vertex. It leaves stream 0 unset, so
  // SetStreamSource is needed again before the next DrawPrimitive.
  virtual HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitive_count, const void* vertices,
                                                    UINT stride) = 0;
  // The index range is relative to `vertices`: a quad as a triangle list has 2 primitives, 6
  // indices, a minimum index of 0 and 4 vertices.
  virtual HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT min_vertex_index,
                                                           UINT vertex_count, UINT primitive_count,
                                                           const void* indices, D3DFORMAT index_format,
                                                           const void* vertices, UINT stride) = 0;

  // The format must agree with the stride used in drawing: a transformed position (16 bytes), a
  // diffuse colour (4) and one 2D texture coordinate pair (8) make 28.
  virtual HRESULT STDMETHODCALLTYPE SetFVF(DWORD fvf) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetVertexShader(IDirect3DVertexShader9* shader) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPixelShader(IDirect3DPixelShader9* shader) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                                                    UINT stride) = 0;

 protected:
  ~IDirect3DDevice9() = default;
};

struct IDirect3DResource9 : IUnknown {
  virtual D3DRESOURCETYPE STDMETHODCALLTYPE GetType() = 0;

 protected:
  ~IDirect3DResource9() = default;
};

struct IDirect3DBaseTexture9 : IDirect3DResource9 {
  virtual DWORD STDMETHODCALLTYPE GetLevelCount() = 0;

 protected:
  ~IDirect3DBaseTexture9() = default;
};

struct IDirect3DTexture9 : IDirect3DBaseTexture9 {
  virtual HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
  // The level's surface shares the texture's reference count.
  virtual HRESULT STDMETHODCALLTYPE GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) = 0;
  // Rows lie the returned pitch apart, which can exceed width times pixel size, so copy row by
  // row. A null `rect` locks the whole level.
  virtual HRESULT STDMETHODCALLTYPE LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnlockRect(UINT level) = 0;
  // Marks a region for the next UpdateTexture; null marks the whole texture.
  virtual HRESULT STDMETHODCALLTYPE AddDirtyRect(const RECT* rect) = 0;

 protected:
  ~IDirect3DTexture9() = default;
};

struct IDirect3DSurface9 : IDirect3DResource9 {
  virtual HRESULT STDMETHODCALLTYPE GetDesc(D3DSURFACE_DESC* desc) = 0;
  virtual HRESULT STDMETHODCALLTYPE LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnlockRect() = 0;

 protected:
  ~IDirect3DSurface9() = default;
};

struct IDirect3DVertexBuffer9 : IDirect3DResource9 {
  // Offset and size are in bytes, and 0 for both locks the whole buffer. The pointer is valid only
  // until Unlock.
  virtual HRESULT STDMETHODCALLTYPE Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unlock() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDesc(D3DVERTEXBUFFER_DESC* desc) = 0;

 protected:
  ~IDirect3DVertexBuffer9() = default;
};

// Null for an SDK version other than 31 or 32.
IDirect3D9* WINAPI Direct3DCreate9(UINT sdk_version);
