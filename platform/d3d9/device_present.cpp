// Present: the back buffer goes to the window back-end as X8R8G8B8, 16-bit buffers converted.
// Full screen shows scaled in the desktop window; the display mode never changes. A frame the
// window shows already is not sent again.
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
  const PixelView& view = back_buffer_->view();
  if (!rect_inside(source_rect, view.width, view.height)) return D3DERR_INVALIDCALL;
  const RECT r = source_rect ? *source_rect : view.bounds();
  const int width = r.right - r.left, height = r.bottom - r.top;
  const HWND window = dest_window_override ? dest_window_override : params_.hDeviceWindow ? params_.hDeviceWindow : focus_;
  reuse_.settle(back_buffer_);
  const bool drawn_in_full = reuse_.full_fills() != presented_fills_ || !reuse_.enabled();
  presented_fills_ = reuse_.full_fills();
  // The window shows this rectangle of the back buffer already, in some version.
  const bool same_place = reuse_.enabled() && window == shown_window_ && r.left == shown_rect_.left &&
                          r.top == shown_rect_.top && r.right == shown_rect_.right && r.bottom == shown_rect_.bottom;
  // The window shows this very frame already (and shows it again itself when exposed).
  const bool shown = same_place && back_buffer_->version() == shown_version_;
  if (!shown) {
    flush_draws();
    RECT changed;
    bool same;
    if (same_place && frame_.size() == static_cast<size_t>(width) * static_cast<size_t>(height) &&
        reuse_.changed_within(back_buffer_->version(), shown_version_, &changed)) {
      // Filled again only in part since the frame shown: only that part is converted.
      same = !update_xrgb(view, r, intersect(changed, r), frame_);
    } else {
      to_xrgb(view, r, next_frame_);
      // A frame drawn again with the same pixels is not sent again either.
      same = reuse_.enabled() && window == shown_window_ && r.right - r.left == shown_rect_.right - shown_rect_.left &&
             r.bottom - r.top == shown_rect_.bottom - shown_rect_.top && next_frame_ == frame_;
      frame_.swap(next_frame_);
    }
    if (!same) platform::window::present(window, frame_.data(), width, height, width * 4);
    shown_version_ = back_buffer_->version();
    shown_window_ = window;
    shown_rect_ = r;
  }
  if (std::shared_ptr<Rasterizer> raster = rasterizer()) {
    if (drawn_in_full)
      raster->busy();
    else
      raster->idle();
  }
  smoke_after_present(window, frame_.data(), width, height);
  ++presents_;
  const int every = lose_every_presents();
  if (every > 0 && presents_ % static_cast<uint64_t>(every) == 0) lose(1);
  return D3D_OK;
}

}  // namespace d3d9
}  // namespace platform
