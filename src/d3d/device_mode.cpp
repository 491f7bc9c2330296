// Resolving a device request against the adapter records: the first device kind of the adapter
// that meets every part of the request wins.
#include <algorithm>
#include <vector>

#include "q/exception.h"
#include "q/g/d3d/adapter_caps.h"
#include "q/g/d3d/device_mode.h"

namespace quern::g::d3d {
namespace {

const char* const kFunction = "quern::g::d3d::DeviceMode::create";
const char* const kSource = "..\\src\\d3d\\DeviceMode";

// Full-screen back-buffer formats per pixel row, in order of preference.
const std::vector<D3DFORMAT> kPixelRows[] = {
    {D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_R8G8B8, D3DFMT_X8R8G8B8},
    {D3DFMT_X8R8G8B8, D3DFMT_R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5},
    {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5},
    {D3DFMT_X8R8G8B8, D3DFMT_R8G8B8},
};

// Depth-stencil formats per group (1, 2) and row, in order of preference.
const std::vector<D3DFORMAT> kDepthRows[2][6] = {
    {
        {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D32, D3DFMT_D15S1, D3DFMT_D24X4S4, D3DFMT_D24S8},
        {D3DFMT_D15S1, D3DFMT_D24X4S4, D3DFMT_D24S8},
        {D3DFMT_D15S1, D3DFMT_D24S8, D3DFMT_D24X4S4},
        {D3DFMT_D24S8},
        {D3DFMT_D24X4S4, D3DFMT_D24S8},
        {D3DFMT_D15S1, D3DFMT_D24X4S4, D3DFMT_D24S8},
    },
    {
        {D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D16, D3DFMT_D15S1},
        {D3DFMT_D24X4S4, D3DFMT_D24S8, D3DFMT_D15S1},
        {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D15S1},
        {D3DFMT_D24S8},
        {D3DFMT_D24X4S4, D3DFMT_D24S8},
        {D3DFMT_D24X4S4, D3DFMT_D24S8, D3DFMT_D15S1},
    },
};

// A format counts only if the device can use it as a back buffer and the adapter has a display
// mode of that size in it. Passing this also means that find_back_buffer() is not null for the
// format, which try_device_() relies on when it dereferences the result.
bool valid_format(const AdapterCaps& adapter, const DeviceCaps& device, uint32_t width, uint32_t height,
                  D3DFORMAT format) {
  return device.find_back_buffer(format) && adapter.has_mode(width, height, format);
}

// A window takes the desktop's format, so the requested size and pixel row play no part in it; in
// full screen the formats of the row are tried in order.
D3DFORMAT choose_back_buffer(const DeviceModeRequest& r, const AdapterCaps& adapter, const DeviceCaps& device) {
  if (!r.full_screen) {
    log_printf("running in windowed mode...");
    log_printf("checking adapter mode...");
    const D3DDISPLAYMODE& desk = adapter.desktop_mode;
    return valid_format(adapter, device, desk.Width, desk.Height, desk.Format) ? desk.Format : D3DFMT_UNKNOWN;
  }
  log_printf("running in fullscreen mode...");
  log_printf("enumerating pixel formats...");
  // A row outside the table offers no format.
  if (r.pixel_row < 0 || r.pixel_row > 3) return D3DFMT_UNKNOWN;
  // Row 2, for example, offers only the two 16-bit formats: if R5G6B5 has no mode of the requested
  // size, X1R5G5B5 is tried, and after that the device kind fails.
  for (D3DFORMAT f : kPixelRows[r.pixel_row])
    if (valid_format(adapter, device, static_cast<uint32_t>(r.width), static_cast<uint32_t>(r.height), f))
      return f;
  return D3DFMT_UNKNOWN;
}

D3DMULTISAMPLE_TYPE choose_multisample(const DeviceModeRequest& r, const BackBufferCaps& b) {
  log_printf("enumerating multisampling types...");
  // On an empty list max_element() would return the end iterator, which must not be dereferenced.
  if (r.multisampling != 1 || b.multisample_types.empty()) return D3DMULTISAMPLE_NONE;
  // The enum's sample-count values rise with the number of samples, so the largest value means the
  // most samples: from 2, 4 and 8 it picks 8.
  return *std::max_element(b.multisample_types.begin(), b.multisample_types.end());
}

D3DFORMAT choose_depth(const DeviceModeRequest& r, const BackBufferCaps& b) {
  log_printf("enumerating depth buffer formats...");
  // Here D3DFMT_UNKNOWN means that no depth buffer is wanted, whereas from the other returns it
  // means failure. try_device_() tells the two apart by depth_group.
  if (r.depth_group == 0) return D3DFMT_UNKNOWN;
  // Groups and rows outside the table find no format, so the device kind fails.
  if (r.depth_group < 1 || r.depth_group > 2 || r.depth_row < 0 || r.depth_row > 5) return D3DFMT_UNKNOWN;
  // Groups count from 1, hence the - 1. Row 0 of group 1 tries D16 first, while row 0 of group 2
  // starts with D32.
  for (D3DFORMAT f : kDepthRows[r.depth_group - 1][r.depth_row])
    if (std::find(b.depth_formats.begin(), b.depth_formats.end(), f) != b.depth_formats.end()) return f;
  return D3DFMT_UNKNOWN;
}

}  // namespace

// Tests one device kind and writes its choices into this object as it goes, so a refusal can leave
// some fields changed. A later kind that succeeds overwrites them all.
bool DeviceMode::try_device_(const DeviceModeRequest& r, const AdapterCaps& adapter, const DeviceCaps& device) {
  const DeviceKind k = device.kind;
  log_printf("checking device type...");
  // Types 1 to 3 are compared directly with the kind's value and 4 asks for REF; other values
  // accept any kind.
  if (r.device_type >= 1 && r.device_type <= 3 && k != r.device_type) return false;
  if (r.device_type == 4 && k != REF) return false;
  log_printf("device type (%d) valid", static_cast<int>(k));
  window = r.window;

  log_printf("searching for valid adapter pixel format...");
  back_buffer_format = choose_back_buffer(r, adapter, device);
  if (back_buffer_format == D3DFMT_UNKNOWN) return false;
  log_printf("selected pixel format is %s", format_name(back_buffer_format));

  log_printf("searching for valid adapter mode...");
  width = r.width;
  height = r.height;
  // 0 leaves the rate to Direct3D. Under policy 1 in full screen the fastest matching mode wins:
  // 60, 75 and 85 Hz give 85.
  refresh_rate = 0;
  if (r.full_screen && r.refresh_policy == 1) {
    for (const auto& m : adapter.modes)
      if (static_cast<int32_t>(m->width) == width && static_cast<int32_t>(m->height) == height &&
          m->format == back_buffer_format)
        refresh_rate = std::max(refresh_rate, static_cast<int32_t>(m->refresh_rate));
  }
  log_printf("selected adapter mode is %dx%dx%s@%d", width, height, format_name(back_buffer_format), refresh_rate);

  full_screen = r.full_screen;
  back_buffer_count = r.back_buffer_count;
  log_printf("getting capabilities for selected pixel format");
  const BackBufferCaps& b = *device.find_back_buffer(back_buffer_format);

  log_printf("searching for valid multisampling type...");
  multisample_type = choose_multisample(r, b);
  log_printf("selected multisampling type is %d", static_cast<int>(multisample_type));

  log_printf("searching for valid depth buffer format...");
  depth_stencil_format = choose_depth(r, b);
  if (depth_stencil_format == D3DFMT_UNKNOWN && r.depth_group != 0) return false;
  log_printf("selected depth buffer type is %s", format_name(depth_stencil_format));

  lockable = r.lockable;
  return true;
}

// Asks the adapter's device kinds in their stored order and stops at the first that fits. If none
// does, or the adapter has no devices, control reaches the throw_reported() call at the bottom.
void DeviceMode::create(const DeviceModeRequest& r) {
  log_printf("--- begin DeviceMode::create() ---");
  log_printf("askable adapter is %d", static_cast<int>(r.adapter));
  log_printf("searching for ascable adapter...");
  const AdapterCaps* adapter = find_adapter(r.adapter);
  if (!adapter) {
    quern::throw_reported(quern::ThrowSite{kSource, 75, kFunction},
                          quern::Exception("d3d::DeviceMode::create. Invalid adapter number."));
  }
  log_printf("ascable adapter was found");
  log_printf("- searching for best valid device...");
  for (const auto& device : adapter->devices) {
    log_printf("checking next device...");
    if (try_device_(r, *adapter, *device)) {
      device_kind = device->kind;
      // A pure device is a wish, not a condition: without the capability bit the kind is still
      // accepted, with pure_device at 0.
      pure_device = (r.pure_device && (device->caps.DevCaps & D3DDEVCAPS_PUREDEVICE)) ? 1 : 0;
      log_printf("valid device was founded");
      log_printf("--- end DeviceMode::create() ---");
      return;
    }
    log_printf("invalid device. skipping...");
  }
  quern::throw_reported(quern::ThrowSite{kSource, 107, kFunction},
                        quern::Exception("d3d::DeviceMode::create. No one valid Direct3D devices can be found."));
}

}  // namespace quern::g::d3d
