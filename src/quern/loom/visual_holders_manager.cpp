// The editor's registry of holders, edit mode with the cursor given back on leaving, and the
// process-wide published editor.
#include "src/quern/loom/visual_holders_manager.h"

#include <algorithm>
#include <vector>

#include "framework/shell/loom_app_base.h"
#include "framework/shell/widget_container.h"
#include "src/quern/loom/framework_widgets.h"
#include "src/quern/loom/rectangle_property_holder.h"
#include "src/quern/loom/visual_holders_overlay.h"
#include "win32/cursor.h"

namespace quern::loom {

namespace {

// Not owned: whoever publishes an editor must publish null before destroying it.
LoomVisualHoldersManager* g_published = nullptr;

// Drops the holder from every step, and steps it leaves empty.
void erase_from(std::list<MoveStep>& steps, RectanglePropertyHolderBase* holder) {
  // erase returns the next position, so the walk goes on correctly after a step is removed.
  for (auto it = steps.begin(); it != steps.end();) {
    it->holders.erase(holder);
    it = it->holders.empty() ? steps.erase(it) : std::next(it);
  }
}

}  // namespace

LoomVisualHoldersManager* visual_holders_manager() { return g_published; }

void set_visual_holders_manager(LoomVisualHoldersManager* manager) { g_published = manager; }

// False also while no editor is published, so callers need no check of their own.
bool is_visual_edit_mode() { return g_published && g_published->is_active(); }

LoomVisualHoldersManager::LoomVisualHoldersManager() : impl_(new Impl) {}

LoomVisualHoldersManager::~LoomVisualHoldersManager() {
  // While edit mode is on, the overlay is still in the framework's widget container, so it is not
  // deleted here. Call leave first to have it freed.
  if (!impl_->active_) delete impl_;
}

void LoomVisualHoldersManager::register_holder(RectanglePropertyHolderBase* holder) {
  // Keeps a holder from being listed twice. Registering it again moves it to the back and drops
  // its listeners and its part in undo and redo steps.
  unregister_holder(holder);
  impl_->holders_.push_back(holder);
}

void LoomVisualHoldersManager::unregister_holder(RectanglePropertyHolderBase* holder) {
  Impl& m = *impl_;
  const auto at = std::find(m.holders_.begin(), m.holders_.end(), holder);
  // For a holder that is not registered nothing changes, its listeners included.
  if (at == m.holders_.end()) return;
  if (m.hovered_ == holder) m.hovered_ = nullptr;
  if (m.grabbed_ == holder) m.grabbed_ = nullptr;
  erase_from(m.undo_, holder);
  erase_from(m.redo_, holder);
  // The step being built must not keep it either, or it would enter the undo list.
  if (m.pending_) {
    m.pending_->holders.erase(holder);
    // A mouse step has just the grabbed holder, so unregistering that one ends the step.
    if (m.pending_->holders.empty()) m.pending_.reset();
  }
  m.listeners_.erase(holder);
  m.holders_.erase(at);
}

void LoomVisualHoldersManager::add_listener(RectanglePropertyHolderBase* holder,
                                            const std::shared_ptr<LoomVisualHoldersEventListener>& listener) {
  // A new listener learns the Ctrl state at once, since KeyDown and KeyUp report it only when the
  // key itself goes down or up.
  listener->set_ctrl_down(impl_->ctrl_down_);
  impl_->listeners_[holder].insert(listener);
}

bool LoomVisualHoldersManager::is_active() const { return impl_->active_; }

RectanglePropertyHolderBase* LoomVisualHoldersManager::holder_at(int x, int y) const { return impl_->holder_at(x, y); }

// Does nothing when already active or when the application or its widgets are missing, so
// is_active tells whether it worked.
void LoomVisualHoldersManager::enter() {
  Impl& m = *impl_;
  Loom::LoomAppBase* app = Loom::CurrentApp;
  Loom::WidgetContainer* widgets = framework_widgets();
  if (m.active_ || !app || !widgets) return;
  // Covers the whole application, so that the overlay gets the mouse everywhere.
  m.Resize(0, 0, app->mWidth, app->mHeight);
  widgets->AddWidget(impl_);
  m.active_ = true;
  widgets->SetFocus(impl_);
  m.notify([](LoomVisualHoldersEventListener& l, RectanglePropertyHolderBase* h) { l.on_selected(h); });
  // Both settings must be saved before the lines below replace them, as leave restores them from
  // here.
  m.saved_custom_cursors_ = app->mCustomCursors;
  m.saved_cursor_kind_ = app->GetCursorKind();
  app->SetCursorKind(0);
  app->SetCustomCursors(false);
  // Windows counts shows and hides, so each call here needs the one hide in leave.
  ShowCursor(TRUE);
}

void LoomVisualHoldersManager::leave() {
  Impl& m = *impl_;
  // Without this check a second leave would lower the cursor counter again and restore old cursor
  // settings.
  if (!m.active_) return;
  if (Loom::WidgetContainer* widgets = framework_widgets()) widgets->RemoveWidget(impl_);
  m.active_ = false;
  if (Loom::LoomAppBase* app = Loom::CurrentApp) {
    app->SetCursorKind(m.saved_cursor_kind_);
    app->SetCustomCursors(m.saved_custom_cursors_);
  }
  // Balances the show of entering, so the display counter is where it was.
  ShowCursor(FALSE);
  m.notify([](LoomVisualHoldersEventListener& l, RectanglePropertyHolderBase* h) { l.on_deselected(h); });
  // Undo history lasts for one stay in edit mode.
  m.undo_.clear();
  m.redo_.clear();
}

}  // namespace quern::loom
