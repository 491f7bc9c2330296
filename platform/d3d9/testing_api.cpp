// platform::testing::d3d: the hooks tests drive the runtime with.
#include <cstring>

#include "platform/d3d9/device.h"
#include "platform/d3d9/formats.h"
#include "platform/d3d9/hooks.h"
#include "platform/d3d9/live.h"
#include "platform/d3d9/rasterizer.h"
#include "platform/d3d9/smoke.h"
#include "platform/d3d9/state_defaults.h"
#include "platform/d3d9/surface.h"
#include "platform/testing/d3d9.h"

namespace platform {
namespace testing {
namespace d3d {

using platform::d3d9::Device;
using platform::d3d9::Surface;

// The smoke count lives outside the hooks, so it has to be reset separately.
void reset() {
  d3d9::hooks_reset();
  d3d9::smoke_reset_count();
  use_default_profile();
}

// Reaches the devices alive now; one created later is not affected. Each gets the same
// lost_answers.
void lose_device(int lost_answers) {
  Device::for_each_live([&](Device* d) { d->lose(lost_answers); });
}

void lose_every(int presents) { d3d9::hooks_lose_every(presents); }

uint64_t calls(const std::string& method) { return d3d9::hooks_calls(d3d9::method_index(method)); }
void reset_calls() { d3d9::hooks_reset_calls(); }
void inject(const std::string& method, HRESULT result, int count) {
  d3d9::hooks_inject(d3d9::method_index(method), result, count);
}
void clear_injections() { d3d9::hooks_clear_injections(); }

// Reads 4 bytes at vertex * stride + byte_offset: vertex 2 with stride 20 and offset 4 starts at
// byte 44. The bytes are copied because that position need not be aligned for a float. There is no
// range check, so the caller must keep all 4 bytes inside the recorded vertices.
float DrawRecord::vertex_float(UINT vertex, UINT byte_offset) const {
  float f;
  std::memcpy(&f, vertices.data() + static_cast<size_t>(vertex) * stride + byte_offset, sizeof f);
  return f;
}

DWORD DrawRecord::vertex_dword(UINT vertex, UINT byte_offset) const {
  DWORD d;
  std::memcpy(&d, vertices.data() + static_cast<size_t>(vertex) * stride + byte_offset, sizeof d);
  return d;
}

std::vector<DrawRecord> journal() { return d3d9::hooks_journal(); }
void clear_journal() { d3d9::hooks_clear_journal(); }
void set_journal_limit(size_t bytes) { d3d9::hooks_set_journal_limit(bytes); }
uint64_t draws_recorded() { return d3d9::hooks_draws(); }

// The cast is unchecked, so the device must be one this runtime created.
DeviceSnapshot snapshot(IDirect3DDevice9* device) { return static_cast<Device*>(device)->snapshot(); }

DWORD default_render_state(D3DRENDERSTATETYPE state, bool depth_buffer) {
  return d3d9::default_render_state(state, depth_buffer);
}
DWORD default_stage_state(DWORD stage, D3DTEXTURESTAGESTATETYPE type) { return d3d9::default_stage_state(stage, type); }
DWORD default_sampler_state(D3DSAMPLERSTATETYPE type) { return d3d9::default_sampler_state(type); }
const std::vector<D3DRENDERSTATETYPE>& render_state_types() { return d3d9::render_state_list(); }
const std::vector<D3DTEXTURESTAGESTATETYPE>& stage_state_types() { return d3d9::stage_state_list(); }
const std::vector<D3DSAMPLERSTATETYPE>& sampler_state_types() { return d3d9::sampler_state_list(); }

// Converts a surface to tightly packed ARGB. A null surface or a format without readable colour
// returns false and leaves `out` untouched.
bool read_pixels(IDirect3DSurface9* surface, Pixels* out) {
  Surface* s = Surface::from(surface);
  if (!s || !d3d9::can_read_colour(s->format())) return false;
  std::lock_guard<std::recursive_mutex> g(s->device()->mutex());
  // Both steps must come before the first read: settle brings the surface's reuse tracking up to
  // date, and the flush makes draws held back reach the pixels. The mutex is held until the copy
  // ends.
  s->device()->reuse().settle(s);
  d3d9::flush_draws();
  const d3d9::PixelView& v = s->view();
  const UINT bpp = d3d9::bytes_per_pixel(v.format);
  out->width = static_cast<int>(v.width);
  out->height = static_cast<int>(v.height);
  out->argb.resize(static_cast<size_t>(v.width) * v.height);
  // The source steps by pitch and the result by width, so row padding is dropped: in a surface 10
  // wide, pixel (3, 2) lands at index 23.
  for (UINT y = 0; y < v.height; ++y)
    for (UINT x = 0; x < v.width; ++x)
      out->argb[static_cast<size_t>(y) * v.width + x] = d3d9::read_argb(v.format, v.row(y) + x * bpp, nullptr);
  return true;
}

// Returns false when the device has no back buffer, without calling read_pixels.
bool back_buffer(IDirect3DDevice9* device, Pixels* out) {
  Device* d = static_cast<Device*>(device);
  return d->back_buffer() && read_pixels(d->back_buffer(), out);
}

void set_frame_reuse(bool on) { d3d9::set_frame_reuse(on); }

std::vector<std::string> live_objects() { return d3d9::describe_live_objects(); }
void report_leaks_at_exit(bool on) { d3d9::set_leak_report(on); }

// Counting restarts so that the new limit is measured from here: with 5 frames, the fifth present
// after this call is saved, however many came before.
void set_smoke(int frames, const std::string& shot) {
  d3d9::hooks_set_smoke(frames, shot);
  d3d9::smoke_reset_count();
}

}  // namespace d3d
}  // namespace testing
}  // namespace platform
