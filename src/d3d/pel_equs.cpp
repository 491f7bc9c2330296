// Which texture format stands in for a requested one on a device's back-buffer record.
#include <initializer_list>

#include "q/g/d3d/adapter_caps.h"

namespace quern::g::d3d {
namespace {

using Candidates = std::map<D3DFORMAT, std::vector<D3DFORMAT>>;

// Each list begins with the requested format itself.
const Candidates& colour_candidates() {
  // Built once, on the first call. The order within a list is the order of preference, since
  // fill_map stops at the first format the device accepts. The lists for A8R8G8B8, A1R5G5B5 and
  // A4R4G4B4 hold only formats with alpha, so a substitute never drops the channel altogether.
  static const Candidates c = [] {
    Candidates m = {
        {D3DFMT_R8G8B8, {D3DFMT_R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5}},
        {D3DFMT_A8R8G8B8, {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A8R3G3B2, D3DFMT_A2B10G10R10, D3DFMT_A1R5G5B5}},
        {D3DFMT_X8R8G8B8, {D3DFMT_X8R8G8B8, D3DFMT_R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5}},
        {D3DFMT_R5G6B5, {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_R8G8B8, D3DFMT_X8R8G8B8}},
        {D3DFMT_X1R5G5B5, {D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_X4R4G4B4, D3DFMT_R8G8B8, D3DFMT_X8R8G8B8}},
        {D3DFMT_A1R5G5B5, {D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8, D3DFMT_A8R3G3B2, D3DFMT_A2B10G10R10}},
        {D3DFMT_A4R4G4B4, {D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8, D3DFMT_A8R3G3B2, D3DFMT_A2B10G10R10, D3DFMT_A1R5G5B5}},
        {D3DFMT_R3G3B2,
         {D3DFMT_R3G3B2, D3DFMT_X4R4G4B4, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_R8G8B8, D3DFMT_X8R8G8B8}},
        {D3DFMT_A8, {D3DFMT_A8}},
        {D3DFMT_A8R3G3B2, {D3DFMT_A8R3G3B2, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A2B10G10R10, D3DFMT_A1R5G5B5}},
        {D3DFMT_X4R4G4B4,
         {D3DFMT_X4R4G4B4, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R3G3B2}},
        {D3DFMT_A2B10G10R10, {D3DFMT_A2B10G10R10, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5}},
        {D3DFMT_G16R16, {D3DFMT_G16R16, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8}},
        {D3DFMT_A8P8, {D3DFMT_A8P8, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5}},
        {D3DFMT_P8, {D3DFMT_P8, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5}},
        {D3DFMT_L8, {D3DFMT_L8}},
        {D3DFMT_A8L8, {D3DFMT_A8L8, D3DFMT_A4L4}},
        {D3DFMT_A4L4, {D3DFMT_A4L4, D3DFMT_A8L8}},
        {D3DFMT_V8U8, {D3DFMT_V8U8, D3DFMT_V16U16, D3DFMT_Q8W8V8U8}},
        {D3DFMT_Q8W8V8U8, {D3DFMT_Q8W8V8U8}},
        {D3DFMT_V16U16, {D3DFMT_V16U16, D3DFMT_V8U8, D3DFMT_Q8W8V8U8}},
        {D3DFMT_L6V5U5, {D3DFMT_L6V5U5, D3DFMT_X8L8V8U8}},
        {D3DFMT_X8L8V8U8, {D3DFMT_X8L8V8U8, D3DFMT_L6V5U5}},
        {D3DFMT_A2W10V10U10, {D3DFMT_A2W10V10U10}},
        {D3DFMT_UYVY, {D3DFMT_UYVY}},
        {D3DFMT_YUY2, {D3DFMT_YUY2}},
        {D3DFMT_DXT1,
         {D3DFMT_DXT1, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_X8R8G8B8}},
    };
    // These four share one fallback order and differ only in their first entry, the format itself.
    for (D3DFORMAT dxt : {D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5})
      m[dxt] = {dxt, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_X1R5G5B5, D3DFMT_X8R8G8B8};
    return m;
  }();
  return c;
}

// Vertex and index data have no substitutes: the device takes the format itself or the answer is
// D3DFMT_UNKNOWN.
const Candidates& data_candidates() {
  static const Candidates c = {
      {D3DFMT_VERTEXDATA, {D3DFMT_VERTEXDATA}},
      {D3DFMT_INDEX16, {D3DFMT_INDEX16}},
      {D3DFMT_INDEX32, {D3DFMT_INDEX32}},
  };
  return c;
}

// A request with stencil bits (D15S1, D24S8, D24X4S4) is only ever replaced by another format with
// stencil. D32, D16 and D24X8 may end as any of the rest but D16_LOCKABLE, which in turn accepts
// nothing but itself.
const Candidates& depth_candidates() {
  static const Candidates c = {
      {D3DFMT_D16_LOCKABLE, {D3DFMT_D16_LOCKABLE}},
      {D3DFMT_D32, {D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D16, D3DFMT_D15S1}},
      {D3DFMT_D15S1, {D3DFMT_D15S1, D3DFMT_D24X4S4, D3DFMT_D24S8}},
      {D3DFMT_D24S8, {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D15S1}},
      {D3DFMT_D16, {D3DFMT_D16, D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D15S1}},
      {D3DFMT_D24X8, {D3DFMT_D24X8, D3DFMT_D32, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D16, D3DFMT_D15S1}},
      {D3DFMT_D24X4S4, {D3DFMT_D24X4S4, D3DFMT_D24S8, D3DFMT_D15S1}},
  };
  return c;
}

// Asks Direct3D about each candidate in turn and records the first accepted one for every
// requested format. If a device refuses DXT1 as a texture but takes A1R5G5B5, map[D3DFMT_DXT1]
// becomes D3DFMT_A1R5G5B5. d3d_p must already point to a live Direct3D object.
void fill_map(const BackBufferCaps& b, PelEquMap& map, D3DRESOURCETYPE type, DWORD usage) {
  // A copy, because the lists chosen by usage are merged into it and the shared static table must
  // stay as it is.
  Candidates lists = data_candidates();
  const Candidates& others = (usage & D3DUSAGE_DEPTHSTENCIL) ? depth_candidates() : colour_candidates();
  // insert keeps an entry whose key is already there. The data formats appear in neither of the
  // other tables, so nothing is lost.
  lists.insert(others.begin(), others.end());
  const D3DDEVTYPE device_type = device_type_of(b.kind);
  for (const auto& [requested, candidates] : lists) {
    D3DFORMAT& chosen = map[requested];
    // Reset first, so a repeated update leaves no earlier choice behind when every candidate is
    // now refused.
    chosen = D3DFMT_UNKNOWN;
    for (D3DFORMAT candidate : candidates) {
      // b.format is the display format the question is asked against, so the answers hold for this
      // back-buffer record only. Any result other than D3D_OK counts as a refusal.
      if (d3d_p->CheckDeviceFormat(b.adapter, device_type, b.format, usage, type, candidate) == D3D_OK) {
        chosen = candidate;
        break;
      }
    }
  }
}

}  // namespace

// Fills one map for each pairing of resource type and usage. Volume textures are asked about
// without a usage only. Run this before pel_equ, which reads the stored answers and does not ask
// the device.
void BackBufferCaps::update_pel_equs() {
  fill_map(*this, texture_equ, D3DRTYPE_TEXTURE, 0);
  fill_map(*this, rt_texture_equ, D3DRTYPE_TEXTURE, D3DUSAGE_RENDERTARGET);
  fill_map(*this, ds_texture_equ, D3DRTYPE_TEXTURE, D3DUSAGE_DEPTHSTENCIL);
  fill_map(*this, cube_texture_equ, D3DRTYPE_CUBETEXTURE, 0);
  fill_map(*this, rt_cube_texture_equ, D3DRTYPE_CUBETEXTURE, D3DUSAGE_RENDERTARGET);
  fill_map(*this, ds_cube_texture_equ, D3DRTYPE_CUBETEXTURE, D3DUSAGE_DEPTHSTENCIL);
  fill_map(*this, volume_texture_equ, D3DRTYPE_VOLUMETEXTURE, 0);
}

// Consults the maps for plain two-dimensional textures only, not those for cube or volume
// textures. The order of the tests matters: a dynamic request gets D3DFMT_UNKNOWN whatever other
// flags it has, and render target wins over depth-stencil.
D3DFORMAT BackBufferCaps::pel_equ(D3DFORMAT format, DWORD usage) {
  if (usage & D3DUSAGE_DYNAMIC) return D3DFMT_UNKNOWN;
  if (usage & D3DUSAGE_RENDERTARGET) return rt_texture_equ[format];
  if (usage & D3DUSAGE_DEPTHSTENCIL) return ds_texture_equ[format];
  return texture_equ[format];
}

}  // namespace quern::g::d3d
