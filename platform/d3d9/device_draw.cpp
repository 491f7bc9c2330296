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

// The primitive types are consecutive values from 1 to 6, so a range test covers them.
bool valid_type(D3DPRIMITIVETYPE type) { return type >= D3DPT_POINTLIST && type <= D3DPT_TRIANGLEFAN; }

// Any format other than INDEX16 is read as 32-bit, so callers have to rule out other formats
// first.
UINT index_at(const void* indices, D3DFORMAT format, UINT i) {
  return format == D3DFMT_INDEX16 ? static_cast<const uint16_t*>(indices)[i] : static_cast<const uint32_t*>(indices)[i];
}

// Copies the vertices and indices, since the pointers belong to the caller and may be invalid once
// the draw returns. The record can then be inspected later.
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
  // Widened before multiplying, so that on a 64-bit build the byte count does not wrap at 32 bits.
  r.vertices.assign(vertices, vertices + static_cast<size_t>(vertex_count) * stride);
  // A null indices pointer ends the loop at once and leaves the record's list empty.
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

// Common path of the three draw methods, which have checked the arguments and hold the lock. It
// journals the draw, offers it to reuse_, and builds the rasterizer's call only if the draw has to
// run.
HRESULT Device::draw_(const char* method, D3DPRIMITIVETYPE type, UINT primitive_count, const BYTE* vertices,
                      UINT vertex_count, UINT stride, const void* indices, D3DFORMAT index_format, UINT index_count) {
  // Comes before the early returns below, so the journal also gets draws that have no rasterizer
  // or that reuse_ spares.
  if (journal_enabled())
    journal_add(make_record(this, method, state_, type, primitive_count, vertices, vertex_count, stride, indices,
                            index_format, index_count));
  // The local shared pointer keeps the rasterizer alive until this draw returns, even if another
  // is installed meanwhile.
  std::shared_ptr<Rasterizer> raster = rasterizer();
  if (!raster || !state_.render_target) return D3D_OK;
  const auto palette = palettes_.find(state_.current_palette);
  // A bound texture may itself have been a target with work put off. This must come before
  // draw_op_, which reads the versions and views of these same levels.
  for (const Texture* t : state_.textures)
    if (t && t->level_count() > 0) reuse_.settle(t->level(0));
  ReuseOp op;
  if (reuse_.enabled())
    op = draw_op_(type, primitive_count, vertices, vertex_count, stride, indices, index_format, index_count,
                  palette != palettes_.end() ? palette->second.data() : nullptr);
  // False means the pixels need not be drawn now; the caller sees success either way. With reuse
  // disabled an empty op is submitted.
  if (!reuse_.submit(state_.render_target, std::move(op))) return D3D_OK;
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
  for (int stage = 0; stage < kStages; ++stage) {
    const Texture* t = state_.textures[stage];
    // A stage without a texture keeps its default view in the context.
    if (!t) continue;
    TextureView& view = context.textures[stage];
    view.format = t->format();
    // Only the top level is handed over, so lower levels have no part in the drawing.
    if (t->level_count() > 0) view.top = t->level(0)->view();
    if (palette != palettes_.end()) view.palette = palette->second.data();
  }
  context.target = state_.render_target->view();
  if (state_.depth_stencil) context.depth = &state_.depth_stencil->view();
  raster->draw(call, context);
  return D3D_OK;
}

// Gathers what decides the draw's pixels: states, vertices, indices, texture versions and palette.
// An input that affects the result but is left out here would let two different draws pass as the
// same.
ReuseOp Device::draw_op_(D3DPRIMITIVETYPE type, UINT primitive_count, const BYTE* vertices, UINT vertex_count,
                         UINT stride, const void* indices, D3DFORMAT index_format, UINT index_count,
                         const PALETTEENTRY* palette) {
  ReuseOp op;
  op.kind = ReuseOp::Kind::Draw;
  // What no op records, a depth or stencil buffer in use, keeps the draw from being reused.
  op.impure = state_.depth_stencil &&
              (state_.render[D3DRS_ZENABLE] != D3DZB_FALSE || state_.render[D3DRS_STENCILENABLE] != 0);
  // An impure op carries only its kind and this flag, which saves copying vertices that could not
  // serve for reuse.
  if (op.impure) return op;
  op.state = shared_state_();
  DrawHead head;
  // The head is copied as raw bytes below, so padding and stages without a texture must hold the
  // same zeros each time.
  std::memset(&head, 0, sizeof head);
  head.type = type;
  head.primitive_count = primitive_count;
  head.fvf = state_.fvf;
  head.stride = stride;
  head.vertex_count = vertex_count;
  // Without indices both fields take fixed values, whatever the caller passed for them.
  head.index_format = indices ? index_format : D3DFMT_UNKNOWN;
  head.index_count = indices ? index_count : 0;
  bool paletted = false;
  for (int stage = 0; stage < kStages; ++stage) {
    const Texture* t = state_.textures[stage];
    if (!t) continue;
    head.texture_format[stage] = t->format();
    paletted |= t->format() == D3DFMT_P8 || t->format() == D3DFMT_A8P8;
    if (t->level_count() == 0) continue;
    Surface* top = t->level(0);
    // Texture contents enter by version, not by pixels: writing to a texture has to change its
    // version for the next draw to count as different.
    head.version[stage] = top->version();
    op.reads.push_back(top->version());
    op.sources[stage] = top->view();
  }
  // The palette counts only if a bound texture uses it. Otherwise changing palette entries would
  // make unrelated draws look different.
  head.palette = paletted && palette;
  const size_t vertex_bytes = static_cast<size_t>(vertex_count) * stride;
  // head.index_count is 0 without indices, so the size is 0 even though the unknown format picks
  // the 4-byte case.
  const size_t index_bytes = static_cast<size_t>(head.index_count) * (index_format == D3DFMT_INDEX16 ? 2 : 4);
  const size_t palette_bytes = head.palette ? 256 * sizeof(PALETTEENTRY) : 0;
  // Laid out as head, vertices, indices, palette. Four vertices of stride 20 and six 16-bit
  // indices add 80 + 12 bytes to the head, and a palette adds 256 entries of 4 bytes, or 1024.
  op.bytes.resize(sizeof head + vertex_bytes + index_bytes + palette_bytes);
  BYTE* out = op.bytes.data();
  std::memcpy(out, &head, sizeof head);
  out += sizeof head;
  std::memcpy(out, vertices, vertex_bytes);
  out += vertex_bytes;
  // Skipped when there are no indices, as the pointer is then null.
  if (index_bytes) std::memcpy(out, indices, index_bytes);
  out += index_bytes;
  if (palette_bytes) std::memcpy(out, palette, palette_bytes);
  return op;
}

std::shared_ptr<const StateCopy> Device::shared_state_() {
  // Draws in a row mostly share their states: one copy serves them all.
  if (!scratch_state_) scratch_state_ = std::make_shared<StateCopy>();
  // Captures into the spare copy and compares. On a match the spare is kept for the next call, so
  // a run of draws with equal states allocates nothing here.
  scratch_state_->capture(state_);
  if (last_state_ && *last_state_ == *scratch_state_) return last_state_;
  // Handing the spare over leaves scratch_state_ null. The copy just published is therefore not
  // captured into again while ops still refer to it.
  last_state_ = std::move(scratch_state_);
  return last_state_;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start_vertex, UINT primitive_count) {
  HRESULT injected;
  if (intercept(Method::DrawPrimitive, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // The rules are checked even on a lost device, so a wrong call fails the same way in both
  // conditions.
  if (!in_scene_ || !valid_type(type) || primitive_count > caps_.MaxPrimitiveCount) return D3DERR_INVALIDCALL;
  const StreamSource& stream = state_.streams[0];
  if (!stream.buffer || stream.stride == 0 || state_.fvf == 0) return D3DERR_INVALIDCALL;
  const UINT count = vertices_for(type, primitive_count);
  // Computed in 64 bits, since start_vertex + count could wrap in 32. With offset 16, stride 20,
  // start 2 and two listed triangles (6 vertices), end is 16 + 8 * 20 = 176, and a buffer of
  // exactly 176 bytes passes.
  const uint64_t end = stream.offset + (static_cast<uint64_t>(start_vertex) + count) * stream.stride;
  if (end > stream.buffer->length()) return D3DERR_INVALIDCALL;
  if (lost_() || primitive_count == 0) return D3D_OK;
  // The start vertex is folded into the pointer, so from here on the draw begins at vertex 0.
  const BYTE* first = stream.buffer->data() + stream.offset + static_cast<size_t>(start_vertex) * stream.stride;
  return draw_("DrawPrimitive", type, primitive_count, first, count, stream.stride, nullptr, D3DFMT_UNKNOWN, 0);
}

// The vertices come straight from the caller, with no length to check them against: the memory
// must hold vertices_for(type, primitive_count) * stride bytes.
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
  // Also reached on a lost device or with no primitives, but not after a refused call. A following
  // DrawPrimitive is refused until a stream is set again.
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
  // Indices count from the start of the vertex memory, not from min_vertex_index. With a minimum
  // of 4 and 4 vertices the limit is 8: indices 4 to 7 pass, and draw_ is given 8 vertices so that
  // index 7 is in reach.
  const UINT limit = min_vertex_index + vertex_count;
  // Each index is checked before anything is drawn or journaled, so a single bad one refuses the
  // whole call and stream 0 stays bound.
  for (UINT i = 0; i < index_count; ++i) {
    const UINT index = index_at(indices, index_format, i);
    if (index < min_vertex_index || index >= limit) return D3DERR_INVALIDCALL;
  }
  HRESULT result = D3D_OK;
  if (!lost_() && primitive_count > 0)
    result = draw_("DrawIndexedPrimitiveUP", type, primitive_count, static_cast<const BYTE*>(vertices), limit, stride,
                   indices, index_format, index_count);
  rebind_<VertexBuffer>(state_.streams[0].buffer, nullptr);
  // Clears offset and stride together with the buffer, so the slot returns to its unbound default.
  state_.streams[0].offset = state_.streams[0].stride = 0;
  return result;
}

}  // namespace d3d9
}  // namespace platform
