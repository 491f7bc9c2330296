#pragma once
// The states Direct3D 9 defines, in the order the device writes them back, and the starting
// values of the device's caches.
#include <vector>

#include "d3d9/d3d9.h"

namespace quern::g::d3d {

// The 103 render states from 7 to 209.
const std::vector<D3DRENDERSTATETYPE>& render_state_types();
// The 18 texture stage states (1 to 11, 22, 23, 24, 26, 27, 28 and 32).
const std::vector<D3DTEXTURESTAGESTATETYPE>& stage_state_types();
// The 13 sampler states (1 to 13).
const std::vector<D3DSAMPLERSTATETYPE>& sampler_state_types();

// The documented default of every render state, z-buffering on.
DWORD starting_render_state(D3DRENDERSTATETYPE state);
DWORD starting_stage_state(DWORD stage, D3DTEXTURESTAGESTATETYPE type);
DWORD starting_sampler_state(D3DSAMPLERSTATETYPE type);

}  // namespace quern::g::d3d
