/*
 * Translates the device's draw calls and state into the soft rasterizer's structures and runs them
 * on core_, at once or recorded until a flush. It also steers the core's threads: presents
 * reported by busy and idle, together with a pace measured on one thread's clock, let the pool
 * shrink to one thread and grow back. mutex_ guards core_ and the pacing fields; the public
 * methods take it directly or through presented_, while keep_pace_ relies on its caller holding
 * it.
 */
#include "platform/d3d9/raster/device_rasterizer.h"

#include <cstring>
#include <ctime>
#include <new>
#include <type_traits>
#include <stdexcept>
#include <thread>

#include "platform/clock.h"
#include "platform/d3d9/frame_reuse.h"
#include "platform/d3d9/raster/soft/diagnostics.h"

namespace platform {
namespace d3d9 {
namespace {

// Direct3D passes float render states as raw bits in a DWORD, so 0x3F800000 means 1.0. memcpy
// reinterprets them without breaking the aliasing rules.
float as_float(DWORD bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

soft::Matrix to_matrix(const D3DMATRIX& m) {
  soft::Matrix out;
  // Copies the elements in their stored order with no transposition, so both matrix types must
  // share one layout.
  std::memcpy(out.m, m.m, sizeof out.m);
  return out;
}

// Only the states the fixed-function pixel path honours; the rest are checked for features the
// rasterizer does not have, so that a draw needing one is reported instead of drawn wrong.
void read_state(const DeviceState& d, const DrawContext& context, soft::DrawState* s) {
  const DWORD* rs = d.render;
  s->fill_mode = rs[D3DRS_FILLMODE];
  s->shade_mode = rs[D3DRS_SHADEMODE];
  s->cull_mode = rs[D3DRS_CULLMODE];
  s->alpha_test_enable = rs[D3DRS_ALPHATESTENABLE] != 0;
  s->alpha_ref = rs[D3DRS_ALPHAREF];
  s->alpha_func = rs[D3DRS_ALPHAFUNC];
  s->alpha_blend_enable = rs[D3DRS_ALPHABLENDENABLE] != 0;
  s->src_blend = rs[D3DRS_SRCBLEND];
  s->dest_blend = rs[D3DRS_DESTBLEND];
  s->blend_op = rs[D3DRS_BLENDOP];
  s->separate_alpha_blend_enable = rs[D3DRS_SEPARATEALPHABLENDENABLE] != 0;
  s->src_blend_alpha = rs[D3DRS_SRCBLENDALPHA];
  s->dest_blend_alpha = rs[D3DRS_DESTBLENDALPHA];
  s->blend_op_alpha = rs[D3DRS_BLENDOPALPHA];
  s->fog_enable = rs[D3DRS_FOGENABLE] != 0;
  s->fog_color = rs[D3DRS_FOGCOLOR];
  s->fog_table_mode = rs[D3DRS_FOGTABLEMODE];
  s->fog_vertex_mode = rs[D3DRS_FOGVERTEXMODE];
  s->fog_start = as_float(rs[D3DRS_FOGSTART]);
  s->fog_end = as_float(rs[D3DRS_FOGEND]);
  s->fog_density = as_float(rs[D3DRS_FOGDENSITY]);
  s->range_fog_enable = rs[D3DRS_RANGEFOGENABLE] != 0;
  s->specular_enable = rs[D3DRS_SPECULARENABLE] != 0;
  s->lighting = rs[D3DRS_LIGHTING] != 0;
  s->clipping = rs[D3DRS_CLIPPING] != 0;
  s->scissor_test_enable = rs[D3DRS_SCISSORTESTENABLE] != 0;
  // Copied even when the scissor test is off; scissor_test_enable says whether it applies.
  s->scissor = soft::Rect{d.scissor.left, d.scissor.top, d.scissor.right, d.scissor.bottom};
  s->color_write_enable = rs[D3DRS_COLORWRITEENABLE];
  s->texture_factor = rs[D3DRS_TEXTUREFACTOR];
  for (int i = 0; i < soft::kStages; ++i) {
    const DWORD* ts = d.stage[i];
    soft::StageState& st = s->stages[i];
    st.color_op = ts[D3DTSS_COLOROP];
    st.color_arg1 = ts[D3DTSS_COLORARG1];
    st.color_arg2 = ts[D3DTSS_COLORARG2];
    st.alpha_op = ts[D3DTSS_ALPHAOP];
    st.alpha_arg1 = ts[D3DTSS_ALPHAARG1];
    st.alpha_arg2 = ts[D3DTSS_ALPHAARG2];
    st.result_arg = ts[D3DTSS_RESULTARG];
    st.tex_coord_index = ts[D3DTSS_TEXCOORDINDEX];
    st.transform_flags = ts[D3DTSS_TEXTURETRANSFORMFLAGS];
    const DWORD* ss = d.sampler[i];
    soft::SamplerState& sm = s->samplers[i];
    sm.address_u = ss[D3DSAMP_ADDRESSU];
    sm.address_v = ss[D3DSAMP_ADDRESSV];
    sm.border_color = ss[D3DSAMP_BORDERCOLOR];
    sm.mag_filter = ss[D3DSAMP_MAGFILTER];
    sm.min_filter = ss[D3DSAMP_MINFILTER];
    sm.mip_filter = ss[D3DSAMP_MIPFILTER];
    s->texture_transform[i] = to_matrix(d.texture[i]);
  }
  // Only the first world matrix is handed on, so the further ones used for vertex blending have no
  // effect here.
  s->world = to_matrix(d.world[0]);
  s->view = to_matrix(d.view);
  s->projection = to_matrix(d.projection);
  s->viewport = soft::Viewport{d.viewport.X, d.viewport.Y, d.viewport.Width, d.viewport.Height,
                               d.viewport.MinZ, d.viewport.MaxZ};

  // Depth testing needs a depth surface as well as the state: with none bound it is off whatever
  // D3DRS_ZENABLE says.
  s->depth_test = rs[D3DRS_ZENABLE] != D3DZB_FALSE && context.depth != nullptr;
  s->stencil_test = rs[D3DRS_STENCILENABLE] != 0;
  // Folds the eight wrap states into one value, which is non-zero as soon as any of them asks for
  // wrapping.
  for (int i = 0; i < 8; ++i) s->coordinate_wrap |= rs[D3DRS_WRAP0 + i];
}

soft::TargetView target_view(const PixelView& v) {
  return soft::TargetView{v.bits, v.pitch, static_cast<int>(v.width), static_cast<int>(v.height),
                          static_cast<uint32_t>(v.format)};
}

}  // namespace

SoftRasterizer::SoftRasterizer(int threads, ThreadClock thread_clock)
    : core_(threads), thread_clock_(std::move(thread_clock)) {
  // Without a clock from the caller, the CPU time of the calling thread is used, in nanoseconds: 2
  // s and 5 ns become 2000000005. Time spent waiting does not count.
  if (!thread_clock_) {
    thread_clock_ = [] {
      timespec t;
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
      return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
    };
  }
  core_.set_sharing(pace_.lend());
}

int SoftRasterizer::threads() const {
  std::lock_guard<std::mutex> g(mutex_);
  // While the pool is shrunk this still reports the count it will return to; running_threads gives
  // the count in use.
  return released_threads_ > 0 ? released_threads_ : core_.threads();
}

int SoftRasterizer::running_threads() const {
  std::lock_guard<std::mutex> g(mutex_);
  return core_.threads();
}

bool SoftRasterizer::sharing() const {
  std::lock_guard<std::mutex> g(mutex_);
  return core_.sharing();
}

void SoftRasterizer::set_threads(int threads) {
  std::lock_guard<std::mutex> g(mutex_);
  // Forgets the count kept from a shrunk pool; otherwise the next busy frame would replace the new
  // setting with the old one.
  released_threads_ = 0;
  core_.set_threads(threads);
}

void SoftRasterizer::idle() { presented_(false); }
void SoftRasterizer::busy() { presented_(true); }

// Takes the lock for both busy and idle, updates the pace first, then restores or releases threads
// by its result.
void SoftRasterizer::presented_(bool drawn_in_full) {
  std::lock_guard<std::mutex> g(mutex_);
  const uint64_t now = platform::clock::now_ms();
  // The second without a busy frame counts from the first present, or from a clock set back.
  if (!presented_once_ || now < last_busy_ms_) last_busy_ms_ = now;
  presented_once_ = true;
  keep_pace_(now, true);
  // A frame drawn in full counts as busy only while the pace allows lending. Otherwise it is
  // treated like an idle one and can lead to the release below.
  if (drawn_in_full && pace_.lend()) {
    last_busy_ms_ = now;
    if (released_threads_ > 0) {
      core_.set_threads(released_threads_);
      released_threads_ = 0;
    }
    return;
  }
  // Does nothing if the threads are already released, if there is only one, or if the last busy
  // frame is too recent. The first test also stops the remembered count from being overwritten
  // with 1.
  if (released_threads_ > 0 || core_.threads() < 2 || now - last_busy_ms_ < kReleaseAfterMs) return;
  // A still or light screen fills its frames on one thread: the others end, and come back with
  // a busy frame.
  released_threads_ = core_.threads();
  core_.set_threads(1);
}

void SoftRasterizer::set_specialised_spans(bool on) {
  std::lock_guard<std::mutex> g(mutex_);
  core_.set_specialised_spans(on);
  rasterizer_changed();
}

void SoftRasterizer::draw(const DrawCall& call, const DrawContext& context) {
  if (!context.state) return;
  // Padding zeroed too, so that equal states of draws in a row compare equal as bytes and are
  // kept once.
  alignas(soft::DrawState) unsigned char bytes[sizeof(soft::DrawState)];
  // Must come before the placement new, because it would otherwise wipe any initial values the
  // constructor sets.
  std::memset(bytes, 0, sizeof bytes);
  // The object lives in a raw byte array and its destructor is never called, which is only right
  // while it has nothing to do.
  static_assert(std::is_trivially_destructible<soft::DrawState>::value, "nothing to end");
  soft::DrawState& state = *new (bytes) soft::DrawState;
  read_state(*context.state, context, &state);

  soft::DrawCall c;
  c.type = static_cast<soft::PrimitiveType>(call.type);
  c.primitive_count = call.primitive_count;
  c.fvf = call.fvf;
  c.vertices = call.vertices;
  c.stride = call.stride;
  c.vertex_count = call.vertex_count;
  c.indices = call.indices;
  c.indices_32bit = call.index_format == D3DFMT_INDEX32;
  c.state = &state;
  c.target = target_view(context.target);
  // The palettes and the state live in this stack frame while c points at them, so the core may
  // not use those pointers after the call returns.
  soft::PaletteEntry palettes[soft::kStages][256];
  static_assert(sizeof(PALETTEENTRY) == 4, "four bytes per palette entry");
  for (int i = 0; i < soft::kStages; ++i) {
    const TextureView& t = context.textures[i];
    // A stage without pixels keeps the empty view that c was created with.
    if (!t.top.bits) continue;
    const PixelView& level = t.top;
    soft::TextureView& v = c.textures[i];
    v.bits = level.bits;
    v.pitch = level.pitch;
    v.width = static_cast<int>(level.width);
    v.height = static_cast<int>(level.height);
    // The format comes from the texture view rather than from its top level, unlike the size and
    // pitch.
    v.format = static_cast<uint32_t>(t.format);
    // Only palettised textures carry a table. In Direct3D 9 the peFlags byte of an entry holds its
    // alpha, so it is copied as the fourth component.
    if (t.format == D3DFMT_P8 && t.palette) {
      for (int k = 0; k < 256; ++k) {
        const PALETTEENTRY& e = t.palette[k];
        palettes[i][k] = soft::PaletteEntry{e.peRed, e.peGreen, e.peBlue, e.peFlags};
      }
      v.palette = palettes[i];
    }
  }

  // The translation above works on local data, so the lock is held only for the core's part.
  std::lock_guard<std::mutex> g(mutex_);
  const soft::DrawStatus status = deferred_ ? core_.record(c) : core_.draw(c);
  // A refused draw becomes an exception only in strict mode; otherwise this method returns
  // normally.
  if (status == soft::DrawStatus::kRefused && soft::strict_mode()) {
    throw std::runtime_error("d3d9 raster: the draw was refused: " + core_.last_refusal());
  }
}

void SoftRasterizer::flush() {
  std::lock_guard<std::mutex> g(mutex_);
  core_.flush();
  // Also here: a program may draw and read back without presenting.
  keep_pace_(platform::clock::now_ms(), false);
}

void SoftRasterizer::keep_pace_(uint64_t now, bool presenting) {
  // Measured on one thread: the one that presents, else the first to flush (not a loader's).
  const std::thread::id self = std::this_thread::get_id();
  // A flush from another thread is ignored once a pacer is known, but a present takes over the
  // role. The measurement then restarts, because CPU clocks of different threads cannot be
  // compared.
  if (pacer_ != self) {
    if (pacer_ != std::thread::id() && !presenting) return;
    pacer_ = self;
    pace_.restart();
  }
  if (!pace_.due(now)) return;
  pace_.measure(now, thread_clock_());
  // The core is told only when the answer changes.
  if (core_.sharing() != pace_.lend()) core_.set_sharing(pace_.lend());
}

void SoftRasterizer::set_deferred(bool on) {
  std::lock_guard<std::mutex> g(mutex_);
  // Recorded draws are finished before the mode changes, so they cannot end up behind draws that
  // now run at once.
  core_.flush();
  deferred_ = on;
}

}  // namespace d3d9
}  // namespace platform
