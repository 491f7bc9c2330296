/*
 * Runs modal dialogs from in-memory templates, supplying the window classes for the dialog and its
 * edit, button and list box controls. DialogBoxIndirectParamA creates the windows, sends
 * WM_INITDIALOG, records how the dialog looks, then drives it by a queued script or a modal loop,
 * with a closing action if it is still open. EndDialog only sets a flag and a result, which the
 * driver polls. Dialogs, controls, scripts and records share one state behind one mutex. That
 * mutex is not recursive, and window calls re-enter the procedures here, so it is released before
 * calling them or the dialog procedure.
 */
#include "platform/dialog.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "platform/window/end_session.h"
#include "platform/window/window_system.h"
#include "win32/controls.h"
#include "win32/input.h"
#include "win32/messages.h"
#include "win32/modules.h"
#include "win32/msgbox.h"

namespace platform {
namespace dialog {

namespace {

// The pixel size of the base character cell: a horizontal dialog unit is a quarter of the width, a
// vertical one an eighth of the height.
constexpr int kBaseX = 6;
constexpr int kBaseY = 13;
// The height of a list box's entry, in pixels: the painter draws the entries at this pitch.
constexpr int kListItemHeight = 16;
constexpr UINT kGetItemHeight = 0x01A1;  // LB_GETITEMHEIGHT

// What a control holds beyond its window. Lines and data run in parallel and must grow and clear
// together. The current entry is LB_ERR or a valid index, and selection packs the start in the low
// word and the end in the high word.
struct Control {
  std::string window_class;
  int id = 0;
  DWORD selection = 0;
  std::vector<std::string> lines;
  std::vector<LPARAM> data;
  int current = LB_ERR;
  int extent = 0;
};

// Items keep the template's order, which record_of relies on to pair each window with its template
// entry.
struct Dialog {
  DLGPROC proc = nullptr;
  bool ended = false;
  INT_PTR result = 0;
  std::vector<std::pair<int, HWND>> items;
};

// Scripts are taken from the front, one per dialog. A dialog enters the shown list as it closes,
// so a nested one comes before the one that opened it.
struct DialogState {
  std::mutex lock;
  std::map<HWND, Control> controls;
  std::map<HWND, Dialog> dialogs;
  std::deque<std::vector<Action>> scripts;
  std::vector<DialogRecord> shown;
};

// Allocated once and never freed, so a window procedure that runs during exit still finds it.
DialogState& dialog_state() {
  static DialogState* s = new DialogState;
  return *s;
}

std::string text_of(HWND hwnd);
bool ended(HWND dialog);

// Edges are scaled, not sizes, so controls that touch in units also touch in pixels. With x 5 and
// cx 5 the edges are 7 and 15, a width of 8, where scaling cx alone would give 7.
RECT units_to_pixels(short x, short y, short cx, short cy) {
  return RECT{x * kBaseX / 4, y * kBaseY / 8, (x + cx) * kBaseX / 4, (y + cy) * kBaseY / 8};
}

// Serves all three control classes. A window without an entry, as during its own creation, gets
// the default behaviour. List and selection messages are answered under the lock; user input is
// handled further down, after it is released.
LRESULT CALLBACK control_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  DialogState& s = dialog_state();
  std::unique_lock<std::mutex> guard(s.lock);
  auto it = s.controls.find(hwnd);
  if (it == s.controls.end()) {
    guard.unlock();
    return DefWindowProcA(hwnd, message, wparam, lparam);
  }
  Control& c = it->second;
  const int count = static_cast<int>(c.lines.size());
  const int index = static_cast<int>(wparam);
  switch (message) {
    case EM_SETSEL: {
      int length = 0;
      // Asking for the length may send a message back to this procedure, which would deadlock on
      // the held lock. The entry is looked up afresh afterwards, as the earlier reference may no
      // longer hold.
      guard.unlock();
      length = GetWindowTextLengthA(hwnd);
      guard.lock();
      // A negative end means the end of the text, and the two are stored in order: with 5
      // characters, 0 and -1 give 0 to 5, and 4 and 2 give 2 to 4.
      const int from = static_cast<int>(wparam) < 0 ? 0 : std::min(static_cast<int>(wparam), length);
      const int to = lparam < 0 ? length : std::min(static_cast<int>(lparam), length);
      s.controls[hwnd].selection = MAKELONG(std::min(from, to), std::max(from, to));
      return 0;
    }
    case EM_GETSEL:
      return c.selection;
    case LB_ADDSTRING:
      c.lines.emplace_back(reinterpret_cast<const char*>(lparam));
      c.data.push_back(0);
      // The count was taken before the append, so it is the new entry's index.
      return count;
    case LB_RESETCONTENT:
      c.lines.clear();
      c.data.clear();
      c.current = LB_ERR;
      return 0;
    case LB_GETCOUNT:
      return count;
    case LB_SETCURSEL:
      // An index out of range, -1 included, clears the selection.
      c.current = index >= 0 && index < count ? index : LB_ERR;
      return c.current;
    case LB_GETCURSEL:
      return c.current;
    case LB_GETTEXTLEN:
      return index >= 0 && index < count ? static_cast<LRESULT>(c.lines[index].size()) : LB_ERR;
    case LB_GETTEXT:
      if (index < 0 || index >= count) return LB_ERR;
      // The terminator is copied too, so the caller's buffer needs one byte more than
      // LB_GETTEXTLEN reports.
      std::memcpy(reinterpret_cast<char*>(lparam), c.lines[index].c_str(), c.lines[index].size() + 1);
      return static_cast<LRESULT>(c.lines[index].size());
    case LB_SETITEMDATA:
      if (index < 0 || index >= count) return LB_ERR;
      c.data[index] = lparam;
      return 0;
    case LB_GETITEMDATA:
      return index >= 0 && index < count ? c.data[index] : LB_ERR;
    case LB_SETHORIZONTALEXTENT:
      c.extent = index;
      return 0;
    case LB_GETHORIZONTALEXTENT:
      return c.extent;
    case kGetItemHeight:
      return c.window_class == "LISTBOX" ? kListItemHeight : 0;
    default:
      break;
  }
  // What the user does to the controls of a dialog on the screen.
  const std::string window_class = c.window_class;
  const int id = c.id;
  // Only the copies are used from here on: the calls below come back into this procedure for the
  // lock, and the dialog procedure they reach may change the entry.
  guard.unlock();
  const HWND parent = GetParent(hwnd);
  const WPARAM from = static_cast<WPARAM>(id);
  if (window_class == "LISTBOX" && (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK)) {
    // The high word is the click's y in the client area: 35 / 16 is row 2. A click below the last
    // entry is swallowed without changing the selection.
    const int row = static_cast<SHORT>(HIWORD(lparam)) / kListItemHeight;
    if (row >= 0 && row < count) {
      // The selection moves before the parent is notified, so a dialog procedure handling the
      // double click reads the new entry.
      SendMessageA(hwnd, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
      InvalidateRect(hwnd, nullptr, TRUE);
      if (message == WM_LBUTTONDBLCLK)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(from, LBN_DBLCLK), reinterpret_cast<LPARAM>(hwnd));
    }
    return 0;
  }
  if (window_class == "EDIT") {
    if (message == WM_LBUTTONDOWN) {
      SetFocus(hwnd);
      return 0;
    }
    if (message == WM_CHAR) {
      std::string now = text_of(hwnd);
      // Typing edits the end of the text, whatever selection is stored. 8 is backspace, which does
      // nothing on empty text; other codes below 32 are dropped.
      if (wparam == 8) {
        if (!now.empty()) now.pop_back();
      } else if (wparam >= 32) {
        now += static_cast<char>(wparam);
      }
      SetWindowTextA(hwnd, now.c_str());
      return 0;
    }
  }
  if (window_class == "BUTTON" && message == WM_LBUTTONUP && IsWindowEnabled(hwnd)) {
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(from, BN_CLICKED), reinterpret_cast<LPARAM>(hwnd));
    return 0;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

// The dialog window's own procedure: its dialog procedure first, the default behaviour after.
LRESULT CALLBACK dialog_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  DLGPROC proc = nullptr;
  {
    DialogState& s = dialog_state();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.dialogs.find(hwnd);
    if (it != s.dialogs.end()) proc = it->second.proc;
  }
  // The procedure was copied out so that it runs without the lock, which EndDialog and GetDlgItem
  // take. Painting skips it and goes to the default, which fills the background.
  if (proc && message != WM_PAINT && message != WM_ERASEBKGND && proc(hwnd, message, wparam, lparam)) return 0;
  // A close the dialog procedure did not handle becomes a Cancel command. It must not reach the
  // default, which would destroy the window while DialogBoxIndirectParamA still uses it.
  if (proc && message == WM_CLOSE) {
    proc(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return 0;
  }
  // The session is ending: the modal loop wakes to close the dialog.
  if (message == WM_ENDSESSION && wparam) PostMessageA(hwnd, WM_NULL, 0, 0);
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

void register_classes() {
  for (const char* name : {"#32770", "EDIT", "BUTTON", "LISTBOX"}) {
    const bool dialog = std::strcmp(name, "#32770") == 0;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = dialog ? dialog_window_proc : control_proc;
    // Without this style a window gets no WM_LBUTTONDBLCLK, which control_proc needs for
    // LBN_DBLCLK.
    wc.style = std::strcmp(name, "LISTBOX") == 0 ? CS_DBLCLKS : 0;
    wc.hInstance = GetModuleHandleA(nullptr);
    // The dialog's face shows what is painted into it where windows are real.
    if (dialog) wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_BTNFACE + 1));
    wc.lpszClassName = name;
    RegisterClassA(&wc);  // fails harmlessly when the class is there already
  }
}

// A modal loop on the screen until the dialog ends: Enter answers the default button (IDOK),
// Escape cancels; the owner takes no input meanwhile. The session's end closes it: nobody is left
// to answer.
void run_modal(HWND dialog, HWND owner, DLGPROC proc) {
  // An owner that was already disabled, perhaps by another dialog, must stay so afterwards; only
  // one disabled here is enabled again.
  const bool owner_was_enabled = owner && IsWindowEnabled(owner);
  if (owner_was_enabled) EnableWindow(owner, FALSE);
  ShowWindow(dialog, SW_SHOWNORMAL);
  MSG msg;
  while (!ended(dialog) && IsWindow(dialog) && !platform::window::session_ended()) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got <= 0) {
      // WM_QUIT was meant for the whole thread, so it is posted again for the outer loop. An
      // error, -1, just leaves this one.
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // Taken before translation, so an edit control never sees Enter or Escape as a character. The
    // command is sent even if the dialog has no such button; its handle is then null.
    if (msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE)) {
      const int button = msg.wParam == VK_RETURN ? IDOK : IDCANCEL;
      proc(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (owner_was_enabled) EnableWindow(owner, TRUE);
  ShowWindow(dialog, SW_HIDE);
}

// Call it without the lock: reading the text may send messages to control_proc. The buffer has one
// extra byte for the terminator, cut off again at the end.
std::string text_of(HWND hwnd) {
  const int length = GetWindowTextLengthA(hwnd);
  std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
  GetWindowTextA(hwnd, &text[0], length + 1);
  text.resize(static_cast<size_t>(std::max(length, 0)));
  return text;
}

DialogRecord record_of(HWND dialog, HWND owner, const DialogTemplate& t) {
  DialogRecord r;
  r.owner = owner;
  r.title = t.title;
  r.font = t.font;
  r.point_size = t.point_size;
  r.style = t.style;
  r.units = RECT{t.x, t.y, t.x + t.cx, t.y + t.cy};
  GetClientRect(dialog, &r.client);
  DialogState& s = dialog_state();
  std::vector<std::pair<int, HWND>> items;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    // Copied so that the lock is free during the window calls in the loop.
    items = s.dialogs[dialog].items;
  }
  for (size_t i = 0; i < items.size(); ++i) {
    ItemRecord item;
    const HWND hwnd = items[i].second;
    item.window_class = t.items[i].window_class;
    item.id = items[i].first;
    item.text = text_of(hwnd);
    item.style = t.items[i].style;
    item.ex_style = t.items[i].ex_style;
    RECT screen = {0, 0, 0, 0};
    GetWindowRect(hwnd, &screen);
    POINT origin = {0, 0};
    ClientToScreen(dialog, &origin);
    // Screen coordinates become relative to the dialog's client area: with its origin at 100, a
    // control whose left edge is at 112 is recorded at 12.
    item.rect = RECT{screen.left - origin.x, screen.top - origin.y, screen.right - origin.x, screen.bottom - origin.y};
    {
      std::lock_guard<std::mutex> guard(s.lock);
      const Control& c = s.controls[hwnd];
      item.lines = c.lines;
      item.selection = c.selection;
      item.horizontal_extent = c.extent;
    }
    r.items.push_back(item);
  }
  return r;
}

// Ask only about a registered dialog: the lookup inserts an empty entry for an unknown handle.
bool ended(HWND dialog) {
  DialogState& s = dialog_state();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.dialogs[dialog].ended;
}

// Clicks go straight to the dialog procedure, not through the button's window, so its enabled
// state is not checked. A double click selects the entry first, as a real one does.
void run_action(HWND dialog, DLGPROC proc, const Action& a) {
  const HWND item = GetDlgItem(dialog, a.id);
  switch (a.kind) {
    case Action::SetText:
      SetWindowTextA(item, a.text.c_str());
      return;
    case Action::Click:
      proc(dialog, WM_COMMAND, MAKEWPARAM(a.id, BN_CLICKED), reinterpret_cast<LPARAM>(item));
      return;
    case Action::DoubleClick:
      SendMessageA(item, LB_SETCURSEL, static_cast<WPARAM>(a.index), 0);
      proc(dialog, WM_COMMAND, MAKEWPARAM(a.id, LBN_DBLCLK), reinterpret_cast<LPARAM>(item));
      return;
    case Action::Close:
      proc(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return;
  }
}

}  // namespace

// Each dialog takes one script, even if WM_INITDIALOG has already ended it. An empty script is
// used up too, but the dialog then runs as if it had none.
void push_script(const std::vector<Action>& actions) {
  DialogState& s = dialog_state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.scripts.push_back(actions);
}

void clear_scripts() {
  DialogState& s = dialog_state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.scripts.clear();
}

// Returns a copy, so the caller can read it without the lock. A dialog still open is not in it.
std::vector<DialogRecord> shown() {
  DialogState& s = dialog_state();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.shown;
}

void clear_shown() {
  DialogState& s = dialog_state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.shown.clear();
}

}  // namespace dialog
}  // namespace platform

using platform::dialog::dialog_state;

// Returns -1 if the template or procedure is missing or the dialog window cannot be created;
// otherwise the result given to EndDialog, or IDCANCEL if it was never called.
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const DialogTemplate* t, HWND owner, DLGPROC proc, LPARAM param) {
  if (!t || !proc) return -1;
  platform::dialog::register_classes();
  const RECT client = platform::dialog::units_to_pixels(t->x, t->y, t->cx, t->cy);
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  RECT outer = {0, 0, client.right - client.left, client.bottom - client.top};
  // The frame grows the rectangle outwards, so left and top turn negative; only the differences
  // are used, as the window's outer size.
  AdjustWindowRect(&outer, style, FALSE);
  const HWND dialog = CreateWindowExA(0, "#32770", t->title.c_str(), style, client.left, client.top,
                                      outer.right - outer.left, outer.bottom - outer.top, owner, nullptr, instance,
                                      nullptr);
  if (!dialog) return -1;
  auto& s = dialog_state();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    // Stored once the window exists, so messages sent during its creation do not reach the dialog
    // procedure before WM_INITDIALOG.
    s.dialogs[dialog].proc = proc;
  }
  for (const DialogItemTemplate& item : t->items) {
    const RECT r = platform::dialog::units_to_pixels(item.x, item.y, item.cx, item.cy);
    const HWND hwnd = CreateWindowExA(item.ex_style, item.window_class.c_str(), item.text.c_str(),
                                      item.style | WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left,
                                      r.bottom - r.top, dialog,
                                      reinterpret_cast<HMENU>(static_cast<intptr_t>(item.id)), instance, nullptr);
    // The guard ends with each pass, so the lock is free when the next control is created and its
    // first messages arrive.
    std::lock_guard<std::mutex> guard(s.lock);
    platform::dialog::Control& c = s.controls[hwnd];
    c.window_class = item.window_class;
    c.id = item.id;
    s.dialogs[dialog].items.emplace_back(item.id, hwnd);
  }

  // Sent after all the controls exist, so the procedure can fill them, and before the record, so
  // the record shows what it filled in.
  proc(dialog, WM_INITDIALOG, 0, param);
  platform::dialog::DialogRecord record = platform::dialog::record_of(dialog, owner, *t);
  std::vector<platform::dialog::Action> script;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.scripts.empty()) {
      script = s.scripts.front();
      s.scripts.pop_front();
    }
  }
  for (const auto& action : script) {
    // Checked before each action: once one ends the dialog, the rest of the script is dropped.
    if (platform::dialog::ended(dialog)) break;
    platform::dialog::run_action(dialog, proc, action);
  }
  // Without a script a real display shows the dialog until the user answers it; the headless
  // one has nobody to answer, so the dialog closes as Cancel would.
  if (script.empty() && platform::window::backend_name() == "sdl") platform::dialog::run_modal(dialog, owner, proc);
  if (!platform::dialog::ended(dialog)) platform::dialog::run_action(dialog, proc, platform::dialog::Action{});

  // Stands if the dialog procedure ignored the closing action and never called EndDialog.
  INT_PTR result = IDCANCEL;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    platform::dialog::Dialog& d = s.dialogs[dialog];
    if (d.ended) result = d.result;
    // The state goes before the windows: messages sent while they are destroyed then find no entry
    // and get the default behaviour, not the dialog procedure.
    for (const auto& item : d.items) s.controls.erase(item.second);
    s.dialogs.erase(dialog);
    record.result = result;
    s.shown.push_back(record);
  }
  DestroyWindow(dialog);
  return result;
}

// Closes nothing itself, so the dialog procedure can go on using its controls until it returns. A
// second call replaces the result; an unknown or finished dialog gives FALSE.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  auto& s = dialog_state();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.dialogs.find(dialog);
  if (it == s.dialogs.end()) return FALSE;
  it->second.ended = true;
  it->second.result = result;
  return TRUE;
}

// Finds only controls of dialogs opened here and still registered. If an id repeats, the first in
// template order wins.
HWND GetDlgItem(HWND dialog, int id) {
  auto& s = dialog_state();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.dialogs.find(dialog);
  if (it == s.dialogs.end()) return nullptr;
  for (const auto& item : it->second.items) {
    if (item.first == id) return item.second;
  }
  return nullptr;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  const HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowTextA(item, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
  const HWND item = GetDlgItem(dialog, id);
  if (!item) {
    // A missing control still leaves a terminated, empty string for callers that ignore the return
    // value.
    if (buffer && size > 0) buffer[0] = '\0';
    return 0;
  }
  return static_cast<UINT>(GetWindowTextA(item, buffer, size));
}

// A missing control gives 0, which looks the same as a real answer of 0, such as the count of an
// empty list.
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam) {
  const HWND item = GetDlgItem(dialog, id);
  return item ? SendMessageA(item, message, wparam, lparam) : 0;
}

LONG GetDialogBaseUnits() { return MAKELONG(platform::dialog::kBaseX, platform::dialog::kBaseY); }

// Scales edges just as units_to_pixels does, so the two agree: 4, 8, 8, 16 becomes 6, 13, 12, 26.
// The dialog handle plays no part, as the base units are fixed.
BOOL MapDialogRect(HWND, RECT* rect) {
  if (!rect) return FALSE;
  rect->left = rect->left * platform::dialog::kBaseX / 4;
  rect->right = rect->right * platform::dialog::kBaseX / 4;
  rect->top = rect->top * platform::dialog::kBaseY / 8;
  rect->bottom = rect->bottom * platform::dialog::kBaseY / 8;
  return TRUE;
}
