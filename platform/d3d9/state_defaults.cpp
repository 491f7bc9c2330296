/*
 * Answers two questions for each family of Direct3D 9 state: which numbers are valid types, and
 * what value a type starts with. The lists are built on first use and then shared by reference;
 * the render and stage checks search them, while the sampler check compares bounds. The default
 * functions are plain switches that keep no state and do not validate: an unknown type yields 0,
 * just like a type whose default is 0. A caller that must tell the two apart asks the matching
 * check first.
 */
#include "platform/d3d9/state_defaults.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace d3d9 {
namespace {

// State values are DWORDs, so a float state travels as its bit pattern: 1.0f becomes 0x3F800000,
// not 1. Copying the bytes avoids the undefined behaviour of reading a float through a DWORD
// pointer.
DWORD float_bits(float f) {
  DWORD d;
  std::memcpy(&d, &f, sizeof d);
  return d;
}

}  // namespace

const std::vector<D3DRENDERSTATETYPE>& render_state_list() {
  static const std::vector<D3DRENDERSTATETYPE> list = [] {
    std::vector<D3DRENDERSTATETYPE> v;
    // Inclusive first and last numbers. The gaps are not states, so 10 to 13 are left out. The
    // ranges must stay ascending and disjoint, because is_render_state runs a binary search over
    // the result.
    const int ranges[][2] = {{7, 9},     {14, 16},   {19, 20},   {22, 29},   {34, 38},   {48, 48},
                             {52, 60},   {128, 137}, {139, 143}, {145, 148}, {151, 152}, {154, 163},
                             {165, 168}, {170, 176}, {178, 195}, {198, 209}};
    for (const auto& r : ranges)
      for (int s = r[0]; s <= r[1]; ++s) v.push_back(static_cast<D3DRENDERSTATETYPE>(s));
    return v;
  }();
  return list;
}

const std::vector<D3DTEXTURESTAGESTATETYPE>& stage_state_list() {
  static const std::vector<D3DTEXTURESTAGESTATETYPE> list = {
      D3DTSS_COLOROP,       D3DTSS_COLORARG1,     D3DTSS_COLORARG2,     D3DTSS_ALPHAOP,
      D3DTSS_ALPHAARG1,     D3DTSS_ALPHAARG2,     D3DTSS_BUMPENVMAT00,  D3DTSS_BUMPENVMAT01,
      D3DTSS_BUMPENVMAT10,  D3DTSS_BUMPENVMAT11,  D3DTSS_TEXCOORDINDEX, D3DTSS_BUMPENVLSCALE,
      D3DTSS_BUMPENVLOFFSET, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTSS_COLORARG0, D3DTSS_ALPHAARG0,
      D3DTSS_RESULTARG,     D3DTSS_CONSTANT};
  return list;
}

const std::vector<D3DSAMPLERSTATETYPE>& sampler_state_list() {
  static const std::vector<D3DSAMPLERSTATETYPE> list = [] {
    std::vector<D3DSAMPLERSTATETYPE> v;
    for (int s = D3DSAMP_ADDRESSU; s <= D3DSAMP_DMAPOFFSET; ++s) v.push_back(static_cast<D3DSAMPLERSTATETYPE>(s));
    return v;
  }();
  return list;
}

bool is_render_state(DWORD state) {
  const auto& list = render_state_list();
  return std::binary_search(list.begin(), list.end(), static_cast<D3DRENDERSTATETYPE>(state));
}

// Bounds alone would not do, since the numbers have gaps, for instance between TEXCOORDINDEX (11)
// and BUMPENVLSCALE (22). The search is linear, so the list need not be sorted.
bool is_stage_state(DWORD type) {
  const auto& list = stage_state_list();
  return std::find(list.begin(), list.end(), static_cast<D3DTEXTURESTAGESTATETYPE>(type)) != list.end();
}

// Sampler types run unbroken from 1 to 13, so two comparisons are enough: 0 and 14 are refused.
bool is_sampler_state(DWORD type) { return type >= D3DSAMP_ADDRESSU && type <= D3DSAMP_DMAPOFFSET; }

DWORD default_render_state(D3DRENDERSTATETYPE state, bool depth_buffer) {
  switch (state) {
    case D3DRS_ZENABLE: return depth_buffer ? D3DZB_TRUE : D3DZB_FALSE;
    case D3DRS_FILLMODE: return D3DFILL_SOLID;
    case D3DRS_SHADEMODE: return D3DSHADE_GOURAUD;
    case D3DRS_ZWRITEENABLE: return TRUE;
    case D3DRS_LASTPIXEL: return TRUE;
    case D3DRS_SRCBLEND: return D3DBLEND_ONE;
    case D3DRS_DESTBLEND: return D3DBLEND_ZERO;
    case D3DRS_CULLMODE: return D3DCULL_CCW;
    case D3DRS_ZFUNC: return D3DCMP_LESSEQUAL;
    case D3DRS_ALPHAFUNC: return D3DCMP_ALWAYS;
    case D3DRS_FOGEND: return float_bits(1.0f);
    case D3DRS_FOGDENSITY: return float_bits(1.0f);
    case D3DRS_STENCILFAIL: case D3DRS_STENCILZFAIL: case D3DRS_STENCILPASS:
    case D3DRS_CCW_STENCILFAIL: case D3DRS_CCW_STENCILZFAIL: case D3DRS_CCW_STENCILPASS:
      return D3DSTENCILOP_KEEP;
    case D3DRS_STENCILFUNC: case D3DRS_CCW_STENCILFUNC: return D3DCMP_ALWAYS;
    case D3DRS_STENCILMASK: case D3DRS_STENCILWRITEMASK: return 0xFFFFFFFFu;
    case D3DRS_TEXTUREFACTOR: return 0xFFFFFFFFu;
    case D3DRS_CLIPPING: return TRUE;
    case D3DRS_LIGHTING: return TRUE;
    case D3DRS_COLORVERTEX: return TRUE;
    case D3DRS_LOCALVIEWER: return TRUE;
    case D3DRS_DIFFUSEMATERIALSOURCE: return D3DMCS_COLOR1;
    case D3DRS_SPECULARMATERIALSOURCE: return D3DMCS_COLOR2;
    case D3DRS_POINTSIZE: return float_bits(1.0f);
    case D3DRS_POINTSIZE_MIN: return float_bits(1.0f);
    case D3DRS_POINTSCALE_A: return float_bits(1.0f);
    case D3DRS_MULTISAMPLEANTIALIAS: return TRUE;
    case D3DRS_MULTISAMPLEMASK: return 0xFFFFFFFFu;
    case D3DRS_POINTSIZE_MAX: return float_bits(64.0f);
    case D3DRS_COLORWRITEENABLE: case D3DRS_COLORWRITEENABLE1: case D3DRS_COLORWRITEENABLE2:
    case D3DRS_COLORWRITEENABLE3:
      // The low four bits enable writes to red, green, blue and alpha.
      return 0x0000000Fu;
    case D3DRS_BLENDOP: return D3DBLENDOP_ADD;
    case D3DRS_POSITIONDEGREE: return 3;  // cubic
    case D3DRS_NORMALDEGREE: return 1;  // linear
    case D3DRS_MINTESSELLATIONLEVEL: return float_bits(1.0f);
    case D3DRS_MAXTESSELLATIONLEVEL: return float_bits(1.0f);
    case D3DRS_ADAPTIVETESS_Z: return float_bits(1.0f);
    case D3DRS_BLENDFACTOR: return 0xFFFFFFFFu;
    case D3DRS_SRCBLENDALPHA: return D3DBLEND_ONE;
    case D3DRS_DESTBLENDALPHA: return D3DBLEND_ZERO;
    case D3DRS_BLENDOPALPHA: return D3DBLENDOP_ADD;
    // This also serves float states that start at 0.0f, such as FOGSTART, because the bits of 0.0f
    // are all zero.
    default: return 0;
  }
}

DWORD default_stage_state(DWORD stage, D3DTEXTURESTAGESTATETYPE type) {
  switch (type) {
    // Stage 0 multiplies its two arguments and DISABLE at stage 1 ends the chain, so one texture
    // stage works at the start.
    case D3DTSS_COLOROP: return stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    case D3DTSS_ALPHAOP: return stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    case D3DTSS_COLORARG1: case D3DTSS_ALPHAARG1: return D3DTA_TEXTURE;
    case D3DTSS_COLORARG2: case D3DTSS_ALPHAARG2: case D3DTSS_COLORARG0: case D3DTSS_ALPHAARG0:
    case D3DTSS_RESULTARG:
      return D3DTA_CURRENT;
    // A stage starts with the coordinate set of its own number: stage 3 reads set 3.
    case D3DTSS_TEXCOORDINDEX: return stage;
    default: return 0;
  }
}

DWORD default_sampler_state(D3DSAMPLERSTATETYPE type) {
  switch (type) {
    case D3DSAMP_ADDRESSU: case D3DSAMP_ADDRESSV: case D3DSAMP_ADDRESSW: return D3DTADDRESS_WRAP;
    case D3DSAMP_MAGFILTER: case D3DSAMP_MINFILTER: return D3DTEXF_POINT;
    // Mipmapping is off until a filter is set.
    case D3DSAMP_MIPFILTER: return D3DTEXF_NONE;
    case D3DSAMP_MAXANISOTROPY: return 1;
    default: return 0;
  }
}

}  // namespace d3d9
}  // namespace platform
