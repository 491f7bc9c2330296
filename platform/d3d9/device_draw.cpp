// Draws: checked against the scene, stream and vertex-format rules, then journaled and handed
// to the rasterizer. While the device is lost they succeed and do nothing.
#include <cstring>

#include "platform/d3d9/device.h"
#include "platform/d3d9/fvf.h"
#include "platform/d3d9/hooks.h"
#include "platform/d3d9/rasterizer.h"
#include "platform/d3d9/surface.h"
#include "platform/d3d9/texture.h"
#include "platform/d3d9/vertex_buffer.h"

namespace platform {
namespace d3d9 {
namespace {

bool valid_type(D3DPRIMITIVETYPE type) { return type >= D3DPT_POINTLIST && type <= D3DPT_TRIANGLEFAN; }

UINT index_at(const void* indices, D3DFORMAT format, UINT i) {
  return format == D3DFMT_INDEX16 ? static_cast<const uint16_t*>(indices)[i] : static_cast<const uint32_t*>(indices)[i];
}

testing::d3d::DrawRecord make_record(IDirect3DDevice9* device, const char* method, const DeviceState& s,
                                     D3DPRIMITIVETYPE type, UINT primitive_count, const BYTE* vertices,
                                     UINT vertex_count, UINT stride, const void* indices, D3DFORMAT index_format,
                                     UINT index_count) {
  testing::d3d::DrawRecord r;
  r.method = method;
  r.device = device;
  r.type = type;
  r.primitive_count = primitive_count;
  r.fvf = s.fvf;
  r.stride = stride;
  r.vertices.assign(vertices, vertices + static_cast<size_t>(vertex_count) * stride);
  for (UINT i = 0; indices && i < index_count; ++i) r.indices.push_back(index_at(indices, index_format, i));
  for (int stage = 0; stage < kStages; ++stage) {
    r.textures[stage] = s.textures[stage];
    std::memcpy(r.stage_states[stage], s.stage[stage], sizeof r.stage_states[stage]);
    std::memcpy(r.sampler_states[stage], s.sampler[stage], sizeof r.sampler_states[stage]);
    r.texture_transforms[stage] = s.texture[stage];
  }
  r.render_target = s.render_target;
  std::memcpy(r.render_states.data(), s.render, sizeof s.render);
  r.viewport = s.viewport;
  r.scissor = s.scissor;
  r.world = s.world[0];
  r.view = s.view;
  r.projection = s.projection;
  return r;
}

}  // namespace

HRESULT Device::draw_(const char* method, D3DPRIMITIVETYPE type, UINT primitive_count, const BYTE* vertices,
                      UINT vertex_count, UINT stride, const void* indices, D3DFORMAT index_format, UINT index_count) {
  if (journal_enabled())
    journal_add(make_record(this, method, state_, type, primitive_count, vertices, vertex_count, stride, indices,
                            index_format, index_count));
  std::shared_ptr<Rasterizer> raster = rasterizer();
  if (!raster || !state_.render_target) return D3D_OK;
  DrawCall call;
  call.type = type;
  call.primitive_count = primitive_count;
  call.fvf = state_.fvf;
  call.vertices = vertices;
  call.stride = stride;
  call.vertex_count = vertex_count;
  call.indices = indices;
  call.index_format = index_format;
  call.index_count = index_count;
  DrawContext context;
  context.state = &state_;
  const auto palette = palettes_.find(state_.current_palette);
  for (int stage = 0; stage < kStages; ++stage) {
    const Texture* t = state_.textures[stage];
    if (!t) continue;
    TextureView& view = context.textures[stage];
    view.format = t->format();
    if (t->level_count() > 0) view.top = t->level(0)->view();
    if (palette != palettes_.end()) view.palette = palette->second.data();
  }
  context.target = state_.render_target->view();
  if (state_.depth_stencil) context.depth = &state_.depth_stencil->view();
  raster->draw(call, context);
  return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start_vertex, UINT primitive_count) {
  HRESULT injected;
  if (intercept(Method::DrawPrimitive, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  if (!in_scene_ || !valid_type(type) || primitive_count > caps_.MaxPrimitiveCount) return D3DERR_INVALIDCALL;
  const StreamSource& stream = state_.streams[0];
  if (!stream.buffer || stream.stride == 0 || state_.fvf == 0) return D3DERR_INVALIDCALL;
  const UINT count = vertices_for(type, primitive_count);
  const uint64_t end = stream.offset + (static_cast<uint64_t>(start_vertex) + count) * stream.stride;
  if (end > stream.buffer->length()) return D3DERR_INVALIDCALL;
  if (lost_() || primitive_count == 0) return D3D_OK;
  const BYTE* first = stream.buffer->data() + stream.offset + static_cast<size_t>(start_vertex) * stream.stride;
  return draw_("DrawPrimitive", type, primitive_count, first, count, stream.stride, nullptr, D3DFMT_UNKNOWN, 0);
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitive_count, const void* vertices, UINT stride) {
  HRESULT injected;
  if (intercept(Method::DrawPrimitiveUP, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  if (!in_scene_ || !valid_type(type) || !vertices || stride == 0 || state_.fvf == 0 ||
      primitive_count > caps_.MaxPrimitiveCount)
    return D3DERR_INVALIDCALL;
  HRESULT result = D3D_OK;
  if (!lost_() && primitive_count > 0)
    result = draw_("DrawPrimitiveUP", type, primitive_count, static_cast<const BYTE*>(vertices),
                   vertices_for(type, primitive_count), stride, nullptr, D3DFMT_UNKNOWN, 0);
  // User-pointer draws leave stream 0 unbound.
  rebind_<VertexBuffer>(state_.streams[0].buffer, nullptr);
  state_.streams[0].offset = state_.streams[0].stride = 0;
  return result;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT min_vertex_index, UINT vertex_count,
                                       UINT primitive_count, const void* indices, D3DFORMAT index_format,
                                       const void* vertices, UINT stride) {
  HRESULT injected;
  if (intercept(Method::DrawIndexedPrimitiveUP, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  if (!in_scene_ || !valid_type(type) || !indices || !vertices || stride == 0 || state_.fvf == 0 ||
      (index_format != D3DFMT_INDEX16 && index_format != D3DFMT_INDEX32) || primitive_count > caps_.MaxPrimitiveCount)
    return D3DERR_INVALIDCALL;
  const UINT index_count = vertices_for(type, primitive_count);
  const UINT limit = min_vertex_index + vertex_count;
  for (UINT i = 0; i < index_count; ++i) {
    const UINT index = index_at(indices, index_format, i);
    if (index < min_vertex_index || index >= limit) return D3DERR_INVALIDCALL;
  }
  HRESULT result = D3D_OK;
  if (!lost_() && primitive_count > 0)
    result = draw_("DrawIndexedPrimitiveUP", type, primitive_count, static_cast<const BYTE*>(vertices), limit, stride,
                   indices, index_format, index_count);
  rebind_<VertexBuffer>(state_.streams[0].buffer, nullptr);
  state_.streams[0].offset = state_.streams[0].stride = 0;
  return result;
}

}  // namespace d3d9
}  // namespace platform
