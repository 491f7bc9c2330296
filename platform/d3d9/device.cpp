/*
 * Settles presentation parameters, then builds, describes and tears down a device. The constructor
 * takes parameters that are already settled, creates the surfaces and then binds them along with
 * the default state, in that order. Device state is changed under the device's own recursive
 * mutex, while a separate lock guards the process-wide set of live devices. The last Release runs
 * shutdown_, but the object's memory stays until its resources have reported back through
 * resource_destroyed. Whichever of those two finds the device released and its resource set empty
 * deletes it.
 */
#include "platform/d3d9/device.h"

#include <algorithm>
#include <cmath>

#include "platform/d3d9/formats.h"
#include "platform/d3d9/hooks.h"
#include "platform/d3d9/object.h"
#include "platform/d3d9/pixel_ops.h"
#include "platform/d3d9/surface.h"
#include "platform/d3d9/texture.h"
#include "platform/d3d9/vertex_buffer.h"
#include "win32/window.h"

namespace platform {
namespace d3d9 {
namespace {

// A frame that was not drawn again after a Reset shows in this colour.
constexpr uint32_t kMagenta = 0xFFFF00FFu;
constexpr UINT kMaxBackBuffers = 3;

// Constructors insert and shutdown_ erases, so the set covers devices whose reference count has
// not yet run out, not those kept in memory by leftover resources.
struct LiveDevices {
  std::mutex lock;
  std::set<Device*> devices;
};

LiveDevices& live_devices() {
  static LiveDevices* d = new LiveDevices;  // never destroyed: devices may outlive static destruction
  return *d;
}

D3DMATRIX identity() {
  D3DMATRIX m = {};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

}  // namespace

// Works without a device, so a failed check leaves nothing to undo. It writes into the caller's
// structure as it goes: after a refusal, fields such as BackBufferCount may already have been
// filled in.
HRESULT Device::settle_parameters(const Direct3D9* object, UINT adapter, D3DDEVTYPE type, HWND focus,
                                  DWORD behavior, D3DPRESENT_PARAMETERS* p) {
  // Exactly one processing mode must be set. Software (0x20) with hardware (0x40) gives 0x60,
  // which equals none of the three values and is refused, as is 0.
  const DWORD processing = behavior & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                       D3DCREATE_MIXED_VERTEXPROCESSING);
  if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
      processing != D3DCREATE_MIXED_VERTEXPROCESSING)
    return D3DERR_INVALIDCALL;
  const D3DCAPS9 caps = object->caps(adapter, type);
  if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
    return D3DERR_INVALIDCALL;
  // A pure device needs pure hardware processing: mixed is refused even where the adapter has both
  // capabilities.
  if ((behavior & D3DCREATE_PUREDEVICE) &&
      (processing != D3DCREATE_HARDWARE_VERTEXPROCESSING || !(caps.DevCaps & D3DDEVCAPS_PUREDEVICE)))
    return D3DERR_INVALIDCALL;

  // The focus window stands in for a missing device window. Full screen needs a focus window even
  // when a device window is given.
  const HWND window = p->hDeviceWindow ? p->hDeviceWindow : focus;
  if (!window || (!p->Windowed && !focus)) return D3DERR_INVALIDCALL;
  if (p->SwapEffect < D3DSWAPEFFECT_DISCARD || p->SwapEffect > D3DSWAPEFFECT_COPY) return D3DERR_INVALIDCALL;
  if (p->BackBufferCount > kMaxBackBuffers) return D3DERR_INVALIDCALL;
  if (p->BackBufferCount == 0) p->BackBufferCount = 1;
  if (p->SwapEffect == D3DSWAPEFFECT_COPY && p->BackBufferCount > 1) return D3DERR_INVALIDCALL;

  const testing::d3d::AdapterProfile* a = object->adapter(adapter);
  if (p->Windowed) {
    if (p->FullScreen_RefreshRateInHz != 0) return D3DERR_INVALIDCALL;
    // Each side is filled in on its own: 640x0 keeps the 640 and takes only the height from the
    // window. An empty client area, as a minimised window has, becomes 1 so that the surface is
    // never zero-sized.
    if (p->BackBufferWidth == 0 || p->BackBufferHeight == 0) {
      RECT client = {0, 0, 0, 0};
      GetClientRect(window, &client);
      if (p->BackBufferWidth == 0) p->BackBufferWidth = static_cast<UINT>(std::max<LONG>(1, client.right - client.left));
      if (p->BackBufferHeight == 0) p->BackBufferHeight = static_cast<UINT>(std::max<LONG>(1, client.bottom - client.top));
    }
    // Must come before check_type, which needs the real format rather than D3DFMT_UNKNOWN.
    if (p->BackBufferFormat == D3DFMT_UNKNOWN) p->BackBufferFormat = a->desktop.Format;
    if (object->check_type(adapter, type, a->desktop.Format, p->BackBufferFormat, TRUE) != D3D_OK)
      return D3DERR_INVALIDCALL;
  } else {
    if (p->BackBufferWidth == 0 || p->BackBufferHeight == 0 || p->BackBufferFormat == D3DFMT_UNKNOWN)
      return D3DERR_INVALIDCALL;
    // Modes are looked up by display format, so the back-buffer format is mapped to its display
    // format first.
    const D3DFORMAT display = display_format_of(p->BackBufferFormat);
    if (!object->has_mode(adapter, p->BackBufferWidth, p->BackBufferHeight, display, p->FullScreen_RefreshRateInHz))
      return D3DERR_INVALIDCALL;
    if (object->check_type(adapter, type, display, p->BackBufferFormat, FALSE) != D3D_OK) return D3DERR_INVALIDCALL;
  }
  if (p->MultiSampleType != D3DMULTISAMPLE_NONE) {
    // Multisampling goes only with the discard effect and a back buffer that cannot be locked.
    if (p->SwapEffect != D3DSWAPEFFECT_DISCARD || (p->Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER)) return D3DERR_INVALIDCALL;
    if (object->check_multisample(adapter, type, p->BackBufferFormat, p->MultiSampleType) != D3D_OK)
      return D3DERR_INVALIDCALL;
  }
  if (p->MultiSampleQuality != 0) return D3DERR_INVALIDCALL;
  // The depth format is checked against the display the device will run on: the desktop's when
  // windowed, the mode's when full screen.
  if (p->EnableAutoDepthStencil) {
    const D3DFORMAT display = p->Windowed ? a->desktop.Format : display_format_of(p->BackBufferFormat);
    if (!is_depth_format(p->AutoDepthStencilFormat) ||
        object->check_format(adapter, type, display, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                             p->AutoDepthStencilFormat) != D3D_OK)
      return D3DERR_INVALIDCALL;
  }
  // The default interval is 0 and would fail the mask test, so it is let through by name.
  if (p->PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT && !(p->PresentationInterval & caps.PresentationIntervals))
    return D3DERR_INVALIDCALL;
  return D3D_OK;
}

// Surfaces come before reset_state_, which binds them and looks at auto_depth_ to choose the
// default render states. Registration comes last so that for_each_live does not meet a half-built
// device.
Device::Device(Direct3D9* object, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior,
               const D3DPRESENT_PARAMETERS& parameters)
    : object_(object),
      adapter_(adapter),
      type_(type),
      focus_(focus),
      behavior_(behavior),
      params_(parameters),
      caps_(object->caps(adapter, type)) {
  object_->AddRef();
  build_surfaces_();
  reset_state_();
  LiveDevices& live = live_devices();
  std::lock_guard<std::mutex> g(live.lock);
  live.devices.insert(this);
}

// Reached only through the two "delete this" statements. The Direct3D object is let go here rather
// than in shutdown_, so it outlives resources that still point at this device.
Device::~Device() { object_->Release(); }

// One surface stands for the whole chain, whatever BackBufferCount says. The depth buffer takes
// the same size, and auto_depth_ stays null when none was asked for.
void Device::build_surfaces_() {
  const bool lockable = (params_.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
  back_buffer_ = new Surface(this, params_.BackBufferWidth, params_.BackBufferHeight, params_.BackBufferFormat,
                             D3DUSAGE_RENDERTARGET, lockable);
  fill_rect(back_buffer_->view(), back_buffer_->view().bounds(), kMagenta);
  if (params_.EnableAutoDepthStencil)
    auto_depth_ = new Surface(this, params_.BackBufferWidth, params_.BackBufferHeight, params_.AutoDepthStencilFormat,
                              D3DUSAGE_DEPTHSTENCIL, false);
}

// Binding null drops the reference each slot holds. The device's own references in back_buffer_
// and auto_depth_ are separate and stay.
void Device::release_bindings_() {
  for (Texture*& t : state_.textures) rebind_<Texture>(t, nullptr);
  for (StreamSource& s : state_.streams) rebind_<VertexBuffer>(s.buffer, nullptr);
  rebind_<Surface>(state_.render_target, nullptr);
  rebind_<Surface>(state_.depth_stencil, nullptr);
}

// Bindings must be released first: the stream slots are overwritten below by plain assignment,
// which would lose their references.
void Device::reset_state_() {
  release_bindings_();
  DeviceState& s = state_;
  // The arrays are indexed by state number and the lists name the numbers that have defaults.
  // Zeroing first gives the numbers in between a fixed value.
  for (DWORD& v : s.render) v = 0;
  for (D3DRENDERSTATETYPE t : render_state_list()) s.render[t] = default_render_state(t, auto_depth_ != nullptr);
  for (int stage = 0; stage < kStages; ++stage) {
    for (DWORD& v : s.stage[stage]) v = 0;
    for (D3DTEXTURESTAGESTATETYPE t : stage_state_list()) s.stage[stage][t] = default_stage_state(stage, t);
  }
  for (auto& sampler : s.sampler) {
    for (DWORD& v : sampler) v = 0;
    for (D3DSAMPLERSTATETYPE t : sampler_state_list()) sampler[t] = default_sampler_state(t);
  }
  for (StreamSource& stream : s.streams) stream = StreamSource{};
  s.view = s.projection = identity();
  for (D3DMATRIX& m : s.world) m = identity();
  for (D3DMATRIX& m : s.texture) m = identity();
  s.fvf = 0;
  s.software_vertex_processing = (behavior_ & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? TRUE : FALSE;
  // The viewport and scissor cover the whole back buffer, so params_ must already hold the final
  // size.
  s.viewport = D3DVIEWPORT9{0, 0, params_.BackBufferWidth, params_.BackBufferHeight, 0.0f, 1.0f};
  s.scissor = RECT{0, 0, static_cast<LONG>(params_.BackBufferWidth), static_cast<LONG>(params_.BackBufferHeight)};
  s.current_palette = 0;
  // Adds a second reference for the binding, on top of the one the device keeps. With no automatic
  // depth buffer both sides are null and rebind_ does nothing.
  rebind_<Surface>(s.render_target, back_buffer_);
  rebind_<Surface>(s.depth_stencil, auto_depth_);
}

HRESULT Device::QueryInterface(REFIID, void** object) {
  if (object) *object = nullptr;
  return E_NOINTERFACE;
}

ULONG Device::AddRef() { return refs_.add(); }

// The count is kept in a local because shutdown_ may delete the object; no member may be touched
// after that call.
ULONG Device::Release() {
  const ULONG left = refs_.release();
  if (left == 0) shutdown_();
  return left;
}

// Runs once the last reference is gone. It takes the device off the live list, drops bindings,
// then gives up its own surfaces, and only then decides whether the memory can go.
void Device::shutdown_() {
  {
    LiveDevices& live = live_devices();
    std::lock_guard<std::mutex> g(live.lock);
    live.devices.erase(this);
  }
  Surface* back = nullptr;
  Surface* depth = nullptr;
  {
    // Releasing a binding under the lock can lead back into resource_destroyed on the same thread,
    // which is why the mutex is recursive.
    std::lock_guard<std::recursive_mutex> g(mutex_);
    release_bindings_();
    in_scene_ = false;
    // The members are nulled before the surfaces are released, so code reached from Release no
    // longer finds them through the device.
    std::swap(back, back_buffer_);
    std::swap(depth, auto_depth_);
  }
  if (back) back->Release();
  if (depth) depth->Release();
  bool gone;
  {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    // Set only after the releases above. resource_destroyed deletes the device once this is true
    // and the set is empty, so setting it earlier could destroy the object in the middle of
    // shutdown.
    released_ = true;
    gone = resources_.empty();
  }
  // Resources the application still holds keep the device's memory until the last one goes.
  if (gone) delete this;
}

void Device::resource_created(Resource* resource) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  resources_.insert(resource);
  // An atomic copy of the set's size, so that describe can read it without taking the lock.
  resource_count_ = resources_.size();
}

void Device::surface_ending(Surface* surface) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  reuse_.surface_ending(surface);
}

void Device::resource_destroyed(Resource* resource) {
  // Decided under the lock but acted on after the guard has ended: the mutex is a member, and
  // unlocking it after the delete would touch freed memory.
  bool gone;
  {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    resources_.erase(resource);
    resource_count_ = resources_.size();
    gone = released_ && resources_.empty();
  }
  if (gone) delete this;
}

std::string Device::describe() const {
  if (released_)
    return "IDirect3DDevice9 (released by its owner; " + std::to_string(resource_count_.load()) +
           " resource(s) still alive)";
  return "IDirect3DDevice9 " + std::to_string(params_.BackBufferWidth) + "x" + std::to_string(params_.BackBufferHeight) +
         " " + format_text(params_.BackBufferFormat) + (params_.Windowed ? " windowed" : " full screen") + ", " +
         std::to_string(refs_.value()) + " ref(s)";
}

// Works on a copy of the list, with the registry lock already dropped. A callback can therefore
// construct a Device, which takes that same non-recursive lock.
void Device::for_each_live(const std::function<void(Device*)>& fn) {
  std::vector<Device*> devices;
  {
    LiveDevices& live = live_devices();
    std::lock_guard<std::mutex> g(live.lock);
    devices.assign(live.devices.begin(), live.devices.end());
  }
  for (Device* d : devices) fn(d);
}

D3DFORMAT Device::adapter_format_() const {
  return params_.Windowed ? object_->adapter(adapter_)->desktop.Format : display_format_of(params_.BackBufferFormat);
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* caps) {
  HRESULT injected;
  // An intercepted call returns the injected result before the arguments are looked at or anything
  // changes.
  if (intercept(Method::GetDeviceCaps, &injected)) return injected;
  if (!caps) return D3DERR_INVALIDCALL;
  *caps = caps_;
  return D3D_OK;
}

// Everything is read under one lock, so the fields belong to the same moment. Of the world
// matrices only the first is reported.
testing::d3d::DeviceSnapshot Device::snapshot() {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  testing::d3d::DeviceSnapshot out;
  std::copy(std::begin(state_.render), std::end(state_.render), out.render_states.begin());
  for (int stage = 0; stage < kStages; ++stage) {
    for (int t = 0; t < kStageStates; ++t) out.stage_states[stage][t] = state_.stage[stage][t];
    for (int t = 0; t < kSamplerStates; ++t) out.sampler_states[stage][t] = state_.sampler[stage][t];
    out.textures[stage] = state_.textures[stage];
    out.texture_transforms[stage] = state_.texture[stage];
  }
  for (int i = 0; i < kStreams; ++i)
    out.streams[i] = testing::d3d::StreamBinding{state_.streams[i].buffer, state_.streams[i].offset, state_.streams[i].stride};
  out.world = state_.world[0];
  out.view = state_.view;
  out.projection = state_.projection;
  out.fvf = state_.fvf;
  out.software_vertex_processing = state_.software_vertex_processing;
  out.viewport = state_.viewport;
  out.scissor = state_.scissor;
  out.current_palette = state_.current_palette;
  out.render_target = state_.render_target;
  out.depth_stencil = state_.depth_stencil;
  out.in_scene = in_scene_;
  return out;
}

}  // namespace d3d9
}  // namespace platform
