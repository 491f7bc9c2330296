#pragma once
// The device to create, resolved from what the caller asks for against the adapter records.
#include <cstdint>

#include "q/g/d3d/d3d.h"

namespace quern::g::d3d {

struct AdapterCaps;
struct DeviceCaps;

struct DeviceModeRequest {
  HWND window = nullptr;
  uint32_t adapter = 0;
  int32_t width = 640;
  int32_t height = 480;
  int32_t pixel_row = 2;         // row of the full-screen back-buffer table, 0 to 3
  int32_t refresh_policy = 0;    // 0: default rate; 1: the highest rate of the chosen mode
  int32_t full_screen = 1;
  int32_t device_type = 0;       // 0 any; 1, 2, 3 only that DeviceKind; 4 only REF
  int32_t back_buffer_count = 2;
  int32_t lockable = 0;
  int32_t multisampling = 0;     // 1: the highest supported type; else none
  int32_t depth_group = 2;       // 0: no depth buffer; 1 or 2: preference group
  int32_t depth_row = 0;         // row within the group, 0 to 5
  uint8_t pure_device = 0;
};

class DeviceMode {
 public:
  // Fills every field but the adapter and the multithreaded flag, which the caller sets;
  // raises quern::Exception when the adapter is unknown or no device kind can serve.
  void create(const DeviceModeRequest& request);

  HWND window = nullptr;
  uint32_t adapter = 0;
  int32_t width = 640;
  int32_t height = 480;
  int32_t refresh_rate = 0;
  D3DFORMAT back_buffer_format = D3DFMT_R5G6B5;
  int32_t full_screen = 1;
  DeviceKind device_kind = HAL_SOFTWARE_VP;
  int32_t back_buffer_count = 2;
  int32_t lockable = 0;
  D3DMULTISAMPLE_TYPE multisample_type = D3DMULTISAMPLE_NONE;
  D3DFORMAT depth_stencil_format = D3DFMT_UNKNOWN;
  int32_t multithreaded = 0;
  uint8_t pure_device = 0;

 private:
  bool try_device_(const DeviceModeRequest& request, const AdapterCaps& adapter, const DeviceCaps& device);
};

}  // namespace quern::g::d3d
