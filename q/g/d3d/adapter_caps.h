#pragma once
// What every display adapter can do, recorded once by init() before any device exists. Mode
// selection chooses only from these records, and a device keeps pointers into them.
#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "q/g/d3d/d3d.h"

namespace quern::g::d3d {

struct AdapterMode {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t refresh_rate = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
};

// Requested format to the format used in its place (D3DFMT_UNKNOWN: none).
using PelEquMap = std::map<D3DFORMAT, D3DFORMAT>;

struct BackBufferCaps {
  D3DFORMAT format = D3DFMT_UNKNOWN;  // also the adapter format of every check
  std::vector<D3DMULTISAMPLE_TYPE> multisample_types;
  std::vector<D3DFORMAT> depth_formats;
  PelEquMap texture_equ;
  PelEquMap rt_texture_equ;
  PelEquMap ds_texture_equ;
  PelEquMap cube_texture_equ;
  PelEquMap rt_cube_texture_equ;
  PelEquMap ds_cube_texture_equ;
  PelEquMap volume_texture_equ;
  uint32_t adapter = 0;
  DeviceKind kind = REF;

  // Fills the seven maps from the runtime's format checks; a device created on this record
  // runs it.
  void update_pel_equs();
  // The format of a 2D texture to use for `format` with `usage`; 0 for dynamic textures and
  // for formats without a supported stand-in.
  D3DFORMAT pel_equ(D3DFORMAT format, DWORD usage);
};

struct DeviceCaps {
  DeviceKind kind = REF;
  D3DCAPS9 caps = {};
  std::vector<boost::shared_ptr<BackBufferCaps>> back_buffers;  // in the order of the back-buffer table

  BackBufferCaps* find_back_buffer(D3DFORMAT format) const;
};

struct AdapterCaps {
  uint32_t ordinal = 0;
  D3DADAPTER_IDENTIFIER9 identifier = {};
  std::vector<boost::shared_ptr<AdapterMode>> modes;
  std::vector<boost::shared_ptr<DeviceCaps>> devices;  // REF, then the HAL kinds the adapter has
  D3DDISPLAYMODE desktop_mode = {};

  bool has_mode(uint32_t width, uint32_t height, D3DFORMAT format) const;
};

// The one Direct3D object of the process; null before init() and after exit().
extern IDirect3D9* d3d_p;

// Creates the Direct3D object and records every adapter (running exit() first when needed).
// Raises quern::Exception when the machine has no adapter.
void init();
// Deletes the records and releases the Direct3D object.
void exit();

// The records, highest ordinal first.
const std::vector<std::unique_ptr<AdapterCaps>>& adapters();
AdapterCaps* find_adapter(uint32_t ordinal);

}  // namespace quern::g::d3d
