#pragma once
// The visual holders editor: a developer tool that keeps every living rectangle holder and, in
// edit mode, lays a transparent overlay over the window that frames and labels the holder under
// the mouse and those selected in the external property window, and moves them with mouse and
// keyboard, with undo. It exists process-wide only when the application publishes it.
#include <memory>

namespace quern::loom {

class RectanglePropertyHolderBase;

// How a holder's owner learns about editing of that holder.
class LoomVisualHoldersEventListener {
 public:
  virtual ~LoomVisualHoldersEventListener() = default;

  // A key went down while the holder is selected.
  virtual void on_key_down(RectanglePropertyHolderBase* holder, int key) {}
  // A character was typed while the holder is selected.
  virtual void on_key_char(RectanglePropertyHolderBase* holder, wchar_t c) {}
  // The holder joined the edited selection.
  virtual void on_selected(RectanglePropertyHolderBase* holder) {}
  // The holder left the edited selection.
  virtual void on_deselected(RectanglePropertyHolderBase* holder) {}

  bool ctrl_down() const { return ctrl_down_; }
  bool shift_down() const { return shift_down_; }
  void set_ctrl_down(bool down) { ctrl_down_ = down; }
  void set_shift_down(bool down) { shift_down_ = down; }

 private:
  bool ctrl_down_ = false;
  bool shift_down_ = false;
};

class LoomVisualHoldersManager {
 public:
  LoomVisualHoldersManager();
  // The overlay stays with the widget manager while edit mode is on.
  ~LoomVisualHoldersManager();
  LoomVisualHoldersManager(const LoomVisualHoldersManager&) = delete;
  LoomVisualHoldersManager& operator=(const LoomVisualHoldersManager&) = delete;

  // Appends the holder, first forgetting it if it is registered already.
  void register_holder(RectanglePropertyHolderBase* holder);
  // Forgets the holder as hovered or grabbed, drops it from every move step (and steps left
  // empty), then drops its listeners and the holder itself.
  void unregister_holder(RectanglePropertyHolderBase* holder);
  void add_listener(RectanglePropertyHolderBase* holder, const std::shared_ptr<LoomVisualHoldersEventListener>& listener);
  bool is_active() const;
  // Switch edit mode on and off; each does nothing in the mode it leads to.
  void enter();
  void leave();
  // The topmost shown holder containing the window point; null when none.
  RectanglePropertyHolderBase* holder_at(int x, int y) const;

  class Impl;
  Impl* overlay() const { return impl_; }

 private:
  Impl* impl_;  // owned unless active
};

LoomVisualHoldersManager* visual_holders_manager();
void set_visual_holders_manager(LoomVisualHoldersManager* manager);
// A published editor is in edit mode: input, tooltips, the farm's step and cursor hiding step aside.
bool is_visual_edit_mode();

}  // namespace quern::loom
