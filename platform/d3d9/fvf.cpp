/*
 * Turns a packed vertex format code into byte offsets by walking the elements in the fixed order
 * Direct3D stores them and adding each one's size to a running offset. A layout may be used only
 * when its valid flag is set, which happens last, so the early returns hand back an incomplete
 * one. A separate helper turns a primitive count into the number of vertices a draw reads.
 */
#include "platform/d3d9/fvf.h"

namespace platform {
namespace d3d9 {

FvfLayout fvf_layout(DWORD fvf) {
  FvfLayout l;
  UINT offset = 0;
  UINT weights = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case 0: break;
    case D3DFVF_XYZ: offset = 12; break;
    case D3DFVF_XYZRHW: case D3DFVF_XYZW: offset = 16; break;
    case D3DFVF_XYZB1: offset = 12; weights = 1; break;
    case D3DFVF_XYZB2: offset = 12; weights = 2; break;
    case D3DFVF_XYZB3: offset = 12; weights = 3; break;
    case D3DFVF_XYZB4: offset = 12; weights = 4; break;
    case D3DFVF_XYZB5: offset = 12; weights = 5; break;
    default: return l;
  }
  if (offset) l.position = 0;
  if (weights) {
    l.blend_weights = static_cast<int>(offset);
    offset += 4 * weights;
  }
  if (fvf & D3DFVF_NORMAL) {
    l.normal = static_cast<int>(offset);
    offset += 12;
  }
  if (fvf & D3DFVF_PSIZE) {
    l.point_size = static_cast<int>(offset);
    offset += 4;
  }
  if (fvf & D3DFVF_DIFFUSE) {
    l.diffuse = static_cast<int>(offset);
    offset += 4;
  }
  if (fvf & D3DFVF_SPECULAR) {
    l.specular = static_cast<int>(offset);
    offset += 4;
  }
  // XYZ with diffuse and one two-float set gives position 0, diffuse 12, texcoord 16 and size 24.
  l.texture_sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  // The count field is four bits wide, so it can exceed the eight array slots filled below.
  if (l.texture_sets > 8) return l;
  for (UINT i = 0; i < l.texture_sets; ++i) {
    // Each set has a two-bit code from bit 16 up, and the codes are not in size order: 0 means two
    // floats and 3 means one.
    static const UINT kFloats[4] = {2, 3, 4, 1};
    l.texcoord[i] = static_cast<int>(offset);
    l.texcoord_floats[i] = kFloats[(fvf >> (16 + 2 * i)) & 3];
    offset += 4 * l.texcoord_floats[i];
  }
  l.size = offset;
  l.valid = true;
  return l;
}

UINT vertices_for(D3DPRIMITIVETYPE type, UINT count) {
  switch (type) {
    case D3DPT_POINTLIST: return count;
    case D3DPT_LINELIST: return 2 * count;
    case D3DPT_LINESTRIP: return count + 1;
    case D3DPT_TRIANGLELIST: return 3 * count;
    case D3DPT_TRIANGLESTRIP: case D3DPT_TRIANGLEFAN: return count + 2;
    default: return 0;
  }
}

}  // namespace d3d9
}  // namespace platform
