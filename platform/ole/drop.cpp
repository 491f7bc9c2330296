// Drop targets per window, the file-list block and its readers, and the drags the system runs.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/drop.h"
#include "platform/text.h"
#include "platform/window/window_system.h"
#include "win32/clipboard.h"
#include "win32/errors.h"
#include "win32/input.h"
#include "win32/messages.h"

const IID IID_IDataObject = {0x0000010E, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDropTarget = {0x00000122, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace platform {
namespace ole {

namespace {

// OleInitialize calls on this thread not yet undone; RegisterDragDrop refuses to work while it is
// zero.
thread_local int t_ole_users = 0;

// Each entry owns one reference to its target, taken in RegisterDragDrop and given back in
// RevokeDragDrop.
struct Targets {
  std::mutex lock;
  std::map<HWND, IDropTarget*> by_window;
};

Targets& targets() {
  // Never deleted, so windows torn down during program exit can still reach the table.
  static Targets* t = new Targets;
  return *t;
}

// The names of a CF_HDROP block, wide or narrow, as UTF-16.
std::vector<std::u16string> names_of(HDROP drop) {
  std::vector<std::u16string> out;
  auto block = reinterpret_cast<HGLOBAL>(drop);
  // Every read below is bounded by this size, so a block without its closing zeros cannot lead
  // past the end.
  const SIZE_T size = GlobalSize(block);
  auto* bytes = static_cast<const unsigned char*>(GlobalLock(block));
  if (!bytes) return out;
  DROPFILES head;
  if (size >= sizeof(head)) {
    std::memcpy(&head, bytes, sizeof(head));
    // An offset in bytes from the start of the block, not a pointer.
    SIZE_T at = head.pFiles;
    if (head.fWide) {
      std::u16string name;
      while (at + 2 <= size) {
        char16_t unit;
        // Copied rather than read through a pointer, because the offset may be odd. A name cut off
        // before its zero is not added.
        std::memcpy(&unit, bytes + at, 2);
        at += 2;
        if (unit) {
          name.push_back(unit);
        } else if (name.empty()) {
          // An empty name is the second zero in a row, which ends the list: a, 0, b, 0, 0 gives
          // two names.
          break;
        } else {
          out.push_back(std::move(name));
          // A moved-from string has no fixed content, so it is cleared before the next name.
          name.clear();
        }
      }
    } else {
      std::string name;
      while (at < size) {
        const char c = static_cast<char>(bytes[at++]);
        if (c) {
          name.push_back(c);
        } else if (name.empty()) {
          break;
        } else {
          out.push_back(cp1251_to_utf16(name));
          name.clear();
        }
      }
    }
  }
  GlobalUnlock(block);
  return out;
}

// Without a buffer, returns the length the name needs, not counting the zero. Otherwise cuts the
// name to fit and always ends it: a name of 5 characters with size 4 copies 3, adds the zero and
// returns 3.
template <typename Char>
UINT copy_name(const std::basic_string<Char>& name, Char* buffer, UINT size) {
  if (!buffer) return static_cast<UINT>(name.size());
  // There is no room even for the zero, and size - 1 would wrap round to a huge count.
  if (size == 0) return 0;
  const UINT n = std::min<UINT>(static_cast<UINT>(name.size()), size - 1);
  std::memcpy(buffer, name.data(), n * sizeof(Char));
  buffer[n] = 0;
  return n;
}

// A data object over one global block in one clipboard format.
class BlockData : public IDataObject {
 public:
  // The new object starts with one reference, which belongs to the creator.
  BlockData(CLIPFORMAT format, std::vector<unsigned char> bytes) : format_(format), bytes_(std::move(bytes)) {}

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDataObject) {
      *object = static_cast<IDataObject*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // Kept in a local, since refs_ is gone once the object has deleted itself.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (!medium) return E_INVALIDARG;
    const HRESULT offered = QueryGetData(format);
    if (offered != S_OK) return offered;
    // Each call hands out a fresh block, so the receiver can change or free it without touching
    // bytes_.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes_.size());
    if (!block) return E_OUTOFMEMORY;
    std::memcpy(GlobalLock(block), bytes_.data(), bytes_.size());
    GlobalUnlock(block);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    // Null means the receiver owns the block; ReleaseStgMedium then frees it with GlobalFree.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC* format) override {
    if (!format) return E_INVALIDARG;
    if (format->cfFormat != format_) return DV_E_FORMATETC;
    // The caller may offer several media as bit flags; global memory only has to be among them.
    if (!(format->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
    if (format->dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (format->lindex != -1) return DV_E_LINDEX;
    return S_OK;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out) out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  // Private, so the object can end only through Release().
  virtual ~BlockData() = default;

  CLIPFORMAT format_;
  std::vector<unsigned char> bytes_;
  std::atomic<ULONG> refs_{1};
};

// Lays out the header, then each name in UTF-16 with a zero after it, then one more zero. Names of
// 3 and 5 units take (3 + 1 + 5 + 1 + 1) * 2 = 22 bytes after the header. names_of() reads this
// same layout back.
std::vector<unsigned char> file_list_bytes(const std::vector<std::string>& utf8_files, POINT point) {
  DROPFILES head = {};
  head.pFiles = sizeof(DROPFILES);
  head.pt = point;
  head.fWide = TRUE;
  std::vector<unsigned char> bytes(sizeof(head));
  std::memcpy(bytes.data(), &head, sizeof(head));
  // Writes the low byte first, as little-endian UTF-16.
  auto put = [&bytes](char16_t unit) {
    bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
    bytes.push_back(static_cast<unsigned char>(unit >> 8));
  };
  for (const std::string& file : utf8_files) {
    for (char16_t unit : utf16_path_from_native(file)) put(unit);
    put(0);
  }
  put(0);
  return bytes;
}

// The point is passed by value, so the caller's client coordinates stay as they were.
POINTL screen_point(HWND hwnd, POINT client) {
  ClientToScreen(hwnd, &client);
  return POINTL{client.x, client.y};
}

// Plays a system drop as a drag with a single point: the target gets DragEnter and then Drop at
// the same place. A target that wants the data for longer must take its own reference, as this one
// is released at the end.
void on_files_dropped(HWND hwnd, POINT at, const std::vector<std::string>& files) {
  if (files.empty()) return;
  IDataObject* data = create_file_data(files);
  drag(hwnd, data, {at}, true);
  data->Release();
}

}  // namespace

// The caller owns the one reference and must release it.
IDataObject* create_file_data(const std::vector<std::string>& utf8_files) {
  return new BlockData(CF_HDROP, file_list_bytes(utf8_files, POINT{0, 0}));
}

IDataObject* create_text_data(const std::string& cp1251_text) {
  std::vector<unsigned char> bytes(cp1251_text.begin(), cp1251_text.end());
  // CF_TEXT data ends with a zero byte.
  bytes.push_back(0);
  return new BlockData(CF_TEXT, std::move(bytes));
}

// The caller owns the block; DragFinish frees it.
HGLOBAL make_file_list(const std::vector<std::string>& utf8_files, POINT point) {
  const std::vector<unsigned char> bytes = file_list_bytes(utf8_files, point);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!block) return nullptr;
  std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  return block;
}

// The pointer is borrowed from the table, which is why drag() adds a reference before using it.
IDropTarget* registered_target(HWND hwnd) {
  if (!IsWindow(hwnd)) return nullptr;
  Targets& t = targets();
  std::lock_guard<std::mutex> g(t.lock);
  auto found = t.by_window.find(hwnd);
  return found == t.by_window.end() ? nullptr : found->second;
}

// Tries the registered target first, then falls back to WM_DROPFILES for windows that accept
// files. With three points and a drop, the target sees DragEnter at the first, DragOver at the
// second and third, and Drop at the third. True means the window was one that takes drags, not
// that the target accepted the data.
bool drag(HWND hwnd, IDataObject* data, const std::vector<POINT>& client_points, bool drop) {
  if (client_points.empty() || !data) return false;
  if (IDropTarget* target = registered_target(hwnd)) {
    // Keeps the target alive even if it revokes itself during one of these calls.
    target->AddRef();
    DWORD effect = DROPEFFECT_COPY;
    target->DragEnter(data, MK_LBUTTON, screen_point(hwnd, client_points.front()), &effect);
    for (size_t i = 1; i < client_points.size(); ++i) {
      // The target overwrites the effect in each call, so the allowed one is set again before the
      // next.
      effect = DROPEFFECT_COPY;
      target->DragOver(MK_LBUTTON, screen_point(hwnd, client_points[i]), &effect);
    }
    effect = DROPEFFECT_COPY;
    if (drop) {
      // The button is up by the time the target hears of the drop.
      target->Drop(data, 0, screen_point(hwnd, client_points.back()), &effect);
    } else {
      target->DragLeave();
    }
    target->Release();
    return true;
  }
  if (!IsWindow(hwnd) || !(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)) & WS_EX_ACCEPTFILES)) return false;
  // Such a window hears nothing until the drop, so there is no message to send for a mere pass
  // over it.
  if (!drop) return true;
  FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium = {};
  if (data->GetData(&format, &medium) != S_OK) return false;
  // The block goes with the message; its point is where the drop happened.
  if (auto* head = static_cast<DROPFILES*>(GlobalLock(medium.hGlobal))) {
    // The point stays in client coordinates; the header made by file_list_bytes() has fNC zero,
    // which says so.
    head->pt = client_points.back();
    GlobalUnlock(medium.hGlobal);
  }
  // Once posted, the block belongs to the window, which frees it with DragFinish. If posting
  // fails, it is still ours to release.
  if (!PostMessageW(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(medium.hGlobal), 0)) {
    ReleaseStgMedium(&medium);
    return false;
  }
  return true;
}

void install_drop_handler() { window::set_drop_handler(&on_files_dropped); }

}  // namespace ole
}  // namespace platform

HRESULT OleInitialize(LPVOID reserved) {
  // Runs on every call, nested ones too, so that each OleUninitialize can undo exactly one
  // CoInitialize.
  CoInitialize(reserved);
  return platform::ole::t_ole_users++ == 0 ? S_OK : S_FALSE;
}

void OleUninitialize() {
  // A surplus call must not reach CoUninitialize, or it would undo an initialisation made by
  // someone else on this thread.
  if (platform::ole::t_ole_users == 0) return;
  --platform::ole::t_ole_users;
  CoUninitialize();
}

HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target) {
  if (platform::ole::t_ole_users == 0) return CO_E_NOTINITIALIZED;
  if (!target) return E_INVALIDARG;
  if (!IsWindow(hwnd)) return DRAGDROP_E_INVALIDHWND;
  platform::ole::Targets& t = platform::ole::targets();
  {
    std::lock_guard<std::mutex> g(t.lock);
    // A missing entry is created as null, so a non-null slot means the window already has a
    // target.
    IDropTarget*& slot = t.by_window[hwnd];
    if (slot) return DRAGDROP_E_ALREADYREGISTERED;
    slot = target;
  }
  // Called after the lock is released, so the target's own code does not run under it.
  target->AddRef();
  platform::ole::install_drop_handler();
  return S_OK;
}

HRESULT RevokeDragDrop(HWND hwnd) {
  if (!IsWindow(hwnd)) return DRAGDROP_E_INVALIDHWND;
  platform::ole::Targets& t = platform::ole::targets();
  IDropTarget* target = nullptr;
  {
    std::lock_guard<std::mutex> g(t.lock);
    auto found = t.by_window.find(hwnd);
    if (found == t.by_window.end()) return DRAGDROP_E_NOTREGISTERED;
    target = found->second;
    t.by_window.erase(found);
  }
  // The last release may run the target's destructor, which could come back to this table, so the
  // lock is already free.
  target->Release();
  return S_OK;
}

void ReleaseStgMedium(STGMEDIUM* medium) {
  if (!medium) return;
  // When an owner object is named, releasing it is the whole duty and the block must not be freed
  // here as well.
  if (medium->pUnkForRelease) {
    medium->pUnkForRelease->Release();
  } else if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal) {
    GlobalFree(medium->hGlobal);
  }
  // Cleared so that a second call on the same medium does nothing.
  medium->tymed = TYMED_NULL;
  medium->hGlobal = nullptr;
  medium->pUnkForRelease = nullptr;
}

void DragAcceptFiles(HWND hwnd, BOOL accept) {
  if (!IsWindow(hwnd)) return;
  const auto style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE));
  SetWindowLongW(hwnd, GWL_EXSTYLE, static_cast<LONG_PTR>(accept ? style | WS_EX_ACCEPTFILES : style & ~WS_EX_ACCEPTFILES));
  // Turning acceptance off clears only the style bit; the handler stays in place for other
  // windows.
  if (accept) platform::ole::install_drop_handler();
}

UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT size) {
  const std::vector<std::u16string> names = platform::ole::names_of(drop);
  // This index asks for the number of names. The block is parsed anew on each call.
  if (index == 0xFFFFFFFFu) return static_cast<UINT>(names.size());
  if (index >= names.size()) return 0;
  return platform::ole::copy_name(platform::utf16_to_cp1251(names[index]), buffer, size);
}

UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT size) {
  const std::vector<std::u16string> names = platform::ole::names_of(drop);
  if (index == 0xFFFFFFFFu) return static_cast<UINT>(names.size());
  if (index >= names.size()) return 0;
  return platform::ole::copy_name(names[index], buffer, size);
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
  auto block = reinterpret_cast<HGLOBAL>(drop);
  if (!point || GlobalSize(block) < sizeof(DROPFILES)) return FALSE;
  const void* bytes = GlobalLock(block);
  if (!bytes) return FALSE;
  DROPFILES head;
  std::memcpy(&head, bytes, sizeof(head));
  GlobalUnlock(block);
  *point = head.pt;
  // True when the point lies in the client area.
  return !head.fNC;
}

void DragFinish(HDROP drop) { GlobalFree(reinterpret_cast<HGLOBAL>(drop)); }
