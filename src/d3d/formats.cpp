// The tables over D3DFORMAT values and device kinds.
#include <cstdio>

#include "q/exception.h"
#include "q/g/d3d/d3d.h"
#include "q/g/pixel_format.h"

namespace quern::g::d3d {
namespace {

// The member must be called format, since find_row compares that name in whatever row type it is
// given.
struct FormatName {
  D3DFORMAT format;
  const char* name;
};

// The enumerators' own spellings; three carry a trailing blank in the logs.
const FormatName kFormatNames[] = {
    {D3DFMT_UNKNOWN, "D3DFMT_UNKNOWN"},
    {D3DFMT_R8G8B8, "D3DFMT_R8G8B8"},
    {D3DFMT_A8R8G8B8, "D3DFMT_A8R8G8B8"},
    {D3DFMT_X8R8G8B8, "D3DFMT_X8R8G8B8"},
    {D3DFMT_R5G6B5, "D3DFMT_R5G6B5"},
    {D3DFMT_X1R5G5B5, "D3DFMT_X1R5G5B5"},
    {D3DFMT_A1R5G5B5, "D3DFMT_A1R5G5B5"},
    {D3DFMT_A4R4G4B4, "D3DFMT_A4R4G4B4"},
    {D3DFMT_R3G3B2, "D3DFMT_R3G3B2"},
    {D3DFMT_A8, "D3DFMT_A8 "},
    {D3DFMT_A8R3G3B2, "D3DFMT_A8R3G3B2"},
    {D3DFMT_X4R4G4B4, "D3DFMT_X4R4G4B4"},
    {D3DFMT_A2B10G10R10, "D3DFMT_A2B10G10R10"},
    {D3DFMT_A8B8G8R8, "D3DFMT_A8B8G8R8"},
    {D3DFMT_X8B8G8R8, "D3DFMT_X8B8G8R8"},
    {D3DFMT_G16R16, "D3DFMT_G16R16"},
    {D3DFMT_A2R10G10B10, "D3DFMT_A2R10G10B10"},
    {D3DFMT_A16B16G16R16, "D3DFMT_A16B16G16R16"},
    {D3DFMT_A8P8, "D3DFMT_A8P8"},
    {D3DFMT_P8, "D3DFMT_P8 "},
    {D3DFMT_L8, "D3DFMT_L8 "},
    {D3DFMT_A8L8, "D3DFMT_A8L8"},
    {D3DFMT_A4L4, "D3DFMT_A4L4"},
    {D3DFMT_V8U8, "D3DFMT_V8U8"},
    {D3DFMT_L6V5U5, "D3DFMT_L6V5U5"},
    {D3DFMT_X8L8V8U8, "D3DFMT_X8L8V8U8"},
    {D3DFMT_Q8W8V8U8, "D3DFMT_Q8W8V8U8"},
    {D3DFMT_V16U16, "D3DFMT_V16U16"},
    {D3DFMT_A2W10V10U10, "D3DFMT_A2W10V10U10"},
    {D3DFMT_D16_LOCKABLE, "D3DFMT_D16_LOCKABLE"},
    {D3DFMT_D32, "D3DFMT_D32"},
    {D3DFMT_D15S1, "D3DFMT_D15S1"},
    {D3DFMT_D24S8, "D3DFMT_D24S8"},
    {D3DFMT_D24X8, "D3DFMT_D24X8"},
    {D3DFMT_D24X4S4, "D3DFMT_D24X4S4"},
    {D3DFMT_D16, "D3DFMT_D16"},
    {D3DFMT_L16, "D3DFMT_L16"},
    {D3DFMT_D32F_LOCKABLE, "D3DFMT_D32F_LOCKABLE"},
    {D3DFMT_D24FS8, "D3DFMT_D24FS8"},
    {D3DFMT_VERTEXDATA, "D3DFMT_VERTEXDATA"},
    {D3DFMT_INDEX16, "D3DFMT_INDEX16"},
    {D3DFMT_INDEX32, "D3DFMT_INDEX32"},
    {D3DFMT_Q16W16V16U16, "D3DFMT_Q16W16V16U16"},
    {D3DFMT_R16F, "D3DFMT_R16F"},
    {D3DFMT_G16R16F, "D3DFMT_G16R16F"},
    {D3DFMT_A16B16G16R16F, "D3DFMT_A16B16G16R16F"},
    {D3DFMT_R32F, "D3DFMT_R32F"},
    {D3DFMT_G32R32F, "D3DFMT_G32R32F"},
    {D3DFMT_A32B32G32R32F, "D3DFMT_A32B32G32R32F"},
    {D3DFMT_CxV8U8, "D3DFMT_CxV8U8"},
    {D3DFMT_MULTI2_ARGB8, "D3DFMT_MULTI2_ARGB8"},
    {D3DFMT_DXT1, "D3DFMT_DXT1"},
    {D3DFMT_DXT2, "D3DFMT_DXT2"},
    {D3DFMT_DXT3, "D3DFMT_DXT3"},
    {D3DFMT_DXT4, "D3DFMT_DXT4"},
    {D3DFMT_DXT5, "D3DFMT_DXT5"},
    {D3DFMT_YUY2, "D3DFMT_YUY2"},
    {D3DFMT_UYVY, "D3DFMT_UYVY"},
    {D3DFMT_G8R8_G8B8, "D3DFMT_G8R8_G8B8"},
    {D3DFMT_R8G8_B8G8, "D3DFMT_R8G8_B8G8"},
};

// One row shape serves two tables: value is a byte count in kBytes and a format_ code in kPelFmts.
struct FormatValue {
  D3DFORMAT format;
  int value;
};

// Bytes per pixel, looked up by n_bytes. A format missing here, such as D3DFMT_A8B8G8R8 or
// D3DFMT_R32F, makes n_bytes throw even though format_name knows it. For DXT2 to DXT5 the 1 is an
// average and not a stride: a 4 by 4 block of 16 pixels takes 16 bytes.
const FormatValue kBytes[] = {
    {D3DFMT_A8R8G8B8, 4}, {D3DFMT_X8R8G8B8, 4}, {D3DFMT_A2B10G10R10, 4}, {D3DFMT_G16R16, 4},
    {D3DFMT_X8L8V8U8, 4}, {D3DFMT_Q8W8V8U8, 4}, {D3DFMT_V16U16, 4},      {D3DFMT_A2W10V10U10, 4},
    {D3DFMT_D32, 4},      {D3DFMT_D24S8, 4},    {D3DFMT_D24X8, 4},       {D3DFMT_D24X4S4, 4},
    {D3DFMT_INDEX32, 4},  {D3DFMT_R8G8B8, 3},   {D3DFMT_R5G6B5, 2},      {D3DFMT_X1R5G5B5, 2},
    {D3DFMT_A1R5G5B5, 2}, {D3DFMT_A4R4G4B4, 2}, {D3DFMT_A8R3G3B2, 2},    {D3DFMT_X4R4G4B4, 2},
    {D3DFMT_A8P8, 2},     {D3DFMT_A8L8, 2},     {D3DFMT_V8U8, 2},        {D3DFMT_L6V5U5, 2},
    {D3DFMT_D16_LOCKABLE, 2}, {D3DFMT_D15S1, 2}, {D3DFMT_D16, 2},        {D3DFMT_INDEX16, 2},
    {D3DFMT_R3G3B2, 1},   {D3DFMT_A8, 1},       {D3DFMT_P8, 1},          {D3DFMT_L8, 1},
    {D3DFMT_A4L4, 1},     {D3DFMT_DXT1, 1},     {D3DFMT_DXT2, 1},        {D3DFMT_DXT3, 1},
    {D3DFMT_DXT4, 1},     {D3DFMT_DXT5, 1},
};

// The DXT formats have no code of their own here and map to a plain format with enough alpha:
// DXT1, with at most one bit of it, to format_rgba5551, the others to format_rgba8888. Formats
// left out, D3DFMT_A8 and D3DFMT_L8 among them, come back from pel_fmt_of as format_none.
const FormatValue kPelFmts[] = {
    {D3DFMT_R8G8B8, format_rgb888},     {D3DFMT_X8R8G8B8, format_rgbx8888}, {D3DFMT_A8R8G8B8, format_rgba8888},
    {D3DFMT_R5G6B5, format_rgb565},     {D3DFMT_X1R5G5B5, format_rgbx5551}, {D3DFMT_A1R5G5B5, format_rgba5551},
    {D3DFMT_X4R4G4B4, format_rgbx4444}, {D3DFMT_A4R4G4B4, format_rgba4444}, {D3DFMT_P8, format_8bit},
    {D3DFMT_DXT1, format_rgba5551},     {D3DFMT_DXT2, format_rgba8888},     {D3DFMT_DXT3, format_rgba8888},
    {D3DFMT_DXT4, format_rgba8888},     {D3DFMT_DXT5, format_rgba8888},
};

// Row and N are deduced from the array, so one search covers both row types and a table can grow
// without a separate count to update.
template <class Row, size_t N>
const Row* find_row(const Row (&table)[N], D3DFORMAT format) {
  // The first match wins, so a second row for the same format would be ignored.
  for (const Row& row : table)
    if (row.format == format) return &row;
  // Null means the format is not listed, and each caller has its own answer to that: format_name
  // prints the number, n_bytes throws, pel_fmt_of gives format_none.
  return nullptr;
}

}  // namespace

// The three HAL kinds differ in where vertices are processed, which Direct3D takes as a creation
// flag and not as a device type. Every other value, even one outside the enumeration, ends as the
// reference device.
D3DDEVTYPE device_type_of(DeviceKind kind) {
  switch (kind) {
    case HAL_SOFTWARE_VP:
    case HAL_MIXED_VP:
    case HAL_HARDWARE_VP:
      return D3DDEVTYPE_HAL;
    default:
      return D3DDEVTYPE_REF;
  }
}

// The result is either a string literal or the thread's own buffer. The next unlisted format named
// on the same thread overwrites that buffer, so copy the text before naming another one.
const char* format_name(D3DFORMAT format) {
  if (const FormatName* row = find_row(kFormatNames, format)) return row->name;
  // One buffer per thread: two threads naming unknown formats at once keep their own texts.
  thread_local char text[16];
  // The longest 32-bit text, "-2147483648", needs 11 characters and the terminator, so 16 bytes
  // hold any value.
  std::snprintf(text, sizeof text, "%d", static_cast<int>(format));
  return text;
}

int n_bytes(D3DFORMAT format) {
  if (const FormatValue* row = find_row(kBytes, format)) return row->value;
  // No return follows, so this call must not come back.
  quern::throw_reported(quern::ThrowSite{"..\\src\\d3d\\d3d", 209, "quern::g::d3d::n_bytes"},
                        quern::Exception("d3d::n_bytes(unknown format)"));
}

// Unlike n_bytes, an unlisted format is an ordinary answer here and raises nothing.
int pel_fmt_of(D3DFORMAT format) {
  const FormatValue* row = find_row(kPelFmts, format);
  return row ? row->value : format_none;
}

}  // namespace quern::g::d3d
