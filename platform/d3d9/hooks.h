#pragma once
// The runtime's side of the test hooks: per-method counters and injected results, the draw
// journal and the loss and smoke settings.
#include <cstdint>
#include <string>
#include <vector>

#include "d3d9/d3d9.h"
#include "platform/testing/d3d9.h"

namespace platform {
namespace d3d9 {

#define FH_D3D9_METHODS(X)                                                                          \
  X(Direct3DCreate9) X(GetAdapterCount) X(GetAdapterIdentifier) X(GetAdapterModeCount)              \
  X(EnumAdapterModes) X(GetAdapterDisplayMode) X(CheckDeviceType) X(CheckDeviceFormat)              \
  X(CheckDeviceMultiSampleType) X(CheckDepthStencilMatch) X(GetDeviceCaps) X(CreateDevice)          \
  X(TestCooperativeLevel) X(Reset) X(Present) X(CreateTexture) X(CreateVertexBuffer)                \
  X(UpdateTexture) X(GetRenderTargetData) X(StretchRect) X(SetRenderTarget) X(GetRenderTarget)      \
  X(SetDepthStencilSurface) X(GetDepthStencilSurface) X(BeginScene) X(EndScene) X(Clear)            \
  X(SetTransform) X(SetViewport) X(GetViewport) X(SetRenderState) X(SetTexture)                     \
  X(SetTextureStageState) X(SetSamplerState) X(SetPaletteEntries) X(SetCurrentTexturePalette)       \
  X(SetScissorRect) X(SetSoftwareVertexProcessing) X(GetSoftwareVertexProcessing) X(DrawPrimitive)  \
  X(DrawPrimitiveUP) X(DrawIndexedPrimitiveUP) X(SetFVF) X(SetVertexShader) X(SetPixelShader)       \
  X(SetStreamSource) X(Texture_GetLevelCount) X(Texture_GetLevelDesc) X(Texture_GetSurfaceLevel)    \
  X(Texture_LockRect) X(Texture_UnlockRect) X(Texture_AddDirtyRect) X(Surface_GetDesc)              \
  X(Surface_LockRect) X(Surface_UnlockRect) X(VertexBuffer_Lock) X(VertexBuffer_Unlock)             \
  X(VertexBuffer_GetDesc)

enum class Method {
#define FH_D3D9_ENUM(name) name,
  FH_D3D9_METHODS(FH_D3D9_ENUM)
#undef FH_D3D9_ENUM
      Count
};

// Counts the call; true, with the result to answer, when an injected result is pending.
bool intercept(Method method, HRESULT* result);
// Counts a call of a method whose result is not an HRESULT.
void count_call(Method method);

// Devices lost after this many presents (0: never).
int lose_every_presents();

// Smoke runs: frames before closing (0: none) and the PNG path of the last frame.
int smoke_frames();
std::string smoke_shot();

void journal_add(testing::d3d::DrawRecord&& record);
bool journal_enabled();

}  // namespace d3d9
}  // namespace platform

namespace platform {
namespace d3d9 {

// The test side of the hooks (platform/testing/d3d9.h calls these).
size_t method_index(const std::string& name);
void hooks_reset();
uint64_t hooks_calls(size_t index);
void hooks_reset_calls();
void hooks_inject(size_t index, HRESULT result, int count);
void hooks_clear_injections();
std::vector<testing::d3d::DrawRecord> hooks_journal();
void hooks_clear_journal();
void hooks_set_journal_limit(size_t bytes);
uint64_t hooks_draws();
void hooks_lose_every(int presents);
void hooks_set_smoke(int frames, const std::string& shot);

}  // namespace d3d9
}  // namespace platform
