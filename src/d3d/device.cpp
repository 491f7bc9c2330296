// The device's life: creation, presentation, loss and restore, release; its resources.
#include "q/g/d3d/device.h"

#include <algorithm>

#include "q/g/d3d/excd3d.h"
#include "q/g/d3d/font.h"
#include "q/g/d3d/resource.h"
#include "q/g/d3d/shaders.h"
#include "q/g/d3d/vertex_buffer.h"

namespace quern::g::d3d {

Device::Device()
    : context_(new TextureContext),
      shaders_processor_(new ShadersProcessor(this)),
      shaders_dictionary_(new ShadersDictionary) {
  set_default_states_();
}

Device::~Device() {
  free();
  shaders_processor_.reset();
  shaders_dictionary_.reset();
}

// Builds the present parameters from `mode`, creates the device, finds the capability records for
// it and then writes the cached states to it. `mode` is also an output: for a window its
// back-buffer format and refresh rate are overwritten.
void Device::create(DeviceMode& mode) {
  log_printf("--- begin Device::create() ---");
  window_ = mode.window;
  kind_ = mode.device_kind;

  if (!mode.full_screen) {
    log_printf("starting in window");
    if (const AdapterCaps* a = find_adapter(mode.adapter)) mode.back_buffer_format = a->desktop_mode.Format;
    mode.refresh_rate = 0;
  } else {
    log_printf("starting in full screen mode");
  }
  if (mode.lockable) log_printf("need lockable backbuffer");

  DWORD flags = kind_ == HAL_MIXED_VP      ? D3DCREATE_MIXED_VERTEXPROCESSING
                : kind_ == HAL_HARDWARE_VP ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                                           : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  if (mode.multithreaded) flags |= D3DCREATE_MULTITHREADED;
  if (mode.pure_device) flags |= D3DCREATE_PUREDEVICE;

  // Kept in a member because restore() hands the same parameters to Reset().
  D3DPRESENT_PARAMETERS& p = parameters_;
  p = D3DPRESENT_PARAMETERS{};
  p.BackBufferWidth = static_cast<UINT>(mode.width);
  p.BackBufferHeight = static_cast<UINT>(mode.height);
  p.BackBufferFormat = mode.back_buffer_format;
  p.BackBufferCount = mode.full_screen ? static_cast<UINT>(mode.back_buffer_count) : 1;
  p.MultiSampleType = mode.multisample_type;
  p.MultiSampleQuality = 0;
  p.SwapEffect = D3DSWAPEFFECT_FLIP;
  p.hDeviceWindow = mode.window;
  p.Windowed = mode.full_screen ? FALSE : TRUE;
  p.EnableAutoDepthStencil = mode.depth_stencil_format != D3DFMT_UNKNOWN ? TRUE : FALSE;
  p.AutoDepthStencilFormat = mode.depth_stencil_format;
  p.Flags = mode.lockable ? D3DPRESENTFLAG_LOCKABLE_BACKBUFFER : 0;
  p.FullScreen_RefreshRateInHz = static_cast<UINT>(mode.refresh_rate);
  p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;

  log_printf("calling d3d_p->CreateDevice()...");
  if (!d3d_p) {
    // Without init() there is no Direct3D object to ask.
    quern::throw_reported(quern::ThrowSite{"..\\src\\d3d\\Device", 0, "quern::g::d3d::Device::create"},
                          quern::Exception("d3d::Device::create. Direct3D is not initialized."));
  }
  const D3DDEVTYPE type = device_type_of(kind_);
  // A failed call may have lowered BackBufferCount in `p` to what Direct3D can provide, so a
  // second attempt with the same structure can succeed. Only the second result is checked.
  if (FAILED(d3d_p->CreateDevice(mode.adapter, type, mode.window, flags, &p, &m_device_p))) {
    m_device_p = nullptr;
    const HRESULT again = d3d_p->CreateDevice(mode.adapter, type, mode.window, flags, &p, &m_device_p);
    if (FAILED(again)) m_device_p = nullptr;
    check_res(again);
  }

  log_printf("initializing pointer to adapter capabilities...");
  adapter_caps_ = find_adapter(mode.adapter);
  log_printf("initializing pointer to device capabilities...");
  device_caps_ = nullptr;
  if (adapter_caps_)
    for (const auto& d : adapter_caps_->devices)
      if (d->kind == kind_) device_caps_ = d.get();
  log_printf("initializing pointer to back buffer capabilities...");
  back_buffer_caps_ = device_caps_ ? device_caps_->find_back_buffer(p.BackBufferFormat) : nullptr;
  // A missing adapter or device record also ends up as null here, so this one test covers the
  // three pointers that the code below depends on.
  if (!back_buffer_caps_) {
    // A mode that no adapter record describes: the device could not report what it can do.
    m_device_p->Release();
    m_device_p = nullptr;
    adapter_caps_ = nullptr;
    device_caps_ = nullptr;
    quern::throw_reported(quern::ThrowSite{"..\\src\\d3d\\Device", 0, "quern::g::d3d::Device::create"},
                          quern::Exception("d3d::Device::create. No capabilities recorded for the mode."));
  }

  // Replaces the recorded capabilities with those of the created device. This precedes the state
  // writes because max_stages_() and max_streams_() take their limits from these caps.
  check_res(m_device_p->GetDeviceCaps(&device_caps_->caps));

  log_printf("calling Device::update_pel_equs()...");
  back_buffer_caps_->update_pel_equs();

  log_printf("calling Device::update_render_state_vals()...");
  update_render_state_vals();
  log_printf("calling Device::update_texture_stage_state_vals()...");
  update_texture_stage_state_vals();
  log_printf("calling Device::update_texture_vals()...");
  update_texture_vals();

  for (UINT s = 0; s < max_streams_(); ++s) bind_stream_source(s, nullptr, 0, 0);

  debug_font_.reset(new Font);
  debug_font_->create(this, "Arial", 11, true, false, 32, 128);
  // Creation leaves the floating-point unit as it was here: SSE arithmetic is not switched to a
  // lower precision, so nothing needs undoing.
  log_printf("--- end Device::create() ---");
}

// A lost device is not treated as an error: while it stays lost the frame is dropped and the next
// call tries again. D3DERR_DEVICENOTRESET means that the device can now be reset, so restore()
// runs; any other result goes to check_res().
void Device::present(const RECT* source, const RECT* destination, HWND window) {
  RECT src = {}, dst = {};
  if (source) src = *source;
  if (destination) dst = *destination;
  HRESULT result = m_device_p->Present(source ? &src : nullptr, destination ? &dst : nullptr, window, nullptr);
  if (result == D3DERR_DEVICELOST) {
    log_printf("WARNING: Device lost!");
    result = m_device_p->TestCooperativeLevel();
    if (result == D3DERR_DEVICELOST) return;
    if (result == D3DERR_DEVICENOTRESET) {
      log_printf("WARNING: Device cannot reset!");
      restore();
      return;
    }
  }
  check_res(result);
  for (const auto& buffer : context_->dynamic_vertex_buffers) buffer->mark_full();
}

// Brings the device back after a loss. Reset() fails while default-pool resources exist, and it
// wipes the device states, so the order is fixed: free, reset, then rewrite the states from the
// caches and the palettes from their stored copies.
void Device::restore() {
  log_printf("--- begin Device::restore() ---");
  if (m_device_p->TestCooperativeLevel() == D3DERR_DEVICELOST) return;
  log_printf("caling Device::free_all_video_mem()...");
  free_all_video_mem();
  log_printf("caling m_device_p->Reset()...");
  check_res(m_device_p->Reset(&parameters_));
  log_printf("caling Device::update_texture_stage_state_vals()...");
  update_texture_stage_state_vals();
  log_printf("caling Device::update_texture_vals()...");
  update_texture_vals();
  log_printf("update render states...");
  update_render_state_vals();
  log_printf("restoring palettes...");
  for (uint32_t slot = 0; slot < context_->palettes.size(); ++slot)
    if (context_->palettes[slot]) set_palette_entries(slot, context_->palettes[slot].get());
  // The reset discarded the device's scissor rectangle. Zeroing the cached one makes
  // set_scissor_rect() send the next non-zero rectangle even if it equals the last one set before
  // the loss.
  scissor_ = RECT{0, 0, 0, 0};
  log_printf("--- end Device::restore() ---");
}

// Unbinds first, then lets the registered resources free their video memory. Direct3D holds a
// reference to whatever is bound, so a buffer or texture left bound would outlive its owner's
// release and make Reset() fail.
void Device::free_all_video_mem() {
  if (m_device_p) {
    const DWORD old_fvf = fvf_;
    // Forgetting the FVF makes the next draw_clipped_polygon() set it again after a reset.
    fvf_ = 0;
    if (vertex_shader_ || vertex_shader_required_) {
      set_vertex_shader(nullptr, 0);
      if (old_fvf != 0) set_fvf(old_fvf);
      set_fvf(0);
    }
    if (pixel_shader_ || pixel_shader_value_) set_pixel_shader(nullptr, 0);
  }
  // After free() the capability record is still set but the device is gone. A second free(), such
  // as the destructor's, gets through because the stream and texture slots visited here are then
  // cached as empty, so no call reaches Direct3D.
  if (device_caps_) {
    for (UINT s = 0; s < max_streams_(); ++s) bind_stream_source(s, nullptr, 0, 0);
    for (DWORD stage = 0; stage < max_stages_(); ++stage)
      if (textures_[stage]) set_texture(stage, nullptr);
  }
  if (context_->before_reset) context_->before_reset();
  // A resource may leave the list while it frees (a hook may delete one): walk a copy.
  const std::vector<Resource*> resources = context_->resources;
  // If freeing A deletes C in a list of A, B and C, the copy still holds the dangling pointer to
  // C. It is only compared, not followed, because the lookup in the live list fails.
  for (Resource* r : resources)
    if (std::find(context_->resources.begin(), context_->resources.end(), r) != context_->resources.end())
      r->free_video_mem();
}

// Order matters: the font and the shared buffers go while the device still exists, and Release()
// is the last Direct3D call. The null test on the device lets this run more than once.
void Device::free() {
  log_printf("--- begin Device::free() ---");
  debug_font_.reset();
  free_all_video_mem();
  log_printf("deleting shared index buffers...");
  context_->shared_index_buffers.clear();
  log_printf("deleting shared vertex buffers...");
  context_->shared_vertex_buffers.clear();
  log_printf("deleting shared dynamic index buffers...");
  context_->dynamic_index_buffers.clear();
  log_printf("deleting shared dynamic vertex buffers...");
  context_->dynamic_vertex_buffers.clear();
  log_printf("deleting palettes...");
  // The slots go with their buffers, so no later pal_add can pick a slot without one; palettised
  // textures add their palettes again.
  context_->palettes.clear();
  context_->palette_used.clear();
  log_printf("deleting state blocks...");
  if (m_device_p) {
    log_printf("caling m_device_p->Release()...");
    m_device_p->Release();
    m_device_p = nullptr;
  }
  log_printf("--- end Device::free() ---");
  vertex_shader_ = nullptr;
  vertex_shader_required_ = 0;
  pixel_shader_ = nullptr;
  pixel_shader_value_ = 0;
  context_->resources.clear();
}

void Device::register_resource(Resource* resource) { context_->resources.push_back(resource); }

void Device::unregister_resource(Resource* resource) {
  auto& list = context_->resources;
  // Removing a pointer that is not in the list does nothing, which lets a resource unregister even
  // after free() has cleared the list.
  list.erase(std::remove(list.begin(), list.end(), resource), list.end());
}

IDirect3DTexture9* Device::create_direct3d_texture(uint32_t width, uint32_t height, D3DFORMAT format,
                                                   uint32_t levels, DWORD usage, D3DPOOL pool) {
  log_printf("texture size is %dx%d", static_cast<int>(width), static_cast<int>(height));
  log_printf("texture D3DFORMAT is %s", format_name(format));
  log_printf("texture D3DPOOL is %d", static_cast<int>(pool));
  log_printf("texture usage is %d", static_cast<int>(usage));
  log_printf("calling m_device_p->CreateTexture()...");
  IDirect3DTexture9* texture = nullptr;
  check_res(m_device_p->CreateTexture(width, height, levels, usage, format, pool, &texture, nullptr));
  log_printf("--- end Device::create_direct3d_texture() ---");
  return texture;
}

IDirect3DVertexBuffer9* Device::create_vertex_buffer(uint32_t size, DWORD usage, DWORD fvf, D3DPOOL pool) {
  log_printf("--- begin Device::create_vertex_buffer() ---");
  log_printf("calling m_device_p->CreateVertexBuffer()");
  log_printf("size  = %d", static_cast<int>(size));
  log_printf("usage = 0x0%08X", static_cast<unsigned>(usage));
  log_printf("fvf   = 0x0%08X", static_cast<unsigned>(fvf));
  log_printf("pool  = 0x0%08X", static_cast<unsigned>(pool));
  IDirect3DVertexBuffer9* buffer = nullptr;
  check_res(m_device_p->CreateVertexBuffer(size, usage, fvf, pool, &buffer, nullptr));
  log_printf("--- end Device::create_vertex_buffer() ---");
  return buffer;
}

// Adjusts a requested size to what the device supports, in the order zero, maximum, power of two,
// square, aspect ratio. Without a capability record only zero sides change, to 4. The last step
// halves the longer side: 2048x16 with a ratio limit of 8 ends at 128x16.
void Device::fit_texture_size(uint32_t& w, uint32_t& h) const {
  if (w == 0) w = 4;
  if (h == 0) h = 4;
  if (!device_caps_) return;
  const D3DCAPS9& caps = device_caps_->caps;
  w = std::min<uint32_t>(w, caps.MaxTextureWidth);
  h = std::min<uint32_t>(h, caps.MaxTextureHeight);
  if (caps.TextureCaps & D3DPTEXTURECAPS_POW2) {
    // Rounds up, but the second condition stops the doubling before it passes the maximum: with a
    // limit of 2048, 300 becomes 512 and 2048 stays 2048.
    uint32_t p = 1;
    while (p < w && p <= caps.MaxTextureWidth / 2) p *= 2;
    w = p;
    p = 1;
    while (p < h && p <= caps.MaxTextureHeight / 2) p *= 2;
    h = p;
  }
  if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) {
    if (w > h && w <= caps.MaxTextureHeight)
      h = w;
    else
      w = h;
  }
  // A limit of 0 leaves a side of 0, which no ratio can be taken of.
  if (caps.MaxTextureAspectRatio > 1 && w > 0 && h > 0) {
    while (w / h > caps.MaxTextureAspectRatio) w /= 2;
    while (h / w > caps.MaxTextureAspectRatio) h /= 2;
  }
}

D3DFORMAT Device::pel_equ(D3DFORMAT format, DWORD usage) {
  return back_buffer_caps_ ? back_buffer_caps_->pel_equ(format, usage) : D3DFMT_UNKNOWN;
}

// Lends the first unlocked buffer of the pool, replacing it with a larger one if it is too small;
// a buffer is added only when all are locked. The pool keeps ownership and a later call may
// replace the buffer, so callers must not hold on to the pointer.
VertexBuffer* Device::dynamic_vertex_buffer(DWORD, uint32_t stride, uint32_t count, DWORD usage) {
  count = std::max<uint32_t>(count, 10000);
  // Room for at least 10000 vertices is asked for: stride 32 and count 100 need 320000 bytes, and
  // a buffer added for that gets 320500. A later request with stride 44 needs 440000 and replaces
  // it.
  const uint32_t needed = stride * count;
  auto& pool = context_->dynamic_vertex_buffers;
  auto summary = [&] {
    uint32_t total = 0;
    for (const auto& b : pool) total += b->size();
    log_printf("Summary size of dynamic vertex buffers = %d in %d buffers", static_cast<int>(total),
               static_cast<int>(pool.size()));
  };
  auto make = [&](uint32_t size) {
    boost::shared_ptr<VertexBuffer> b(new VertexBuffer(this));
    b->create(size, usage | D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT);
    return b;
  };
  for (auto& buffer : pool) {
    if (buffer->lock_count() != 0) continue;
    if (buffer->size() >= needed) return buffer.get();
    buffer = make(needed);
    summary();
    return buffer.get();
  }
  pool.push_back(make(needed + 500));
  summary();
  return pool.back().get();
}

// Taking the smaller of the device's limit and the cache size keeps the loops inside the arrays;
// without a capability record the result 0 makes them do nothing.
DWORD Device::max_stages_() const {
  return device_caps_ ? std::min<DWORD>(device_caps_->caps.MaxTextureBlendStages, kStages) : 0;
}

DWORD Device::max_streams_() const {
  return device_caps_ ? std::min<DWORD>(device_caps_->caps.MaxStreams, kStreams) : 0;
}

}  // namespace quern::g::d3d
