#pragma once
// The byte layout of a flexible vertex format.
#include "d3d9/d3d9.h"

namespace platform {
namespace d3d9 {

struct FvfLayout {
  bool valid = false;
  UINT size = 0;  // bytes per vertex
  // Byte offsets; -1 where the format has no such element.
  int position = -1;  // three floats, plus rhw (XYZRHW) or w (XYZW)
  int blend_weights = -1;
  int normal = -1;
  int point_size = -1;
  int diffuse = -1;
  int specular = -1;
  UINT texture_sets = 0;
  int texcoord[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  UINT texcoord_floats[8] = {};
};

FvfLayout fvf_layout(DWORD fvf);

// Vertices a draw of `count` primitives reads; 0 for an unknown primitive type.
UINT vertices_for(D3DPRIMITIVETYPE type, UINT count);

}  // namespace d3d9
}  // namespace platform
