/*
 * Answers adapter, mode and capability queries from a profile copied into the object, and creates
 * devices after checking the request against it. Construction first replaces zero display sizes
 * with the real ones, so later answers work on final numbers. Each public query counts its call
 * and, where it returns an HRESULT, lets an injected result win before looking at its arguments.
 * The uncounted lookups beneath them do the searching, so internal checks leave the test counters
 * alone.
 */
#include "platform/d3d9/object.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d9/device.h"
#include "platform/d3d9/hooks.h"
#include "platform/modules.h"
#include "platform/window/window_system.h"
#include "win32/sysinfo.h"

using platform::testing::d3d::AdapterProfile;
using platform::testing::d3d::DeviceTypeProfile;
using platform::testing::d3d::Profile;

namespace platform {
namespace d3d9 {
namespace {

// Cuts text that does not fit and always terminates it: with a size of 4, "abcdef" becomes "abc".
// The size must be at least 1, since size - 1 would wrap at 0.
void copy_text(char* out, size_t size, const std::string& text) {
  const size_t n = std::min(size - 1, text.size());
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Sizes of 0 in a profile stand for the display the window back-end shows.
void resolve_display(Profile& profile) {
  // A first pass looks for zero sizes, so a fully specified profile never starts the window
  // back-end.
  bool needs = false;
  for (const AdapterProfile& a : profile.adapters) {
    needs = needs || a.desktop.Width == 0 || a.desktop.Height == 0;
    for (const D3DDISPLAYMODE& m : a.modes) needs = needs || m.Width == 0 || m.Height == 0;
  }
  if (!needs) return;
  platform::window::backend_name();  // the back-end publishes the display metrics when it starts
  // The floor of 1 keeps a zero or negative metric from becoming an empty or enormous unsigned
  // size.
  const UINT w = static_cast<UINT>(std::max(1, GetSystemMetrics(SM_CXSCREEN)));
  const UINT h = static_cast<UINT>(std::max(1, GetSystemMetrics(SM_CYSCREEN)));
  for (AdapterProfile& a : profile.adapters) {
    // One missing side replaces both, so the result never mixes profile and display dimensions.
    if (a.desktop.Width == 0 || a.desktop.Height == 0) {
      a.desktop.Width = w;
      a.desktop.Height = h;
    }
    std::vector<D3DDISPLAYMODE> modes;
    for (D3DDISPLAYMODE m : a.modes) {
      if (m.Width == 0 || m.Height == 0) {
        m.Width = w;
        m.Height = h;
      }
      // The desktop size may repeat a listed mode.
      const bool repeated = std::any_of(modes.begin(), modes.end(), [&](const D3DDISPLAYMODE& o) {
        // All four fields must agree. On a 1920x1080 display, a 0x0 entry merges with a listed
        // 1920x1080 one only if format and refresh rate match too.
        return o.Width == m.Width && o.Height == m.Height && o.Format == m.Format && o.RefreshRate == m.RefreshRate;
      });
      if (!repeated) modes.push_back(m);
    }
    a.modes = modes;
  }
}

}  // namespace

Direct3D9::Direct3D9(Profile profile) : profile_(std::move(profile)) { resolve_display(profile_); }

HRESULT Direct3D9::QueryInterface(REFIID, void** object) {
  if (object) *object = nullptr;
  return E_NOINTERFACE;
}

ULONG Direct3D9::AddRef() { return refs_.add(); }

ULONG Direct3D9::Release() {
  // The count is kept in a local because the delete destroys refs_ along with the object.
  const ULONG left = refs_.release();
  if (left == 0) delete this;
  return left;
}

std::string Direct3D9::describe() const {
  return "IDirect3D9 (profile " + profile_.name + "), " + std::to_string(refs_.value()) + " ref(s)";
}

const AdapterProfile* Direct3D9::adapter(UINT ordinal) const {
  return ordinal < profile_.adapters.size() ? &profile_.adapters[ordinal] : nullptr;
}

const DeviceTypeProfile* Direct3D9::device_type(UINT ordinal, D3DDEVTYPE type) const {
  const AdapterProfile* a = adapter(ordinal);
  if (!a) return nullptr;
  // Device types other than HAL and REF have no profile entry, and an unavailable one is treated
  // the same way, so callers test a single null.
  const DeviceTypeProfile* t = type == D3DDEVTYPE_HAL ? &a->hal : type == D3DDEVTYPE_REF ? &a->ref : nullptr;
  return t && t->available ? t : nullptr;
}

D3DCAPS9 Direct3D9::caps(UINT ordinal, D3DDEVTYPE type) const {
  D3DCAPS9 caps = {};
  // For a type that is not available the capabilities stay zero, but the type and ordinal are
  // still filled in.
  if (const DeviceTypeProfile* t = device_type(ordinal, type)) caps = t->caps;
  caps.DeviceType = type;
  caps.AdapterOrdinal = ordinal;
  return caps;
}

bool Direct3D9::has_mode(UINT ordinal, UINT width, UINT height, D3DFORMAT format, UINT refresh) const {
  const AdapterProfile* a = adapter(ordinal);
  if (!a) return false;
  return std::any_of(a->modes.begin(), a->modes.end(), [&](const D3DDISPLAYMODE& m) {
    // A refresh rate of 0 matches any rate; any other value must match exactly.
    return m.Width == width && m.Height == height && m.Format == format && (refresh == 0 || m.RefreshRate == refresh);
  });
}

bool Direct3D9::is_display_format(UINT ordinal, D3DFORMAT format) const {
  const AdapterProfile* a = adapter(ordinal);
  if (!a) return false;
  return std::any_of(a->modes.begin(), a->modes.end(), [&](const D3DDISPLAYMODE& m) { return m.Format == format; });
}

UINT Direct3D9::GetAdapterCount() {
  count_call(Method::GetAdapterCount);
  return static_cast<UINT>(profile_.adapters.size());
}

HRESULT Direct3D9::GetAdapterIdentifier(UINT ordinal, DWORD, D3DADAPTER_IDENTIFIER9* identifier) {
  HRESULT injected;
  // An injected result is returned even for bad arguments, and the output is then left untouched.
  if (intercept(Method::GetAdapterIdentifier, &injected)) return injected;
  const AdapterProfile* a = adapter(ordinal);
  if (!a || !identifier) return D3DERR_INVALIDCALL;
  // Cleared first, so fields not set below read as zero.
  std::memset(identifier, 0, sizeof *identifier);
  copy_text(identifier->Driver, sizeof identifier->Driver, a->driver);
  copy_text(identifier->Description, sizeof identifier->Description, a->description);
  copy_text(identifier->DeviceName, sizeof identifier->DeviceName, a->device_name);
  identifier->DriverVersion.QuadPart = static_cast<LONGLONG>(a->driver_version);
  identifier->VendorId = a->vendor_id;
  identifier->DeviceId = a->device_id;
  // Mixing in the ordinal keeps two identical cards apart. Vendor 0x10, device 0x2 and ordinal 1
  // give 0x20011.
  identifier->DeviceIdentifier.Data1 = a->vendor_id ^ (a->device_id << 16) ^ ordinal;
  identifier->WHQLLevel = 1;
  return D3D_OK;
}

UINT Direct3D9::GetAdapterModeCount(UINT ordinal, D3DFORMAT format) {
  count_call(Method::GetAdapterModeCount);
  const AdapterProfile* a = adapter(ordinal);
  if (!a) return 0;
  // Counts the same modes that EnumAdapterModes numbers, so valid indexes run from 0 to this count
  // minus 1.
  return static_cast<UINT>(std::count_if(a->modes.begin(), a->modes.end(),
                                         [&](const D3DDISPLAYMODE& m) { return m.Format == format; }));
}

HRESULT Direct3D9::EnumAdapterModes(UINT ordinal, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) {
  HRESULT injected;
  if (intercept(Method::EnumAdapterModes, &injected)) return injected;
  const AdapterProfile* a = adapter(ordinal);
  if (!a || !out) return D3DERR_INVALIDCALL;
  // Numbers only the modes of the requested format. If the list holds formats A, B, A, mode 1 of A
  // is the third entry.
  UINT index = 0;
  for (const D3DDISPLAYMODE& m : a->modes) {
    if (m.Format != format) continue;
    if (index++ == mode) {
      *out = m;
      return D3D_OK;
    }
  }
  return D3DERR_INVALIDCALL;
}

HRESULT Direct3D9::GetAdapterDisplayMode(UINT ordinal, D3DDISPLAYMODE* mode) {
  HRESULT injected;
  if (intercept(Method::GetAdapterDisplayMode, &injected)) return injected;
  const AdapterProfile* a = adapter(ordinal);
  if (!a || !mode) return D3DERR_INVALIDCALL;
  *mode = a->desktop;
  return D3D_OK;
}

HRESULT Direct3D9::GetDeviceCaps(UINT ordinal, D3DDEVTYPE type, D3DCAPS9* out) {
  HRESULT injected;
  if (intercept(Method::GetDeviceCaps, &injected)) return injected;
  if (!out || !adapter(ordinal)) return D3DERR_INVALIDCALL;
  *out = caps(ordinal, type);
  // The structure is written even when the answer is D3DERR_NOTAVAILABLE; only a null output or a
  // bad ordinal leaves it alone.
  return device_type(ordinal, type) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D9::CreateDevice(UINT ordinal, D3DDEVTYPE type, HWND focus_window, DWORD behavior_flags,
                                D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) {
  HRESULT injected;
  if (intercept(Method::CreateDevice, &injected)) return injected;
  if (!device) return D3DERR_INVALIDCALL;
  *device = nullptr;
  // The output pointer is already null here, so every failure from this point on leaves the caller
  // without a stale device.
  if (!parameters || !adapter(ordinal)) return D3DERR_INVALIDCALL;
  if (!device_type(ordinal, type)) return D3DERR_NOTAVAILABLE;
  // Parameters are settled in a copy, so the caller's structure changes only when the request is
  // accepted.
  D3DPRESENT_PARAMETERS settled = *parameters;
  const HRESULT valid = Device::settle_parameters(this, ordinal, type, focus_window, behavior_flags, &settled);
  // Anything but exactly D3D_OK stops the creation, other success codes included.
  if (valid != D3D_OK) return valid;
  *parameters = settled;
  *device = new Device(this, ordinal, type, focus_window, behavior_flags, settled);
  return D3D_OK;
}

}  // namespace d3d9
}  // namespace platform

using platform::d3d9::Direct3D9;

IDirect3D9* WINAPI Direct3DCreate9(UINT sdk_version) {
  HRESULT injected;
  // A pointer return cannot carry the injected HRESULT, so any pending injection, even a success
  // code, comes out as null.
  if (platform::d3d9::intercept(platform::d3d9::Method::Direct3DCreate9, &injected)) return nullptr;
  if (sdk_version != 31 && sdk_version != D3D_SDK_VERSION) return nullptr;
  // The object holds its own copy of the profile, so switching profiles later affects only objects
  // created afterwards.
  return new Direct3D9(platform::testing::d3d::current_profile());
}

namespace {
// The runtime library by name, for callers that load it.
platform::ModuleRegistration d3d9_module("d3d9.dll", {platform::module_export("Direct3DCreate9", &Direct3DCreate9)});
}  // namespace
