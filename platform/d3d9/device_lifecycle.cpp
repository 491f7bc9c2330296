// Device loss and Reset: OPERATIONAL -> LOST -> NOTRESET -> Reset -> OPERATIONAL.
#include "platform/d3d9/device.h"
#include "platform/d3d9/hooks.h"
#include "platform/d3d9/object.h"
#include "platform/d3d9/surface.h"
#include "platform/window/window_system.h"
#include "win32/window.h"

namespace platform {
namespace d3d9 {

void Device::lose(int lost_answers) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  loss_ = lost_answers > 0 ? Loss::Lost : Loss::NotReset;
  lost_answers_ = lost_answers > 0 ? lost_answers : 0;
}

void Device::poll_window_() {
  // A full-screen device loses the screen when its window is minimised; only a real window can
  // be. Full screen is a desktop-sized window here and the display mode never changes, so another
  // window taking the focus takes nothing from it: the picture goes on being presented.
  if (params_.Windowed || platform::window::backend_name() != "sdl") {
    window_loss_ = false;
    return;
  }
  const HWND window = focus_ ? focus_ : params_.hDeviceWindow;
  window_loss_ = IsIconic(window) != FALSE;
  if (window_loss_ && loss_ == Loss::None) {
    loss_ = Loss::Lost;
    lost_answers_ = 0;
  }
}

HRESULT Device::TestCooperativeLevel() {
  HRESULT injected;
  if (intercept(Method::TestCooperativeLevel, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  poll_window_();
  switch (loss_) {
    case Loss::None:
      return D3D_OK;
    case Loss::Lost:
      if (window_loss_) return D3DERR_DEVICELOST;
      if (lost_answers_ > 0) {
        --lost_answers_;
        return D3DERR_DEVICELOST;
      }
      loss_ = Loss::NotReset;
      return D3DERR_DEVICENOTRESET;
    case Loss::NotReset:
      return D3DERR_DEVICENOTRESET;
  }
  return D3D_OK;
}

bool Device::default_pool_in_use_() const {
  for (Resource* r : resources_) {
    if (r->pool() != D3DPOOL_DEFAULT) continue;
    // The device's own surfaces count only for references beyond the device's and its bindings'.
    if (r == back_buffer_ || r == auto_depth_) {
      ULONG own = 1;
      if (state_.render_target == r) ++own;
      if (state_.depth_stencil == r) ++own;
      if (r->references() > own) return true;
      continue;
    }
    return true;
  }
  return false;
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* parameters) {
  HRESULT injected;
  if (intercept(Method::Reset, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  if (!parameters) return D3DERR_INVALIDCALL;
  poll_window_();
  if (loss_ == Loss::Lost && (window_loss_ || lost_answers_ > 0)) return D3DERR_DEVICELOST;
  D3DPRESENT_PARAMETERS settled = *parameters;
  // A failed Reset leaves the device waiting for another one.
  if (settle_parameters(object_, adapter_, type_, focus_, behavior_, &settled) != D3D_OK || default_pool_in_use_()) {
    loss_ = Loss::NotReset;
    return D3DERR_INVALIDCALL;
  }
  *parameters = settled;
  params_ = settled;
  in_scene_ = false;
  release_bindings_();
  Surface* back = back_buffer_;
  Surface* depth = auto_depth_;
  back_buffer_ = auto_depth_ = nullptr;
  if (back) back->Release();
  if (depth) depth->Release();
  build_surfaces_();
  reset_state_();
  palettes_.clear();
  reuse_.forget_all();
  shown_version_ = 0;
  loss_ = Loss::None;
  lost_answers_ = 0;
  window_loss_ = false;
  return D3D_OK;
}

}  // namespace d3d9
}  // namespace platform
