// The drop facility: the manager with its receivers, and the target the system calls.
#include "src/quern/loom/drop_target.h"

#include <algorithm>

#include "framework/shell/loom_app_base.h"
#include "win32/clipboard.h"
#include "win32/input.h"

namespace quern::loom {

namespace {

std::unique_ptr<DropManager>& instance() {
  static std::unique_ptr<DropManager> manager;
  return manager;
}

HWND app_window() {
  if (!Loom::CurrentApp) return nullptr;
  const HWND hwnd = Loom::CurrentApp->GetMainWindow();
  return IsWindow(hwnd) ? hwnd : nullptr;
}

// The dragged file names; false when the data holds no file list. Each name is read at its full
// length, however long.
bool read_files(IDataObject* data, DropFiles* out) {
  if (!data) return false;
  FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium = {};
  if (data->GetData(&format, &medium) != S_OK) return false;
  auto drop = reinterpret_cast<HDROP>(medium.hGlobal);
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // The length leaves out the terminator: "a.txt" gives 5, is read into 6 characters and cut
    // back to the 5 that the second call reports.
    const UINT length = DragQueryFileA(drop, i, nullptr, 0);
    std::string name(length + 1, '\0');
    name.resize(DragQueryFileA(drop, i, name.data(), length + 1));
    out->push_back(std::move(name));
  }
  // Released only after the last name is read, because the drop handle refers to the medium's
  // memory.
  ReleaseStgMedium(&medium);
  return true;
}

// The screen point in the application window's client coordinates.
DropPoint client_point(POINTL pt) {
  WINDOWINFO info = {};
  info.cbSize = sizeof(info);
  if (HWND hwnd = app_window()) GetWindowInfo(hwnd, &info);
  // rcClient is in screen coordinates: with the client area at (100, 50) the point (130, 90)
  // becomes (30, 40). Without a window the rectangle stays zero and the point passes unchanged.
  return DropPoint(pt.x - info.rcClient.left, pt.y - info.rcClient.top);
}

// The right and bottom edges are outside: a receiver at x 10 with width 20 covers 10 to 29, so
// neighbours that touch never share a point.
bool hits(DropReceiver* receiver, const DropPoint& point) {
  const auto at = receiver->position();
  const auto size = receiver->size();
  return at.x <= point.x && point.x < at.x + size.width && at.y <= point.y && point.y < at.y + size.height;
}

}  // namespace

HRESULT DropTarget::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDropTarget) {
    *object = static_cast<IDropTarget*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT DropTarget::DragEnter(IDataObject* data, DWORD, POINTL pt, DWORD*) {
  DropFiles files;
  if (!read_files(data, &files)) return S_OK;
  DropManager& m = *manager_;
  if (!files.empty()) {
    // Kept for the whole drag, since DragOver gets no data object but has to hand the names to
    // receivers entered later.
    m.current_files_ = std::move(files);
    m.current_receiver_ = nullptr;
    const DropPoint point = client_point(pt);
    if (DropReceiver* found = m.receiver_at_(point, true)) {
      // Set before the callback, so a receiver that removes itself inside it also clears this
      // pointer.
      m.current_receiver_ = found;
      found->on_drag_enter(point, m.current_files_);
    }
  }
  m.dragging_ = true;
  return S_OK;
}

HRESULT DropTarget::DragOver(DWORD, POINTL pt, DWORD*) {
  DropManager& m = *manager_;
  // A drag without files (or one whose files could not be read) concerns no receiver.
  if (!m.current_files_.empty()) {
    const DropPoint point = client_point(pt);
    DropReceiver* current = m.current_receiver_;
    // The current receiver keeps the drag as long as it is hit and accepts, even if another one
    // has come to lie over it. Otherwise it gets its leave before a new one gets its enter.
    if (current && hits(current, point) && current->accepts_drop()) {
      current->on_drag_over(point);
    } else {
      if (current) {
        m.current_receiver_ = nullptr;
        current->on_drag_leave();
      }
      if (DropReceiver* found = m.receiver_at_(point, true)) {
        m.current_receiver_ = found;
        found->on_drag_enter(point, m.current_files_);
      }
    }
  }
  if (HWND hwnd = app_window()) SetFocus(hwnd);
  return S_OK;
}

HRESULT DropTarget::DragLeave() {
  DropManager& m = *manager_;
  if (DropReceiver* current = m.current_receiver_) {
    m.current_receiver_ = nullptr;
    current->on_drag_leave();
  }
  m.current_files_.clear();
  m.dragging_ = false;
  return S_OK;
}

HRESULT DropTarget::Drop(IDataObject* data, DWORD, POINTL pt, DWORD*) {
  DropFiles files;
  if (!read_files(data, &files)) return S_OK;
  DropManager& m = *manager_;
  if (!files.empty()) {
    const DropPoint point = client_point(pt);
    // The release point is looked up again without asking accepts_drop(). If no receiver lies
    // there the earlier one stays current, and the hit test on the next line keeps the drop from
    // it.
    if (DropReceiver* found = m.receiver_at_(point, false)) m.current_receiver_ = found;
    if (DropReceiver* current = m.current_receiver_; current && hits(current, point)) current->on_drop(point, files);
    m.current_receiver_ = nullptr;
    m.current_files_.clear();
  }
  m.dragging_ = false;
  return S_OK;
}

DropManager::DropManager() : drop_target_(std::make_shared<DropTarget>(this)) {}

DropManager::~DropManager() = default;

DropReceiver* DropManager::receiver_at_(const DropPoint& point, bool accepting) const {
  // Walked backwards, so the receiver added last wins where several overlap.
  for (auto it = receivers_.rbegin(); it != receivers_.rend(); ++it) {
    if (hits(*it, point) && (!accepting || (*it)->accepts_drop())) return *it;
  }
  return nullptr;
}

void DropManager::add_receiver(DropReceiver* receiver) {
  HWND hwnd = app_window();
  if (hwnd && !registered_) {
    DragAcceptFiles(hwnd, TRUE);
    registered_ = true;
    // The result is kept because unregister_() revokes only a registration that succeeded.
    // registered_ is set either way, so later receivers do not try again.
    registration_result_ = RegisterDragDrop(hwnd, drop_target_.get());
  }
  receivers_.push_back(receiver);
}

void DropManager::remove_receiver(DropReceiver* receiver) {
  // A removed receiver must not be called again by the drag in progress; it gets no
  // on_drag_leave().
  if (current_receiver_ == receiver) current_receiver_ = nullptr;
  auto found = std::find(receivers_.begin(), receivers_.end(), receiver);
  if (found != receivers_.end()) receivers_.erase(found);
  if (receivers_.empty() && registered_ && app_window()) unregister_();
}

void DropManager::unregister_() {
  HWND hwnd = app_window();
  DragAcceptFiles(hwnd, FALSE);
  registered_ = false;
  if (registration_result_ == S_OK) RevokeDragDrop(hwnd);
}

void enable_file_drop() {
  if (instance()) return;
  instance() = std::make_unique<DropManager>();
  // Paired with OleUninitialize() in release_file_drop(); the early return keeps a second call
  // from unbalancing the pair. RegisterDragDrop needs OLE running, and it is reached only through
  // the manager made here.
  OleInitialize(nullptr);
}

void release_file_drop() {
  std::unique_ptr<DropManager>& manager = instance();
  if (!manager) return;
  // The system must not keep calling a target that is about to go.
  if (manager->registered_ && app_window()) manager->unregister_();
  manager.reset();
  OleUninitialize();
}

// Null before enable_file_drop() and after release_file_drop().
DropManager* drop_manager() { return instance().get(); }

}  // namespace quern::loom
