// The four Check* answers of the Direct3D object, read from the adapter profile.
#include <algorithm>

#include "platform/d3d9/formats.h"
#include "platform/d3d9/hooks.h"
#include "platform/d3d9/object.h"

using platform::testing::d3d::DeviceTypeProfile;

namespace platform {
namespace d3d9 {
namespace {

// A plain linear search, so an empty list supports nothing and every lookup in it fails.
bool listed(const std::vector<D3DFORMAT>& list, D3DFORMAT format) {
  return std::find(list.begin(), list.end(), format) != list.end();
}


}  // namespace

// The order of the tests decides the error code: an unknown adapter gives D3DERR_INVALIDCALL,
// while a missing device type or a format that does not fit gives D3DERR_NOTAVAILABLE.
HRESULT Direct3D9::check_type(UINT ordinal, D3DDEVTYPE type, D3DFORMAT adapter_format, D3DFORMAT back_buffer_format,
                              BOOL windowed) const {
  if (!adapter(ordinal)) return D3DERR_INVALIDCALL;
  const DeviceTypeProfile* t = device_type(ordinal, type);
  if (!t) return D3DERR_NOTAVAILABLE;
  if (!is_display_format(ordinal, adapter_format)) return D3DERR_NOTAVAILABLE;
  if (windowed) {
    // A window shows on the desktop as it is; the back buffer is converted when presented.
    if (adapter_format != adapter(ordinal)->desktop.Format) return D3DERR_NOTAVAILABLE;
    // Only a windowed caller may leave the back buffer format open. It then takes the desktop's
    // format, which must still be in the list below.
    if (back_buffer_format == D3DFMT_UNKNOWN) back_buffer_format = adapter_format;
    return listed(t->back_buffer_formats, back_buffer_format) ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  // In full screen D3DFMT_UNKNOWN gets no replacement, so it passes only if the profile lists it.
  if (!listed(t->back_buffer_formats, back_buffer_format)) return D3DERR_NOTAVAILABLE;
  // Nothing is converted in full screen, so the display format that belongs to the back buffer has
  // to be exactly the one asked for.
  return display_format_of(back_buffer_format) == adapter_format ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// Picks the list to search from the usage bits and the resource type. Usage bits other than render
// target and depth-stencil have no influence on the answer.
HRESULT Direct3D9::check_format(UINT ordinal, D3DDEVTYPE type, D3DFORMAT adapter_format, DWORD usage,
                                D3DRESOURCETYPE resource_type, D3DFORMAT format) const {
  if (!adapter(ordinal)) return D3DERR_INVALIDCALL;
  const DeviceTypeProfile* t = device_type(ordinal, type);
  if (!t) return D3DERR_NOTAVAILABLE;
  if (!is_display_format(ordinal, adapter_format)) return D3DERR_NOTAVAILABLE;
  const bool rt = (usage & D3DUSAGE_RENDERTARGET) != 0;
  const bool ds = (usage & D3DUSAGE_DEPTHSTENCIL) != 0;
  // Tested before the switch, so this pair is turned down for every resource type, even one that
  // would otherwise end in D3DERR_INVALIDCALL.
  if (rt && ds) return D3DERR_NOTAVAILABLE;
  switch (resource_type) {
    case D3DRTYPE_SURFACE:
      if (ds) return listed(t->depth_formats, format) ? D3D_OK : D3DERR_NOTAVAILABLE;
      if (rt) return listed(t->render_target_formats, format) ? D3D_OK : D3DERR_NOTAVAILABLE;
      return listed(t->texture_formats, format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    case D3DRTYPE_CUBETEXTURE:
      // Cube maps need the capability bit first and then obey the same rules as flat textures,
      // hence the fall through.
      if (!(t->caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP)) return D3DERR_NOTAVAILABLE;
      [[fallthrough]];
    case D3DRTYPE_TEXTURE:
      if (ds) return D3DERR_NOTAVAILABLE;  // no depth textures
      if (rt) return listed(t->render_target_formats, format) ? D3D_OK : D3DERR_NOTAVAILABLE;
      return listed(t->texture_formats, format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    case D3DRTYPE_VOLUMETEXTURE:
      // Volumes can be neither render targets nor depth buffers, so only the texture list is left
      // to search.
      if (!(t->caps.TextureCaps & D3DPTEXTURECAPS_VOLUMEMAP) || rt || ds) return D3DERR_NOTAVAILABLE;
      return listed(t->texture_formats, format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    case D3DRTYPE_VERTEXBUFFER:
      // Buffers do not depend on the profile's lists: the format is compared with fixed values.
      return format == D3DFMT_VERTEXDATA ? D3D_OK : D3DERR_NOTAVAILABLE;
    case D3DRTYPE_INDEXBUFFER:
      return format == D3DFMT_INDEX16 || format == D3DFMT_INDEX32 ? D3D_OK : D3DERR_NOTAVAILABLE;
    default:
      return D3DERR_INVALIDCALL;
  }
}

// Tests the format first and the sample count second, so an unlisted format fails even for
// D3DMULTISAMPLE_NONE.
HRESULT Direct3D9::check_multisample(UINT ordinal, D3DDEVTYPE type, D3DFORMAT format,
                                     D3DMULTISAMPLE_TYPE multisample) const {
  if (!adapter(ordinal)) return D3DERR_INVALIDCALL;
  const DeviceTypeProfile* t = device_type(ordinal, type);
  if (!t) return D3DERR_NOTAVAILABLE;
  if (multisample > D3DMULTISAMPLE_16_SAMPLES) return D3DERR_INVALIDCALL;
  // A surface may be multisampled as back buffer, render target or depth buffer, so one of the
  // three lists is enough. A format listed only for textures fails.
  if (!listed(t->back_buffer_formats, format) && !listed(t->render_target_formats, format) &&
      !listed(t->depth_formats, format))
    return D3DERR_NOTAVAILABLE;
  if (multisample == D3DMULTISAMPLE_NONE) return D3D_OK;
  // D3DMULTISAMPLE_NONMASKABLE is not looked up itself: it is available as soon as the profile has
  // at least one sample count, such as the 2 and 4 samples of hal_device.
  if (multisample == D3DMULTISAMPLE_NONMASKABLE) return t->multisample_types.empty() ? D3DERR_NOTAVAILABLE : D3D_OK;
  const auto& types = t->multisample_types;
  return std::find(types.begin(), types.end(), multisample) != types.end() ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D9::CheckDeviceType(UINT ordinal, D3DDEVTYPE type, D3DFORMAT adapter_format,
                                   D3DFORMAT back_buffer_format, BOOL windowed) {
  HRESULT injected;
  // When intercept returns true, the injected result is the answer and the profile is not
  // consulted.
  if (intercept(Method::CheckDeviceType, &injected)) return injected;
  return check_type(ordinal, type, adapter_format, back_buffer_format, windowed);
}

HRESULT Direct3D9::CheckDeviceFormat(UINT ordinal, D3DDEVTYPE type, D3DFORMAT adapter_format, DWORD usage,
                                     D3DRESOURCETYPE resource_type, D3DFORMAT check_format_value) {
  HRESULT injected;
  if (intercept(Method::CheckDeviceFormat, &injected)) return injected;
  return check_format(ordinal, type, adapter_format, usage, resource_type, check_format_value);
}

// The windowed flag is unnamed because the answer does not depend on it.
HRESULT Direct3D9::CheckDeviceMultiSampleType(UINT ordinal, D3DDEVTYPE type, D3DFORMAT surface_format, BOOL,
                                              D3DMULTISAMPLE_TYPE multisample, DWORD* quality_levels) {
  HRESULT injected;
  if (intercept(Method::CheckDeviceMultiSampleType, &injected)) return injected;
  const HRESULT result = check_multisample(ordinal, type, surface_format, multisample);
  // One quality level on success and none on failure; the pointer may be null. An injected result
  // returns earlier and leaves the caller's variable untouched.
  if (quality_levels) *quality_levels = result == D3D_OK ? 1 : 0;
  return result;
}

HRESULT Direct3D9::CheckDepthStencilMatch(UINT ordinal, D3DDEVTYPE type, D3DFORMAT adapter_format,
                                          D3DFORMAT render_target_format, D3DFORMAT depth_stencil_format) {
  HRESULT injected;
  if (intercept(Method::CheckDepthStencilMatch, &injected)) return injected;
  if (!adapter(ordinal)) return D3DERR_INVALIDCALL;
  const DeviceTypeProfile* t = device_type(ordinal, type);
  if (!t) return D3DERR_NOTAVAILABLE;
  if (!is_display_format(ordinal, adapter_format)) return D3DERR_NOTAVAILABLE;
  // Colour and depth formats are looked up separately and not compared with each other. With
  // hal_device's lists, D3DFMT_R5G6B5 therefore matches D3DFMT_D24S8 although their sizes differ.
  const bool colour = listed(t->render_target_formats, render_target_format) ||
                      listed(t->back_buffer_formats, render_target_format);
  return colour && listed(t->depth_formats, depth_stencil_format) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

}  // namespace d3d9
}  // namespace platform
