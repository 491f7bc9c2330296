#pragma once
// Adapter profiles: what the simulated Direct3D reports about the machine's display adapters.
// The runtime answers every query, caps and Check* call from the profile in force when
// Direct3DCreate9 ran. PLATFORM_D3D_PROFILE names a built-in profile; tests pick one by name or
// build their own.
#include <cstdint>
#include <string>
#include <vector>

#include "d3d9/d3d9.h"

namespace platform {
namespace testing {
namespace d3d {

// One device type (HAL or REF) of an adapter.
struct DeviceTypeProfile {
  bool available = false;  // an unavailable type answers D3DERR_NOTAVAILABLE
  D3DCAPS9 caps = {};  // DeviceType and AdapterOrdinal are filled in by the runtime
  // Back-buffer formats; a full-screen back buffer must also match a display format with modes.
  std::vector<D3DFORMAT> back_buffer_formats;
  std::vector<D3DFORMAT> texture_formats;  // also offscreen surfaces and dynamic textures
  std::vector<D3DFORMAT> render_target_formats;
  std::vector<D3DFORMAT> depth_formats;
  std::vector<D3DMULTISAMPLE_TYPE> multisample_types;  // beyond D3DMULTISAMPLE_NONE
};

struct AdapterProfile {
  std::string description;
  std::string driver;
  std::string device_name;
  DWORD vendor_id = 0;
  DWORD device_id = 0;
  uint64_t driver_version = 0;
  // A width or height of 0 stands for the window back-end's display size, here and in modes.
  D3DDISPLAYMODE desktop = {0, 0, 60, D3DFMT_X8R8G8B8};
  std::vector<D3DDISPLAYMODE> modes;  // the adapter modes of every format, in enumeration order
  DeviceTypeProfile hal;
  DeviceTypeProfile ref;
};

struct Profile {
  std::string name;
  std::vector<AdapterProfile> adapters;
};

// "default": one adapter, HAL with hardware T&L and no REF, desktop mode of the display,
// 640x480, 800x600, 1024x768 and the desktop size in X8R8G8B8 and R5G6B5, textures up to 4096
// (POW2 | NONPOW2CONDITIONAL), 16 streams, 8 stages.
// Variants of it: "pow2-2048-aspect8", "16bit-desktop", "no-tnl", "ref-only", "perfhud" (a second
// adapter whose description holds "PerfHUD"; REF on both), "max-texture-0", "two-adapters",
// "no-adapter". Unknown names throw std::invalid_argument.
Profile builtin_profile(const std::string& name);
std::vector<std::string> builtin_profile_names();

// The profile the next Direct3DCreate9 takes. Without a choice: PLATFORM_D3D_PROFILE, else
// "default".
void use_profile(const std::string& name);
void use_profile(const Profile& profile);
void use_default_profile();
Profile current_profile();

}  // namespace d3d
}  // namespace testing
}  // namespace platform
