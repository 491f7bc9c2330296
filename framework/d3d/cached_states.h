#pragma once
// State setters that skip values the device already holds, and a restorer for one render state.
#include "q/g/d3d/device.h"

namespace Loom {

inline void SetRenderStateCached(quern::g::d3d::Device& device, D3DRENDERSTATETYPE state, DWORD value) {
  if (device.render_state(state) != value) device.set_render_state(state, value);
}

inline void SetStageStateCached(quern::g::d3d::Device& device, DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                DWORD value) {
  if (device.texture_stage_state(stage, type) != value) device.set_texture_stage_state(stage, type, value);
}

inline void SetSamplerStateCached(quern::g::d3d::Device& device, DWORD sampler, D3DSAMPLERSTATETYPE type,
                                  DWORD value) {
  if (device.sampler_state(sampler, type) != value) device.set_sampler_state(sampler, type, value);
}

inline void SetTextureCached(quern::g::d3d::Device& device, DWORD stage, IDirect3DBaseTexture9* texture) {
  if (device.texture(stage) != texture) device.set_texture(stage, texture);
}

// The vertex format of pre-transformed screen vertices (_D3DTLVERTEX).
constexpr DWORD kScreenVertexFvf = 0x2C4;

inline void SetFvfCached(quern::g::d3d::Device& device, DWORD fvf) {
  if (device.fvf() != fvf) device.set_fvf(fvf);
}

// Puts the render state back to the value it had at construction when the scope ends.
class RenderStateRestorer {
public:
  RenderStateRestorer(quern::g::d3d::Device& device, D3DRENDERSTATETYPE state)
      : mDevice(device), mState(state), mSaved(device.render_state(state)) {}
  ~RenderStateRestorer() { SetRenderStateCached(mDevice, mState, mSaved); }
  RenderStateRestorer(const RenderStateRestorer&) = delete;
  RenderStateRestorer& operator=(const RenderStateRestorer&) = delete;

private:
  quern::g::d3d::Device& mDevice;
  D3DRENDERSTATETYPE mState;
  DWORD mSaved;
};

}  // namespace Loom
