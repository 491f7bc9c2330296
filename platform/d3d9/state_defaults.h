#pragma once
// The documented starting values of every render, texture-stage and sampler state.
#include <vector>

#include "d3d9/d3d9.h"

namespace platform {
namespace d3d9 {

constexpr int kRenderStates = 256;
constexpr int kStages = 8;
constexpr int kStageStates = 33;  // indices up to D3DTSS_CONSTANT
constexpr int kSamplers = 16;
constexpr int kSamplerStates = 14;  // indices up to D3DSAMP_DMAPOFFSET
constexpr int kStreams = 16;

const std::vector<D3DRENDERSTATETYPE>& render_state_list();
const std::vector<D3DTEXTURESTAGESTATETYPE>& stage_state_list();
const std::vector<D3DSAMPLERSTATETYPE>& sampler_state_list();

bool is_render_state(DWORD state);
bool is_stage_state(DWORD type);
bool is_sampler_state(DWORD type);

// ZENABLE starts TRUE only on a device with an automatic depth buffer.
DWORD default_render_state(D3DRENDERSTATETYPE state, bool depth_buffer);
DWORD default_stage_state(DWORD stage, D3DTEXTURESTAGESTATETYPE type);
DWORD default_sampler_state(D3DSAMPLERSTATETYPE type);

}  // namespace d3d9
}  // namespace platform
