#pragma once
// The visual holders editor's overlay: the widget that covers the window in edit mode, with the
// editor's registry, drawing and input state.
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "framework/shell/widget.h"
#include "q/math/point2.h"
#include "src/quern/loom/visual_holders_manager.h"

namespace quern::properties {
class Properties;
}

namespace quern::loom {

// Holders moved together and by how much.
struct MoveStep {
  std::set<RectanglePropertyHolderBase*> holders;  // ordered by address
  int dx = 0;
  int dy = 0;
};

class LoomVisualHoldersManager::Impl : public Loom::Widget {
 public:
  using ListenerPtr = std::shared_ptr<LoomVisualHoldersEventListener>;
  using ListenerSet = std::set<ListenerPtr, std::owner_less<ListenerPtr>>;

  void Draw(Loom::Graphics* g) override;
  void KeyChar(wchar_t c) override;
  void KeyDown(int key) override;
  void KeyUp(int key) override;
  void MouseMove(int x, int y) override;
  void MouseDownButton(int x, int y, int button, int clickCount) override;
  void MouseUpButton(int x, int y, int button, int clickCount) override;
  void MouseDrag(int x, int y) override;
  void MouseWheel(int delta) override;

  RectanglePropertyHolderBase* holder_at(int x, int y) const;
  bool is_registered(const RectanglePropertyHolderBase* holder) const;
  // For each set selected in the property window, each registered holder of that set.
  std::vector<RectanglePropertyHolderBase*> selected_holders() const;
  using Tell = std::function<void(LoomVisualHoldersEventListener&, RectanglePropertyHolderBase*)>;
  // Tells each listener of each selected holder.
  void notify(const Tell& tell);

  RectanglePropertyHolderBase* grabbed() const { return grabbed_; }
  RectanglePropertyHolderBase* hovered() const { return hovered_; }
  const std::list<MoveStep>& undo_steps() const { return undo_; }
  const std::list<MoveStep>& redo_steps() const { return redo_; }
  const MoveStep* pending() const { return pending_.get(); }

 private:
  friend class LoomVisualHoldersManager;

  bool key_held_(int key) const;
  bool contains_(const RectanglePropertyHolderBase* holder, const math::Point2<int>& point) const;
  void for_each_listener_(const std::function<void(LoomVisualHoldersEventListener&)>& fn);
  // Opens a step when none is pending; true when this call opened it.
  bool open_step_();
  void move_selection_(int dx, int dy);
  void align_selection_(int key);
  void close_keyboard_step_();
  void replay_(const MoveStep& step, int sign);
  void draw_frame_(Loom::Graphics* g, const RectanglePropertyHolderBase* holder, const Loom::Color& fill,
                   const Loom::Color& outline);
  void draw_labels_(Loom::Graphics* g, const RectanglePropertyHolderBase* holder);

  std::list<RectanglePropertyHolderBase*> holders_;
  std::map<RectanglePropertyHolderBase*, ListenerSet> listeners_;
  bool active_ = false;
  bool ctrl_down_ = false;
  bool saved_custom_cursors_ = false;
  int saved_cursor_kind_ = 0;
  math::Point2<int> mouse_;
  RectanglePropertyHolderBase* grabbed_ = nullptr;
  RectanglePropertyHolderBase* hovered_ = nullptr;
  math::Point2<int> anchor_;
  std::list<MoveStep> undo_;
  std::list<MoveStep> redo_;
  std::unique_ptr<MoveStep> pending_;
  // Where the grabbed holder stood when its drag began: the drag's step records the movement.
  math::Point2<int> grab_origin_;
};

}  // namespace quern::loom
