#pragma once
// Everything a device remembers between calls: the states the fixed-function pipeline reads
// and the objects bound to it (each binding holds a reference).
#include "d3d9/d3d9.h"
#include "platform/d3d9/state_defaults.h"

namespace platform {
namespace d3d9 {

class Texture;
class Surface;
class VertexBuffer;

struct StreamSource {
  VertexBuffer* buffer = nullptr;
  UINT offset = 0;
  UINT stride = 0;
};

struct DeviceState {
  DWORD render[kRenderStates] = {};
  DWORD stage[kStages][kStageStates] = {};
  DWORD sampler[kSamplers][kSamplerStates] = {};
  Texture* textures[kStages] = {};
  StreamSource streams[kStreams];
  D3DMATRIX view = {};
  D3DMATRIX projection = {};
  D3DMATRIX world[256] = {};  // D3DTS_WORLDMATRIX(0) to (255)
  D3DMATRIX texture[kStages] = {};
  DWORD fvf = 0;
  BOOL software_vertex_processing = FALSE;
  D3DVIEWPORT9 viewport = {};
  RECT scissor = {};
  UINT current_palette = 0;
  Surface* render_target = nullptr;
  Surface* depth_stencil = nullptr;
};

}  // namespace d3d9
}  // namespace platform
