#pragma once
// Common ground of the Direct3D wrapper: device kinds, the wrapper's logs and the tables over
// D3DFORMAT values.
#include <cstdint>

#include "d3d9/d3d9.h"
#include "q/log.h"

namespace quern::g::d3d {

// Stored as a 32-bit integer; the kind also decides the vertex processing of the device.
enum DeviceKind : int32_t {
  REF = 0,
  HAL_SOFTWARE_VP = 1,
  HAL_MIXED_VP = 2,
  HAL_HARDWARE_VP = 3,
};

// HAL for the three hardware kinds, REF for anything else.
D3DDEVTYPE device_type_of(DeviceKind kind);

// "d3d.log", written by every step of enumeration, mode selection and the device's life.
quern::LogChannel& log_channel();
// Registered for "d3d_texture.log" and "d3d_texture_errs.log"; nothing writes to them.
quern::LogChannel& texture_log_channel();
quern::LogChannel& texture_err_log_channel();

// One line on "d3d.log". A text of 1024 characters or more is logged as "too long message";
// a null format logs an empty line.
void log_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The enumerator's name for the logs ("D3DFMT_R5G6B5"); the decimal value for a format outside
// the table.
const char* format_name(D3DFORMAT format);
// Bytes per pixel (compressed formats count 1); raises quern::Exception for other formats.
int n_bytes(D3DFORMAT format);
// The quern::g::PelFmt code a surface of the format is read and written as; 0 for none.
int pel_fmt_of(D3DFORMAT format);

}  // namespace quern::g::d3d
