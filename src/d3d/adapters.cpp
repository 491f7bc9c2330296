// Adapter enumeration: the Direct3D object and the records of what every adapter can do.
#include <algorithm>

#include "q/exception.h"
#include "q/g/d3d/adapter_caps.h"

namespace quern::g::d3d {

// Null until init succeeds in creating the object and again after exit; init uses it to tell
// whether there is something to tear down first.
IDirect3D9* d3d_p = nullptr;

namespace {

// Owns every adapter record. The list is built on first use, so it does not depend on the order in
// which source files initialize their statics.
std::vector<std::unique_ptr<AdapterCaps>>& adapter_list() {
  static std::vector<std::unique_ptr<AdapterCaps>> list;
  return list;
}

const D3DFORMAT kModeFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_A2R10G10B10,
                                  D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_R5G6B5};

const D3DFORMAT kBackBufferFormats[] = {D3DFMT_R8G8B8,   D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,      D3DFMT_X1R5G5B5,
                                        D3DFMT_X4R4G4B4, D3DFMT_R3G3B2,   D3DFMT_A8R8G8B8,    D3DFMT_A4R4G4B4,
                                        D3DFMT_A8R3G3B2, D3DFMT_A2B10G10R10, D3DFMT_A1R5G5B5};

const D3DFORMAT kDepthFormats[] = {D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D16, D3DFMT_D15S1};

const DWORD kHwTnl = D3DDEVCAPS_HWTRANSFORMANDLIGHT;

// Lists the depth formats and multisampling types that work with one back buffer format. The
// format f also stands for the display format in these checks, so the answers hold for a display
// mode of that same format.
boost::shared_ptr<BackBufferCaps> examine_back_buffer(uint32_t a, DeviceKind k, D3DFORMAT f) {
  boost::shared_ptr<BackBufferCaps> b(new BackBufferCaps);
  b->format = f;
  b->adapter = a;
  b->kind = k;
  const D3DDEVTYPE type = device_type_of(k);
  log_printf("enumerating depth buffers...\n");
  for (D3DFORMAT d : kDepthFormats) {
    // Two separate questions: whether the device offers d as a depth surface at all, and whether d
    // can be paired with a render target of format f. Only a format that passes both is listed.
    if (d3d_p->CheckDeviceFormat(a, type, f, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, d) == D3D_OK &&
        d3d_p->CheckDepthStencilMatch(a, type, f, f, d) == D3D_OK) {
      b->depth_formats.push_back(d);
      log_printf("found valid depth buffer format %s\n", format_name(d));
    }
  }
  log_printf("enumerating multisampling types...\n");
  // Type 0, no multisampling, is asked for like the others, so it normally appears in the list
  // too. FALSE in the call asks about full-screen use.
  for (int t = 0; t < 16; ++t) {
    if (t == D3DMULTISAMPLE_NONMASKABLE) continue;
    const auto type_t = static_cast<D3DMULTISAMPLE_TYPE>(t);
    if (d3d_p->CheckDeviceMultiSampleType(a, type, f, FALSE, type_t, nullptr) == D3D_OK) {
      b->multisample_types.push_back(type_t);
      log_printf("found valid multisampling type %d\n", t);
    }
  }
  return b;
}

// Fills one record for an adapter and a device kind: first the capabilities, then a nested record
// for each back buffer format the device accepts.
boost::shared_ptr<DeviceCaps> examine_device(uint32_t a, DeviceKind k) {
  boost::shared_ptr<DeviceCaps> d(new DeviceCaps);
  d->kind = k;
  const D3DDEVTYPE type = device_type_of(k);
  log_printf("calling d3d_p->GetDeviceCaps()...\n");
  d3d_p->GetDeviceCaps(a, type, &d->caps);
  // The driver describes the hardware even when vertices are to be processed in software, so the
  // vertex-related fields are cleared. Without this the record would look like that of a hardware
  // device.
  if (k == HAL_SOFTWARE_VP && (d->caps.DevCaps & kHwTnl)) {
    // The record describes software vertex processing.
    d->caps.DevCaps &= ~kHwTnl;
    d->caps.VertexProcessingCaps = 0;
    d->caps.MaxActiveLights = 0;
    d->caps.MaxUserClipPlanes = 0;
    d->caps.MaxVertexBlendMatrices = 0;
    d->caps.MaxVertexBlendMatrixIndex = 0;
  }
  log_printf("Texture caps:\n");
  log_printf((d->caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP) ? " +cube_map\n" : " -cube_map\n");
  log_printf((d->caps.TextureCaps & D3DPTEXTURECAPS_VOLUMEMAP) ? " +volume_map\n" : " -volume_map\n");
  log_printf("enumerating back buffers...\n");
  for (D3DFORMAT f : kBackBufferFormats) {
    // Display and back buffer share the format and FALSE means full screen, so a format usable
    // only in a window or through conversion is left out.
    if (d3d_p->CheckDeviceType(a, type, f, f, FALSE) != D3D_OK) continue;
    log_printf("\nfound valid backbuffer format %s\n", format_name(f));
    log_printf("--- examining backbuffer capabilities...\n");
    d->back_buffers.push_back(examine_back_buffer(a, k, f));
  }
  return d;
}

// Collects identity, desktop mode, display modes and device kinds of one adapter. devices ends up
// with 1, 2 or 4 entries: REF is added unconditionally, and the early returns below cut off the
// rest.
std::unique_ptr<AdapterCaps> examine_adapter(uint32_t a) {
  std::unique_ptr<AdapterCaps> caps(new AdapterCaps);
  caps->ordinal = a;
  log_printf("calling d3d_p->GetAdapterIdentifier()...\n");
  d3d_p->GetAdapterIdentifier(a, 0, &caps->identifier);
  const D3DADAPTER_IDENTIFIER9& id = caps->identifier;
  log_printf("Adapter Description = %s\n", id.Description);
  log_printf("Adapter DeviceId = %d\n", static_cast<int>(id.DeviceId));
  log_printf("Driver = %s\n", id.Driver);
  log_printf("Driver Version = 0x0%08X\n", static_cast<unsigned>(id.DriverVersion.LowPart));
  d3d_p->GetAdapterDisplayMode(a, &caps->desktop_mode);

  log_printf("calling d3d_p->GetAdapterModeCount()...\n");
  for (D3DFORMAT format : kModeFormats) {
    const UINT count = d3d_p->GetAdapterModeCount(a, format);
    log_printf("found %d adapter modes...\n", static_cast<int>(count));
    // The index j counts within one format and starts again at 0 for the next. A size offered at
    // several refresh rates gives one record for each rate.
    for (UINT j = 0; j < count; ++j) {
      D3DDISPLAYMODE m = {};
      d3d_p->EnumAdapterModes(a, format, j, &m);
      boost::shared_ptr<AdapterMode> mode(new AdapterMode);
      mode->width = m.Width;
      mode->height = m.Height;
      mode->refresh_rate = m.RefreshRate;
      mode->format = m.Format;
      caps->modes.push_back(mode);
      log_printf("mode %d: %dx%dx%s@%d\n", static_cast<int>(j), static_cast<int>(m.Width),
                 static_cast<int>(m.Height), format_name(m.Format), static_cast<int>(m.RefreshRate));
    }
  }

  log_printf("\n-- examining REF device...\n");
  caps->devices.push_back(examine_device(a, REF));
  log_printf("\n-- examining HAL_SOFTWARE_VP device...\n");
  boost::shared_ptr<DeviceCaps> software = examine_device(a, HAL_SOFTWARE_VP);
  // With no usable back buffer on the software device, the hardware and mixed kinds are not
  // examined and only REF remains.
  if (software->back_buffers.empty()) return caps;
  caps->devices.push_back(software);
  log_printf("\n-- examining HAL_HARDWARE_VP device...\n");
  boost::shared_ptr<DeviceCaps> hardware = examine_device(a, HAL_HARDWARE_VP);
  // Mixed processing needs hardware transform and lighting as well, so its absence rules out both
  // remaining kinds.
  if (!(hardware->caps.DevCaps & kHwTnl)) return caps;
  caps->devices.push_back(hardware);
  log_printf("\n-- examining HAL_MIXED_VP device...\n");
  caps->devices.push_back(examine_device(a, HAL_MIXED_VP));
  return caps;
}

}  // namespace

// The pointer belongs to this record and must not be deleted or kept past exit, which destroys the
// records. Null when the format was not accepted for this device.
BackBufferCaps* DeviceCaps::find_back_buffer(D3DFORMAT format) const {
  for (const auto& b : back_buffers)
    if (b->format == format) return b.get();
  return nullptr;
}

// The refresh rate is not compared: a match says that the size and format exist at some rate.
bool AdapterCaps::has_mode(uint32_t width, uint32_t height, D3DFORMAT format) const {
  return std::any_of(modes.begin(), modes.end(), [&](const boost::shared_ptr<AdapterMode>& m) {
    return m->width == width && m->height == height && m->format == format;
  });
}

const std::vector<std::unique_ptr<AdapterCaps>>& adapters() { return adapter_list(); }

// Searches by ordinal because a position in the list is not the adapter's number. The result is
// null for an unknown ordinal and dangles after exit or a repeated init.
AdapterCaps* find_adapter(uint32_t ordinal) {
  for (const auto& a : adapter_list())
    if (a->ordinal == ordinal) return a.get();
  return nullptr;
}

void init() {
  // A repeated init starts over: the old records and object go first, so adapters are not listed
  // twice and the earlier object is not leaked.
  if (d3d_p) exit();
  log_printf("--- begin d3d::init() ---\n");
  log_printf("calling Direct3DCreate9()...\n");
  d3d_p = Direct3DCreate9(31);
  if (!d3d_p) {
    // Without the runtime every later call would go through a null object.
    quern::throw_reported(quern::ThrowSite{"..\\src\\d3d\\d3d", 38, "quern::g::d3d::init"},
                          quern::Exception("d3d::init. Direct3D cannot be created."));
  }
  log_printf("calling d3d_p->GetAdapterCount()...\n");
  const UINT n = d3d_p->GetAdapterCount();
  log_printf("found %d adapters\n", static_cast<int>(n));
  // d3d_p stays set when this throws, so the next init passes through exit before trying again.
  if (n == 0) {
    quern::throw_reported(quern::ThrowSite{"..\\src\\d3d\\d3d", 45, "quern::g::d3d::init"},
                          quern::Exception("d3d::init. No one adapters can be found."));
  }
  log_printf("geting adapters capabilities...\n");
  for (UINT i = 0; i < n; ++i) {
    log_printf("\n- examining adapter %d...\n", static_cast<int>(i));
    std::unique_ptr<AdapterCaps> caps = examine_adapter(i);
    // Each record goes to the front, so the list runs backwards: adapters 0, 1 and 2 end up as 2,
    // 1, 0. Code that wants the primary adapter must look up ordinal 0 instead of taking the first
    // entry.
    adapter_list().insert(adapter_list().begin(), std::move(caps));
  }
  log_printf("\n--- end d3d::init() ---\n\n");
}

// May be called without a successful init: clearing an empty list does nothing and Release is
// skipped for a null object. Pointers obtained from find_adapter or find_back_buffer are invalid
// afterwards.
void exit() {
  log_printf("--- begin d3d::exit() ---\n");
  log_printf("deleting adapter capabilities structures...\n");
  adapter_list().clear();
  log_printf("calling d3d_p->Release()...\n");
  if (d3d_p) d3d_p->Release();
  d3d_p = nullptr;
  log_printf("--- end d3d::exit() ---\n");
}

}  // namespace quern::g::d3d
