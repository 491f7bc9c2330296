// The overlay's input: hovering, wheel cycling through stacked holders, dragging one holder,
// picking holders for the property window, moving and aligning the selection from the keyboard,
// and undoing and redoing moves.
#include <algorithm>

#include "framework/shell/loom_app_base.h"
#include "framework/shell/widget_manager.h"
#include "src/quern/loom/property_wnd.h"
#include "src/quern/loom/rectangle_property_holder.h"
#include "src/quern/loom/visual_holders_overlay.h"
#include "win32/input.h"
#include "win32/window.h"

namespace quern::loom {

namespace {

constexpr int kShiftKey = 16;
constexpr int kCtrlKey = 17;
constexpr int kLeftKey = 37;
constexpr int kUpKey = 38;
constexpr int kRightKey = 39;
constexpr int kDownKey = 40;
// Ctrl+Z reaches KeyChar as a control character, 26 for the 26th letter, and not as the letter
// itself.
constexpr wchar_t kCtrlZ = 26;

// The high bit tells whether the key is down right now; the others are masked off because the low
// bit may report an earlier press.
bool async_held(int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; }

void move_by(RectanglePropertyHolderBase* holder, int dx, int dy) {
  const math::Point2<int> p = holder->position();
  holder->set_position({p.x + dx, p.y + dy});
}

// The screen position of the application window's client area.
POINT client_origin() {
  POINT origin{0, 0};
  HWND window = Loom::CurrentApp ? Loom::CurrentApp->GetMainWindow() : nullptr;
  RECT client{};
  if (window && GetClientRect(window, &client)) {
    // Client coordinates start at (0, 0), so the conversion yields the client area's corner on the
    // screen. Without a window, or when a call fails, the origin stays (0, 0).
    origin = POINT{client.left, client.top};
    if (!ClientToScreen(window, &origin)) origin = POINT{0, 0};
  }
  return origin;
}

}  // namespace

// Reads the widget manager's key table, so every key counts as up while the overlay is in no
// manager.
bool LoomVisualHoldersManager::Impl::key_held_(int key) const { return mManager && mManager->mKeyDown[key]; }

// Reaches the listeners of all holders, selected or not; one added for two holders is called
// twice. A callback must not unregister a holder, as that erases entries from the map being
// walked.
void LoomVisualHoldersManager::Impl::for_each_listener_(const std::function<void(LoomVisualHoldersEventListener&)>& fn) {
  for (auto& [holder, listeners] : listeners_)
    for (const ListenerPtr& listener : listeners) fn(*listener);
}

// True only when this call opened the step; the caller then has to fill in its holders. An open
// step is kept, so that repeated moves add up in it.
bool LoomVisualHoldersManager::Impl::open_step_() {
  if (pending_) return false;
  pending_ = std::make_unique<MoveStep>();
  return true;
}

void LoomVisualHoldersManager::Impl::move_selection_(int dx, int dy) {
  const std::vector<RectanglePropertyHolderBase*> selected = selected_holders();
  if (selected.empty()) return;
  // Key repeats and Shift drags join the step already open: three moves of 1 to the right leave dx
  // = 3 and are undone together. KeyUp closes the step.
  const bool fresh = open_step_();
  for (RectanglePropertyHolderBase* holder : selected) {
    if (fresh) pending_->holders.insert(holder);
    move_by(holder, dx, dy);
  }
  pending_->dx += dx;
  pending_->dy += dy;
}

void LoomVisualHoldersManager::Impl::align_selection_(int key) {
  const std::vector<RectanglePropertyHolderBase*> selected = selected_holders();
  if (selected.empty()) return;
  const bool fresh = open_step_();
  // The first selected holder is the reference and stays where it is, so the loop starts at 1.
  const math::Point2<int> rp = selected.front()->position();
  const math::Dimensions2<int> rd = selected.front()->dimensions();
  for (size_t i = 1; i < selected.size(); ++i) {
    RectanglePropertyHolderBase* holder = selected[i];
    math::Point2<int> p = holder->position();
    const math::Dimensions2<int> d = holder->dimensions();
    if (key == kLeftKey) p.x = rp.x;
    // Lines up the right edges: a reference at x 100 with width 80 puts a holder of width 50 at
    // 130, both ending at 180.
    if (key == kRightKey) p.x = rp.x + rd.width - d.width;
    if (key == kUpKey) p.y = rp.y;
    if (key == kDownKey) p.y = rp.y + rd.height - d.height;
    holder->set_position(p);
  }
  if (fresh) pending_->holders.insert(selected.begin(), selected.end());
}

void LoomVisualHoldersManager::Impl::close_keyboard_step_() {
  // While a holder is grabbed the open step belongs to the mouse, and MouseUpButton closes it.
  if (grabbed_ || !pending_) return;
  // Moves that cancel out, such as 1 right and 1 left, leave no step behind. A recorded one clears
  // the redo list, whose steps followed from the earlier positions.
  if (pending_->dx != 0 || pending_->dy != 0) {
    undo_.push_back(*pending_);
    redo_.clear();
  }
  pending_.reset();
}

// Sign 1 repeats the step and -1 takes it back: a step of dx = 5 moves its holders by -5 on undo.
// Holders no longer registered are skipped.
void LoomVisualHoldersManager::Impl::replay_(const MoveStep& step, int sign) {
  for (RectanglePropertyHolderBase* holder : step.holders)
    if (is_registered(holder)) move_by(holder, sign * step.dx, sign * step.dy);
}

void LoomVisualHoldersManager::Impl::MouseMove(int x, int y) {
  // Kept for MouseWheel, which receives no position of its own.
  mouse_ = {x, y};
  hovered_ = holder_at(x, y);
}

// Wheeling up takes the last holder under the mouse to the front of the list, wheeling down the
// first one to the back. With A, X, B and only A and B under the mouse, up gives B, A, X and down
// restores A, X, B.
void LoomVisualHoldersManager::Impl::MouseWheel(int delta) {
  auto under_mouse = [this](const RectanglePropertyHolderBase* h) { return contains_(h, mouse_); };
  if (delta > 0) {
    const auto found = std::find_if(holders_.rbegin(), holders_.rend(), under_mouse);
    // base() points one past the found element, hence the prev. Splicing relinks the node, so the
    // holder is never missing from the list.
    if (found != holders_.rend()) holders_.splice(holders_.begin(), holders_, std::prev(found.base()));
  } else if (delta < 0) {
    const auto found = std::find_if(holders_.begin(), holders_.end(), under_mouse);
    if (found != holders_.end()) holders_.splice(holders_.end(), holders_, found);
  }
  hovered_ = holder_at(mouse_.x, mouse_.y);
}

void LoomVisualHoldersManager::Impl::MouseDownButton(int x, int y, int button, int clickCount) {
  if (button == 0) {
    // A keyboard step still open would be overwritten by the new one, so no grab starts until it
    // is closed.
    if (pending_) return;
    anchor_ = {x, y};
    // With Shift held nothing new is grabbed; MouseDrag then moves the whole selection.
    if (!async_held(VK_SHIFT)) grabbed_ = holder_at(x, y);
    if (grabbed_) {
      pending_ = std::make_unique<MoveStep>();
      pending_->holders.insert(grabbed_);
      grab_origin_ = grabbed_->position();
    }
  } else if (button == 1) {
    // The deselect notice goes out before the property window changes its selection, and the
    // select notice at the end, after the change.
    notify([](LoomVisualHoldersEventListener& l, RectanglePropertyHolderBase* h) { l.on_deselected(h); });
    PropertyWnd& window = PropertyWnd::instance();
    if (RectanglePropertyHolderBase* holder = holder_at(x, y)) {
      if (async_held(VK_CONTROL)) {
        window.add_to_selection(holder->properties());
      } else {
        window.select(holder->properties());
        const POINT at = GetAbsolutePosition();
        const POINT client = client_origin();
        // Overlay coordinates plus the overlay's position plus the client origin give the screen
        // position for the window.
        window.show_at(holder->properties(), x + at.x + client.x, y + at.y + client.y);
      }
    } else {
      window.clear_selection();
    }
    notify([](LoomVisualHoldersEventListener& l, RectanglePropertyHolderBase* h) { l.on_selected(h); });
  }
}

void LoomVisualHoldersManager::Impl::MouseDrag(int x, int y) {
  mouse_ = {x, y};
  const bool shift = key_held_(kShiftKey);
  if (grabbed_ && !shift) {
    // Moves by the distance since the last event, so the anchor must follow each time or the
    // distances would be counted twice.
    move_by(grabbed_, x - anchor_.x, y - anchor_.y);
    anchor_ = {x, y};
  } else if (shift) {
    const int dx = x - anchor_.x, dy = y - anchor_.y;
    // The anchor follows also when a grabbed holder stands still under Shift, so it does not jump
    // once Shift is released.
    anchor_ = {x, y};
    if ((dx != 0 || dy != 0) && !grabbed_) move_selection_(dx, dy);
  }
}

void LoomVisualHoldersManager::Impl::MouseUpButton(int x, int y, int button, int clickCount) {
  if (button != 0) return;
  if (pending_ && grabbed_) {
    // What the holder really moved: drag events with Shift held moved only the anchor.
    const math::Point2<int> now = grabbed_->position();
    // Measured from where the grab began: from (10, 10) to (14, 7) records dx = 4, dy = -3. A
    // click without movement records nothing.
    pending_->dx = now.x - grab_origin_.x;
    pending_->dy = now.y - grab_origin_.y;
    if (pending_->dx != 0 || pending_->dy != 0) {
      undo_.push_back(*pending_);
      redo_.clear();
    }
    pending_.reset();
  }
  grabbed_ = nullptr;
}

void LoomVisualHoldersManager::Impl::KeyDown(int key) {
  if (key == kCtrlKey) {
    ctrl_down_ = true;
    for_each_listener_([](LoomVisualHoldersEventListener& l) { l.set_ctrl_down(true); });
  }
  const bool shift = key_held_(kShiftKey);
  for_each_listener_([shift](LoomVisualHoldersEventListener& l) { l.set_shift_down(shift); });
  int dx = 0, dy = 0;
  if (key >= kLeftKey && key <= kDownKey) {
    // Ctrl wins over Shift: with both held an arrow key aligns and does not move. Neither happens
    // during a mouse grab, which owns the open step.
    if (key_held_(kCtrlKey)) {
      if (!grabbed_) align_selection_(key);
    } else if (shift) {
      dx = key == kLeftKey ? -1 : key == kRightKey ? 1 : 0;
      dy = key == kUpKey ? -1 : key == kDownKey ? 1 : 0;
    }
  }
  if (shift && (dx != 0 || dy != 0) && !grabbed_) move_selection_(dx, dy);
  notify([key](LoomVisualHoldersEventListener& l, RectanglePropertyHolderBase* h) { l.on_key_down(h, key); });
}

void LoomVisualHoldersManager::Impl::KeyUp(int key) {
  close_keyboard_step_();
  if (key == kCtrlKey) {
    ctrl_down_ = false;
    for_each_listener_([](LoomVisualHoldersEventListener& l) { l.set_ctrl_down(false); });
  }
}

void LoomVisualHoldersManager::Impl::KeyChar(wchar_t c) {
  if (c == kCtrlZ) {
    if (key_held_(kShiftKey)) {
      if (!redo_.empty()) {
        replay_(redo_.back(), 1);
        // Copied to the other list before pop_back destroys the original. With Shift the last
        // undone step is redone, without it the last step is undone.
        undo_.push_back(redo_.back());
        redo_.pop_back();
      }
    } else if (!undo_.empty()) {
      replay_(undo_.back(), -1);
      redo_.push_back(undo_.back());
      undo_.pop_back();
    }
  }
  notify([c](LoomVisualHoldersEventListener& l, RectanglePropertyHolderBase* h) { l.on_key_char(h, c); });
}

}  // namespace quern::loom
