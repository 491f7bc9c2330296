#pragma once
// Files dragged from the desktop onto the main window reach objects on the screen (receivers).
// Receivers are searched from the one added last; while files are dragged, the first one under
// the cursor that accepts a drop follows the drag, and the first one under the cursor at the
// drop gets the names. The window is registered for dragging only while a receiver exists.
#include <memory>
#include <string>
#include <vector>

#include "q/math/dimensions2.h"
#include "q/math/point2.h"
#include "win32/drop.h"

namespace quern::loom {

using DropPoint = quern::math::Point2<int>;
using DropFiles = std::vector<std::string>;

class DropReceiver {
 public:
  virtual ~DropReceiver() = default;
  // The top-left corner in client coordinates.
  virtual quern::math::Point2<int> position() = 0;
  virtual quern::math::Dimensions2<int> size() = 0;
  virtual void on_drag_enter(const DropPoint& point, const DropFiles& files) = 0;
  virtual void on_drag_over(const DropPoint& point) = 0;
  virtual void on_drag_leave() = 0;
  virtual void on_drop(const DropPoint& point, const DropFiles& files) = 0;
  virtual bool accepts_drop() = 0;
};

class DropManager;

// What the system calls while a drag is over the window. It counts no references: its lifetime
// is its manager's.
class DropTarget : public IDropTarget {
 public:
  explicit DropTarget(DropManager* manager) : manager_(manager) {}
  virtual ~DropTarget() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 0; }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD key_state, POINTL pt, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD key_state, POINTL pt, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override;
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD key_state, POINTL pt, DWORD* effect) override;

 private:
  DropManager* manager_;
};

class DropManager {
 public:
  DropManager();
  ~DropManager();
  DropManager(const DropManager&) = delete;
  DropManager& operator=(const DropManager&) = delete;

  // The first receiver registers the application's window for dragging.
  void add_receiver(DropReceiver* receiver);
  // The last one's removal unregisters it.
  void remove_receiver(DropReceiver* receiver);

  DropReceiver* current_receiver() const { return current_receiver_; }
  bool registered() const { return registered_; }
  HRESULT registration_result() const { return registration_result_; }
  bool dragging() const { return dragging_; }

 private:
  friend class DropTarget;
  friend void release_file_drop();

  // The last added receiver under the point; with accepting, only one that accepts a drop.
  DropReceiver* receiver_at_(const DropPoint& point, bool accepting) const;
  // Gives up the window's registration (the window still exists).
  void unregister_();

  std::vector<DropReceiver*> receivers_;
  std::shared_ptr<DropTarget> drop_target_;
  bool registered_ = false;
  HRESULT registration_result_ = -1;
  DropReceiver* current_receiver_ = nullptr;
  DropFiles current_files_;
  bool dragging_ = false;
};

// Makes the process-wide manager (once) and starts OLE.
void enable_file_drop();
// Unregisters the window, destroys the manager and stops OLE; nothing when never enabled.
void release_file_drop();
// The process-wide manager, or null.
DropManager* drop_manager();

}  // namespace quern::loom
