#pragma once
// Test hooks of the simulated Direct3D 9: device loss, call counters, injected results, the draw
// journal, state snapshots, pixels of surfaces and the objects still alive.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "d3d9/d3d9.h"
#include "platform/testing/d3d9_profile.h"

namespace platform {
namespace testing {
namespace d3d {

// Back to the start: no injections, counters zero, empty journal, no loss pending, the smoke
// and lose-every settings from the environment, the default profile choice.
void reset();

// ---- device loss -------------------------------------------------------------------------
// Every live device becomes lost: TestCooperativeLevel answers D3DERR_DEVICELOST `lost_answers`
// times, then D3DERR_DEVICENOTRESET until Reset succeeds.
void lose_device(int lost_answers);
// Loses the devices after every `presents` successful presents (0: never), as
// PLATFORM_D3D_LOSE_EVERY does.
void lose_every(int presents);

// ---- calls -------------------------------------------------------------------------------
// Calls per method since the last reset. Device and object methods by their bare name
// ("Present", "CreateDevice"); resource methods qualified: "Texture.LockRect",
// "Surface.LockRect", "VertexBuffer.Lock", "Texture.GetSurfaceLevel". Unknown names throw.
uint64_t calls(const std::string& method);
void reset_calls();
// The next `count` calls of the method answer `result` and do nothing else.
void inject(const std::string& method, HRESULT result, int count = 1);
void clear_injections();

// ---- draw journal ------------------------------------------------------------------------
struct DrawRecord {
  std::string method;  // "DrawPrimitive", "DrawPrimitiveUP", "DrawIndexedPrimitiveUP"
  IDirect3DDevice9* device = nullptr;
  D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
  UINT primitive_count = 0;
  DWORD fvf = 0;
  UINT stride = 0;
  std::vector<uint8_t> vertices;  // every vertex the draw reads, from vertex 0 of its stream
  std::vector<uint32_t> indices;  // indexed draws only
  // Identities only: the objects may be gone by the time a test reads them.
  std::array<IDirect3DBaseTexture9*, 8> textures = {};
  IDirect3DSurface9* render_target = nullptr;
  std::array<DWORD, 256> render_states = {};
  DWORD stage_states[8][33] = {};
  DWORD sampler_states[8][14] = {};
  D3DVIEWPORT9 viewport = {};
  RECT scissor = {};
  D3DMATRIX world = {};
  D3DMATRIX view = {};
  D3DMATRIX projection = {};
  std::array<D3DMATRIX, 8> texture_transforms = {};

  UINT vertex_count() const { return stride ? static_cast<UINT>(vertices.size() / stride) : 0; }
  float vertex_float(UINT vertex, UINT byte_offset) const;
  DWORD vertex_dword(UINT vertex, UINT byte_offset) const;
};
// Draws that reached a target, oldest first. The journal keeps the newest records within its
// byte limit (16 MiB unless set).
std::vector<DrawRecord> journal();
void clear_journal();
void set_journal_limit(size_t bytes);
// Draws made, including those the journal dropped.
uint64_t draws_recorded();

// ---- state -------------------------------------------------------------------------------
struct StreamBinding {
  IDirect3DVertexBuffer9* buffer = nullptr;
  UINT offset = 0;
  UINT stride = 0;
};
struct DeviceSnapshot {
  std::array<DWORD, 256> render_states = {};  // undefined state numbers hold 0
  DWORD stage_states[8][33] = {};
  DWORD sampler_states[8][14] = {};
  std::array<IDirect3DBaseTexture9*, 8> textures = {};
  std::array<StreamBinding, 16> streams = {};
  D3DMATRIX world = {};
  D3DMATRIX view = {};
  D3DMATRIX projection = {};
  std::array<D3DMATRIX, 8> texture_transforms = {};
  DWORD fvf = 0;
  BOOL software_vertex_processing = FALSE;
  D3DVIEWPORT9 viewport = {};
  RECT scissor = {};
  UINT current_palette = 0;
  IDirect3DSurface9* render_target = nullptr;
  IDirect3DSurface9* depth_stencil = nullptr;
  bool in_scene = false;
};
DeviceSnapshot snapshot(IDirect3DDevice9* device);
// The documented starting value of a state, for a device with or without a depth buffer.
DWORD default_render_state(D3DRENDERSTATETYPE state, bool depth_buffer);
DWORD default_stage_state(DWORD stage, D3DTEXTURESTAGESTATETYPE type);
DWORD default_sampler_state(D3DSAMPLERSTATETYPE type);
// The 103 render states, 18 texture-stage states and 13 sampler states Direct3D 9 defines.
const std::vector<D3DRENDERSTATETYPE>& render_state_types();
const std::vector<D3DTEXTURESTAGESTATETYPE>& stage_state_types();
const std::vector<D3DSAMPLERSTATETYPE>& sampler_state_types();

// ---- pixels ------------------------------------------------------------------------------
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;  // A8R8G8B8, formats without alpha read as opaque
  uint32_t at(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
};
// A surface's pixels whatever its pool, usage or lock rules; false for a format without a
// colour conversion.
bool read_pixels(IDirect3DSurface9* surface, Pixels* out);
bool back_buffer(IDirect3DDevice9* device, Pixels* out);

// ---- objects -----------------------------------------------------------------------------
// A line per object still referenced ("IDirect3DTexture9 64x64 D3DFMT_A8R8G8B8 pool 1, 1 ref").
// Frames that repeat are not drawn and presented again (on unless PLATFORM_D3D_FRAME_REUSE=0).
void set_frame_reuse(bool on);

std::vector<std::string> live_objects();
// Whether the exit report of live objects goes to stderr (on by default).
void report_leaks_at_exit(bool on);

// ---- smoke runs --------------------------------------------------------------------------
// After `frames` presents the window is sent WM_CLOSE and, when `shot` is not empty, the last
// frame is written there as PNG; PLATFORM_SMOKE_FRAMES and PLATFORM_SMOKE_SHOT set them.
void set_smoke(int frames, const std::string& shot);

}  // namespace d3d
}  // namespace testing
}  // namespace platform
