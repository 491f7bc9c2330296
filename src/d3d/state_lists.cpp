/*
 * Supplies the numbers of the Direct3D 9 render, texture stage and sampler states, and the values
 * that a cache of them starts from. Each list function builds its vector on the first call and
 * returns a reference to that same vector afterwards, so callers may keep the reference. The
 * starting value functions hold no state of their own: render states are looked up in a table, the
 * other two kinds in a switch, and a state not named there gives 0. Walking a list and asking for
 * the starting value of each entry fills a complete cache.
 */
#include "src/d3d/state_lists.h"

#include <cstring>

namespace quern::g::d3d {
namespace {

// Render states travel as DWORDs even when they hold a float, so the bit pattern is needed and not
// the converted number: 1.0f gives 0x3F800000, where a cast would give 1. Copying the bytes avoids
// the aliasing rules that a pointer cast would break.
DWORD bits_of(float f) {
  DWORD d;
  std::memcpy(&d, &f, sizeof d);
  return d;
}

// One row of the table below. The search stops at the first match, so a second row for the same
// state would have no effect.
struct StateValue {
  D3DRENDERSTATETYPE state;
  DWORD value;
};

// Every render state not listed starts at 0.
const StateValue kRenderStarts[] = {
    {D3DRS_ZENABLE, D3DZB_TRUE},
    {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRS_ZWRITEENABLE, TRUE},
    {D3DRS_LASTPIXEL, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_ONE},
    {D3DRS_DESTBLEND, D3DBLEND_ZERO},
    {D3DRS_CULLMODE, D3DCULL_CCW},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
    {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
    {D3DRS_FOGEND, bits_of(1.0f)},
    {D3DRS_FOGDENSITY, bits_of(1.0f)},
    {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
    {D3DRS_STENCILMASK, 0xFFFFFFFFu},
    {D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu},
    {D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu},
    {D3DRS_CLIPPING, TRUE},
    {D3DRS_LIGHTING, TRUE},
    {D3DRS_COLORVERTEX, TRUE},
    {D3DRS_LOCALVIEWER, TRUE},
    {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
    {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
    {D3DRS_POINTSIZE, bits_of(1.0f)},
    {D3DRS_POINTSIZE_MIN, bits_of(1.0f)},
    {D3DRS_POINTSCALE_A, bits_of(1.0f)},
    {D3DRS_MULTISAMPLEANTIALIAS, TRUE},
    {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFFu},
    {D3DRS_POINTSIZE_MAX, bits_of(64.0f)},
    {D3DRS_COLORWRITEENABLE, 0x0000000Fu},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD},
    {D3DRS_POSITIONDEGREE, 3},  // cubic
    {D3DRS_NORMALDEGREE, 1},    // linear
    {D3DRS_MINTESSELLATIONLEVEL, bits_of(1.0f)},
    {D3DRS_MAXTESSELLATIONLEVEL, bits_of(1.0f)},
    {D3DRS_ADAPTIVETESS_Z, bits_of(1.0f)},
    {D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP},
    {D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS},
    {D3DRS_COLORWRITEENABLE1, 0x0000000Fu},
    {D3DRS_COLORWRITEENABLE2, 0x0000000Fu},
    {D3DRS_COLORWRITEENABLE3, 0x0000000Fu},
    {D3DRS_BLENDFACTOR, 0xFFFFFFFFu},
    {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
    {D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO},
    {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD},
};

}  // namespace

const std::vector<D3DRENDERSTATETYPE>& render_state_types() {
  // The initialiser of a local static runs once, even when several threads make the first call
  // together.
  static const std::vector<D3DRENDERSTATETYPE> list = [] {
    // The defined states, as first and last of each run of consecutive numbers.
    const int runs[][2] = {{7, 9},     {14, 16},   {19, 20},   {22, 29},   {34, 38},   {48, 48},
                           {52, 60},   {128, 137}, {139, 143}, {145, 148}, {151, 152}, {154, 163},
                           {165, 168}, {170, 176}, {178, 195}, {198, 209}};
    std::vector<D3DRENDERSTATETYPE> v;
    // Both ends belong to the run: {7, 9} adds 7, 8 and 9, while {48, 48} adds 48 alone. The runs
    // ascend, so the finished vector does too.
    for (const auto& run : runs)
      for (int s = run[0]; s <= run[1]; ++s) v.push_back(static_cast<D3DRENDERSTATETYPE>(s));
    return v;
  }();
  return list;
}

const std::vector<D3DTEXTURESTAGESTATETYPE>& stage_state_types() {
  static const std::vector<D3DTEXTURESTAGESTATETYPE> list = [] {
    std::vector<D3DTEXTURESTAGESTATETYPE> v;
    // The numbers have gaps, so an index into the vector is not a state number: index 10 holds 11,
    // but index 11 holds 22.
    for (int t : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 22, 23, 24, 26, 27, 28, 32})
      v.push_back(static_cast<D3DTEXTURESTAGESTATETYPE>(t));
    return v;
  }();
  return list;
}

const std::vector<D3DSAMPLERSTATETYPE>& sampler_state_types() {
  static const std::vector<D3DSAMPLERSTATETYPE> list = [] {
    std::vector<D3DSAMPLERSTATETYPE> v;
    // No gaps here: type t sits at index t - 1.
    for (int t = 1; t <= 13; ++t) v.push_back(static_cast<D3DSAMPLERSTATETYPE>(t));
    return v;
  }();
  return list;
}

// An undefined state number also gives 0 and raises no error, so a result of 0 does not prove that
// the state exists.
DWORD starting_render_state(D3DRENDERSTATETYPE state) {
  for (const StateValue& s : kRenderStarts)
    if (s.state == state) return s.value;
  return 0;
}

DWORD starting_stage_state(DWORD stage, D3DTEXTURESTAGESTATETYPE type) {
  switch (type) {
    case D3DTSS_COLOROP:
      // Stage 0 starts by multiplying its two arguments, texture and current colour. Later stages
      // start disabled, and the first disabled stage ends the texture cascade.
      return stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    case D3DTSS_ALPHAOP:
      // Unlike colour, alpha is not multiplied at stage 0: it is taken from argument 1, which
      // starts as the texture.
      return stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    case D3DTSS_COLORARG1:
    case D3DTSS_ALPHAARG1:
      return D3DTA_TEXTURE;
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG2:
    case D3DTSS_COLORARG0:
    case D3DTSS_ALPHAARG0:
    case D3DTSS_RESULTARG:
      return D3DTA_CURRENT;
    case D3DTSS_TEXTURETRANSFORMFLAGS:
      return D3DTTFF_DISABLE;
    default:
      return 0;  // the bump-environment values are 0.0, TEXCOORDINDEX 0 on every stage
  }
}

// The sampler number plays no part, so one set of values serves every sampler.
DWORD starting_sampler_state(D3DSAMPLERSTATETYPE type) {
  switch (type) {
    case D3DSAMP_ADDRESSU:
    case D3DSAMP_ADDRESSV:
    case D3DSAMP_ADDRESSW:
      return D3DTADDRESS_WRAP;
    case D3DSAMP_BORDERCOLOR:
      return 0x0000000Fu;
    case D3DSAMP_MAGFILTER:
    case D3DSAMP_MINFILTER:
      return D3DTEXF_POINT;
    case D3DSAMP_MIPFILTER:
      return D3DTEXF_NONE;
    case D3DSAMP_MAXANISOTROPY:
      return 1;
    default:
      return 0;
  }
}

}  // namespace quern::g::d3d
