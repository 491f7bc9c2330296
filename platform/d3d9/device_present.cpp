// Present: the back buffer goes to the window back-end as X8R8G8B8, 16-bit buffers converted.
// Full screen shows scaled in the desktop window; the display mode never changes.
#include "platform/d3d9/device.h"
#include "platform/d3d9/hooks.h"
#include "platform/d3d9/lock_rules.h"
#include "platform/d3d9/pixel_ops.h"
#include "platform/d3d9/rasterizer.h"
#include "platform/d3d9/smoke.h"
#include "platform/d3d9/surface.h"
#include "platform/window/window_system.h"

namespace platform {
namespace d3d9 {

HRESULT Device::Present(const RECT* source_rect, const RECT* dest_rect, HWND dest_window_override,
                        const RGNDATA*) {
  HRESULT injected;
  if (intercept(Method::Present, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  poll_window_();
  if (lost_()) return D3DERR_DEVICELOST;
  if (in_scene_) return D3DERR_INVALIDCALL;
  // Rectangles belong to the copy swap effect only.
  if ((source_rect || dest_rect) && params_.SwapEffect != D3DSWAPEFFECT_COPY) return D3DERR_INVALIDCALL;
  flush_draws();
  const PixelView& view = back_buffer_->view();
  if (!rect_inside(source_rect, view.width, view.height)) return D3DERR_INVALIDCALL;
  const RECT r = source_rect ? *source_rect : view.bounds();
  to_xrgb(view, r, frame_);
  const int width = r.right - r.left, height = r.bottom - r.top;
  const HWND window = dest_window_override ? dest_window_override : params_.hDeviceWindow ? params_.hDeviceWindow : focus_;
  platform::window::present(window, frame_.data(), width, height, width * 4);
  smoke_after_present(window, frame_.data(), width, height);
  ++presents_;
  const int every = lose_every_presents();
  if (every > 0 && presents_ % static_cast<uint64_t>(every) == 0) lose(1);
  return D3D_OK;
}

}  // namespace d3d9
}  // namespace platform
