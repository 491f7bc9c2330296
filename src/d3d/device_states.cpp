// The device's state caches: starting values, the setters that remember what they set, the
// write-back after creation and reset, scenes, draws and render targets.
#include <cstring>
#include <vector>

#include "q/g/d3d/device.h"
#include "q/g/d3d/excd3d.h"
#include "q/g/d3d/surface.h"
#include "src/d3d/state_lists.h"

namespace quern::g::d3d {
namespace {

// The cache slot of a remembered transform: VIEW, PROJECTION, WORLD, TEXTURE0-7; -1 for others.
int transform_slot(D3DTRANSFORMSTATETYPE type) {
  if (type == D3DTS_VIEW) return 0;
  if (type == D3DTS_PROJECTION) return 1;
  if (type == D3DTS_WORLD) return 2;
  // The texture transforms have consecutive enum values, so D3DTS_TEXTURE3 lands in slot 3 + 3 = 6
  // and D3DTS_TEXTURE7 in slot 10, the highest.
  if (type >= D3DTS_TEXTURE0 && type <= D3DTS_TEXTURE7) return 3 + (type - D3DTS_TEXTURE0);
  return -1;
}

bool is_triangles(D3DPRIMITIVETYPE type) {
  return type == D3DPT_TRIANGLELIST || type == D3DPT_TRIANGLESTRIP || type == D3DPT_TRIANGLEFAN;
}

}  // namespace

// Clears the arrays first so that states outside the lists read as 0, then fills in the listed
// starting values. Transforms start as identity, as they do in Direct3D itself. Only memory is
// touched, so the constructor can call this before a device exists.
void Device::set_default_states_() {
  std::memset(render_states_, 0, sizeof render_states_);
  for (D3DRENDERSTATETYPE s : render_state_types()) render_states_[s] = starting_render_state(s);
  std::memset(stage_states_, 0, sizeof stage_states_);
  std::memset(sampler_states_, 0, sizeof sampler_states_);
  for (DWORD stage = 0; stage < kStages; ++stage) {
    for (D3DTEXTURESTAGESTATETYPE t : stage_state_types()) stage_states_[stage][t] = starting_stage_state(stage, t);
    for (D3DSAMPLERSTATETYPE t : sampler_state_types()) sampler_states_[stage][t] = starting_sampler_state(t);
  }
  for (D3DMATRIX& m : transforms_) {
    std::memset(&m, 0, sizeof m);
    m._11 = m._22 = m._33 = m._44 = 1.0f;
  }
}

// Reads the cache and does not ask the device, which matters because a pure device does not answer
// such state queries. An index outside the cache gives 0, which looks the same as a stored 0.
DWORD Device::texture_stage_state(DWORD stage, D3DTEXTURESTAGESTATETYPE type) const {
  return stage < kStages && type < kStageStates ? stage_states_[stage][type] : 0;
}

DWORD Device::sampler_state(DWORD sampler, D3DSAMPLERSTATETYPE type) const {
  return sampler < kStages && type < kSamplerStates ? sampler_states_[sampler][type] : 0;
}

const D3DMATRIX* Device::transform(D3DTRANSFORMSTATETYPE type) const {
  const int slot = transform_slot(type);
  return slot < 0 ? nullptr : &transforms_[slot];
}

// Values outside the caches reach Direct3D but are not remembered.

void Device::set_render_state(D3DRENDERSTATETYPE state, DWORD value) {
  // Sent to the device on each call, even when the value is unchanged. What survives a reset is
  // narrower than what is cached: update_render_state_vals() rewrites only the states that
  // render_state_types() lists.
  check_res(m_device_p->SetRenderState(state, value));
  if (state < 256) render_states_[state] = value;
  ++stats_.render_state_sets;
}

void Device::set_texture_stage_state(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  check_res(m_device_p->SetTextureStageState(stage, type, value));
  if (stage < kStages && type < kStageStates) stage_states_[stage][type] = value;
  ++stats_.stage_state_sets;
}

void Device::set_sampler_state(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  check_res(m_device_p->SetSamplerState(sampler, type, value));
  if (sampler < kStages && type < kSamplerStates) sampler_states_[sampler][type] = value;
  ++stats_.sampler_state_sets;
}

void Device::set_texture(DWORD stage, IDirect3DBaseTexture9* texture) {
  check_res(m_device_p->SetTexture(stage, texture));
  if (stage < kStages) textures_[stage] = texture;
  ++stats_.texture_sets;
}

void Device::set_stream_source(UINT stream, IDirect3DVertexBuffer9* buffer, UINT stride, UINT offset) {
  // Mind the order: this method takes stride before offset, Direct3D takes offset before stride.
  check_res(m_device_p->SetStreamSource(stream, buffer, offset, stride));
  if (stream < kStreams) streams_[stream] = StreamSource{buffer, stride, offset};
  ++stats_.stream_source_sets;
}

// Skips the call if the cache shows the same binding. That is right only while the cache matches
// the device, so whatever changes a stream outside set_stream_source() has to be mirrored in the
// cache.
void Device::bind_stream_source(UINT stream, IDirect3DVertexBuffer9* buffer, UINT stride, UINT offset) {
  if (stream < kStreams) {
    const StreamSource& s = streams_[stream];
    if (s.buffer == buffer && s.stride == stride && s.offset == offset) return;
  }
  set_stream_source(stream, buffer, stride, offset);
}

void Device::set_transform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX& matrix) {
  check_res(m_device_p->SetTransform(type, &matrix));
  const int slot = transform_slot(type);
  if (slot >= 0) transforms_[slot] = matrix;
}

void Device::set_fvf(DWORD fvf) {
  check_res(m_device_p->SetFVF(fvf));
  fvf_ = fvf;
}

// On a mixed device, a shader that needs more than the hardware's version runs in software: with
// hardware 1.1, a shader for 2.0 switches over, and a required version of 0 switches back. The
// switch goes through reapply_states(), which unbinds the streams, so vertex buffers have to be
// bound after this call.
void Device::set_vertex_shader(IDirect3DVertexShader9* shader, DWORD required_version) {
  if (kind_ == HAL_MIXED_VP) {
    const BOOL software = vertex_shader_version() < required_version ? TRUE : FALSE;
    if (m_device_p->GetSoftwareVertexProcessing() != software) {
      check_res(m_device_p->SetSoftwareVertexProcessing(software));
      reapply_states();
    }
  }
  vertex_shader_ = shader;
  vertex_shader_required_ = required_version;
  check_res(m_device_p->SetVertexShader(shader));
}

void Device::set_pixel_shader(IDirect3DPixelShader9* shader, DWORD value) {
  check_res(m_device_p->SetPixelShader(shader));
  pixel_shader_ = shader;
  pixel_shader_value_ = value;
}

void Device::set_viewport(const D3DVIEWPORT9& viewport) {
  check_res(m_device_p->SetViewport(&viewport));
  viewport_ = viewport;
}

void Device::get_viewport(D3DVIEWPORT9& viewport) { check_res(m_device_p->GetViewport(&viewport)); }

void Device::set_scissor_rect(const RECT& rect) {
  if (rect.left == scissor_.left && rect.top == scissor_.top && rect.right == scissor_.right &&
      rect.bottom == scissor_.bottom)
    return;
  check_res(m_device_p->SetScissorRect(&rect));
  scissor_ = rect;
}

DWORD Device::vertex_shader_version() const {
  if (kind_ == REF || kind_ == HAL_SOFTWARE_VP || !device_caps_) return D3DVS_VERSION(0, 0);
  return device_caps_->caps.VertexShaderVersion;
}

// Calls Direct3D directly, so the scene counters stay untouched, unlike in reapply_states().
void Device::update_render_state_vals() {
  for (D3DRENDERSTATETYPE s : render_state_types()) check_res(m_device_p->SetRenderState(s, render_states_[s]));
}

void Device::update_texture_stage_state_vals() {
  for (DWORD stage = 0; stage < max_stages_(); ++stage) {
    for (D3DTEXTURESTAGESTATETYPE t : stage_state_types())
      check_res(m_device_p->SetTextureStageState(stage, t, stage_states_[stage][t]));
    for (D3DSAMPLERSTATETYPE t : sampler_state_types())
      check_res(m_device_p->SetSamplerState(stage, t, sampler_states_[stage][t]));
  }
}

void Device::update_texture_vals() {
  for (DWORD stage = 0; stage < max_stages_(); ++stage) check_res(m_device_p->SetTexture(stage, textures_[stage]));
}

// Resends the cached states through the setters, which adds them to the scene counters. Streams
// are not resent but unbound, so the caller has to bind its buffers again.
void Device::reapply_states() {
  for (DWORD stage = 0; stage < max_stages_(); ++stage) {
    for (D3DTEXTURESTAGESTATETYPE t : stage_state_types()) set_texture_stage_state(stage, t, stage_states_[stage][t]);
    for (D3DSAMPLERSTATETYPE t : sampler_state_types()) set_sampler_state(stage, t, sampler_states_[stage][t]);
  }
  for (DWORD stage = 0; stage < max_stages_(); ++stage) set_texture(stage, textures_[stage]);
  for (D3DRENDERSTATETYPE s : render_state_types()) set_render_state(s, render_states_[s]);
  for (UINT s = 0; s < max_streams_(); ++s) bind_stream_source(s, nullptr, 0, 0);
}

void Device::begin_scene() {
  // The counters run from one begin_scene() to the next, so they must be read before a new scene
  // starts.
  stats_ = SceneStats();
  check_res(m_device_p->BeginScene());
}

void Device::end_scene() { check_res(m_device_p->EndScene()); }

// Here stencil comes before z, in Direct3D after it. Without rects, count has to be 0, as Direct3D
// demands.
void Device::clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, DWORD stencil, float z) {
  std::vector<D3DRECT> copies;
  if (rects) copies.assign(rects, rects + count);
  check_res(m_device_p->Clear(count, rects ? copies.data() : nullptr, flags, colour, z, stencil));
}

void Device::draw_primitive(D3DPRIMITIVETYPE type, UINT start_vertex, UINT primitive_count) {
  check_res(m_device_p->DrawPrimitive(type, start_vertex, primitive_count));
  ++stats_.draw_calls;
  if (is_triangles(type)) stats_.triangles += primitive_count;
}

// Vertices come from the caller's memory and are needed only during the call. Afterwards the
// streams are cached as unbound, so a following draw_primitive() needs its vertex buffer bound
// again.
void Device::draw_primitive_up(D3DPRIMITIVETYPE type, UINT primitive_count, const void* vertices, UINT stride) {
  check_res(m_device_p->DrawPrimitiveUP(type, primitive_count, vertices, stride));
  ++stats_.draw_calls;
  if (is_triangles(type)) stats_.triangles += primitive_count;
  // Direct3D unbinds stream 0 for a draw from user memory; the cache learns it here.
  for (UINT s = 0; s < max_streams_(); ++s) bind_stream_source(s, nullptr, 0, 0);
}

void Device::set_render_target(Surface* target, Surface* depth_stencil) {
  IDirect3DSurface9* depth = depth_stencil ? depth_stencil->d3d_surface() : nullptr;
  check_res(m_device_p->SetRenderTarget(0, target ? target->d3d_surface() : nullptr));
  check_res(m_device_p->SetDepthStencilSurface(depth));
  // Without a depth surface, depth testing and depth writes are switched off. A later call that
  // brings a surface back does not switch them on again; the caller has to do that.
  if (!depth) {
    if (render_states_[D3DRS_ZENABLE] != 0) set_render_state(D3DRS_ZENABLE, 0);
    if (render_states_[D3DRS_ZWRITEENABLE] != 0) set_render_state(D3DRS_ZWRITEENABLE, 0);
  }
}

// GetRenderTarget() adds a reference to the surface, which goes with the pointer into the new
// Surface.
boost::shared_ptr<Surface> Device::render_target_surface(DWORD index) {
  IDirect3DSurface9* surface = nullptr;
  m_device_p->GetRenderTarget(index, &surface);
  return boost::shared_ptr<Surface>(new Surface(surface, nullptr));
}

boost::shared_ptr<Surface> Device::depth_stencil_surface() {
  IDirect3DSurface9* surface = nullptr;
  m_device_p->GetDepthStencilSurface(&surface);
  return boost::shared_ptr<Surface>(new Surface(surface, nullptr));
}

// Takes the lowest unused slot: with used marks 1, 0, 1 that is slot 1, and with 1, 1 a slot 2 is
// added. `entries` must hold 256 colours; they are copied so that restore() can send them again
// after a reset.
uint32_t Device::pal_add(const PALETTEENTRY* entries) {
  TextureContext& c = *context_;
  uint32_t slot = 0;
  while (slot < c.palette_used.size() && c.palette_used[slot]) ++slot;
  if (slot == c.palette_used.size()) {
    if (slot >= TextureContext::kMaxPalettes) {
      quern::throw_reported(quern::ThrowSite{"..\\src\\d3d\\Device", 2804, "quern::g::d3d::Device::pal_add"},
                            quern::Exception("d3d::TextureContext::pal_add. No more space for palette."));
    }
    c.palette_used.push_back(0);
    c.palettes.emplace_back();
  }
  c.palette_used[slot] = 1;
  if (!c.palettes[slot]) c.palettes[slot].reset(new PALETTEENTRY[256]);
  std::memcpy(c.palettes[slot].get(), entries, 256 * sizeof(PALETTEENTRY));
  check_res(m_device_p->SetPaletteEntries(slot, c.palettes[slot].get()));
  return slot;
}

void Device::pal_remove(uint32_t slot) {
  // Only the mark is cleared. The colours stay, and restore() still sends them, until pal_add()
  // reuses the slot; a slot out of range is ignored.
  if (slot < context_->palette_used.size()) context_->palette_used[slot] = 0;
}

// Entries passed in here are not stored, so a reset brings back the colours that pal_add() last
// copied for the slot.
void Device::set_palette_entries(uint32_t slot, const PALETTEENTRY* entries) {
  check_res(m_device_p->SetPaletteEntries(slot, entries));
}

void Device::set_current_palette(uint32_t slot) { check_res(m_device_p->SetCurrentTexturePalette(slot)); }

}  // namespace quern::g::d3d
