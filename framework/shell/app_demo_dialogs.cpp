// The two playback dialogs: "Jump To Time" and "Marker List". They read and write the registry
// directly, never through the demo, since they only exist while a demo plays.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/shell/loom_app_base.h"
#include "win32/dialog.h"
#include "win32/msgbox.h"

namespace Loom {

namespace {

// The list and the edit field can share an id because each sits in a dialog of its own.
constexpr int kEditId = 100;
constexpr int kListId = 100;
constexpr DWORD kDialogStyle = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;

// Both dialogs: "Tahoma" 8, 200 units wide at (10, 10).
DialogTemplate PlaybackDialog(const char* title, short height) {
  DialogTemplate dialog;
  dialog.title = title;
  dialog.font = "Tahoma";
  dialog.point_size = 8;
  dialog.style = kDialogStyle;
  dialog.x = 10;
  dialog.y = 10;
  dialog.cx = 200;
  dialog.cy = height;
  return dialog;
}

// Cancel and the close box end either dialog without an effect.
INT_PTR EndOnCancel(HWND dialog, WPARAM wparam) {
  // FALSE leaves the message to the dialog manager. Escape also arrives as IDCANCEL, so the marker
  // list can be closed without a Cancel button.
  if (LOWORD(wparam) != IDCANCEL) return FALSE;
  EndDialog(dialog, IDCANCEL);
  return TRUE;
}

// The procedure finds the application in the dialog's user data, stored at WM_INITDIALOG.
void RunPlaybackDialog(const DialogTemplate& dialog, HWND owner, DLGPROC proc, LoomAppBase* app) {
  // The call is modal and returns only after EndDialog, so the callers' local template lasts as
  // long as the dialog needs it.
  DialogBoxIndirectParamA(GetModuleHandleA(nullptr), &dialog, owner, proc, reinterpret_cast<LPARAM>(app));
}

LoomAppBase* AppOf(HWND dialog) { return reinterpret_cast<LoomAppBase*>(GetWindowLongPtrA(dialog, GWLP_USERDATA)); }

// "1:30" is 90: each ":" multiplies what came before by 60.
int SecondsOf(const char* text) {
  // "seconds" holds the finished fields and "number" the one being read: "1:02:03" gives 1, then 1
  // * 60 + 2 = 62, then 62 * 60 + 3 = 3723. Characters other than digits and colons are skipped,
  // and empty text gives 0.
  int seconds = 0;
  int number = 0;
  for (const char* c = text; *c; ++c) {
    if (*c == ':') {
      seconds = seconds * 60 + number;
      number = 0;
    } else if (*c >= '0' && *c <= '9') {
      number = number * 10 + (*c - '0');
    }
  }
  return seconds * 60 + number;
}

}  // namespace

void LoomAppBase::ShowJumpToTimeDialog() {
  DialogTemplate dialog = PlaybackDialog("Jump To Time", 50);
  dialog.items = {
      {"EDIT", "", kEditId, ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 5, 5, 190, 15},
      {"BUTTON", "Ok", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 30, 25, 60, 15},
      {"BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 0, 100, 25, 60, 15},
  };
  // The lambda must stay without captures to convert to a plain DLGPROC, so it reaches the
  // application through the user data.
  auto proc = [](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, lparam);
      LoomAppBase* app = AppOf(hwnd);
      std::string name;
      const std::string key = app->RegistryKeyPath_("DemoJumpTime", &name);
      char text[1001] = {};
      HKEY handle = nullptr;
      if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) == ERROR_SUCCESS) {
        DWORD type = 0;
        // One byte less than the buffer, so the text still ends in a zero when the stored value
        // has no terminator.
        DWORD size = 1000;
        if (RegQueryValueExA(handle, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text), &size) !=
                ERROR_SUCCESS ||
            type != REG_SZ) {
          text[0] = '\0';
        }
        RegCloseKey(handle);
      }
      SetDlgItemTextA(hwnd, kEditId, text);
      SendDlgItemMessageA(hwnd, kEditId, EM_SETSEL, 0, -1);
      return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    if (LOWORD(wparam) == IDOK) {
      LoomAppBase* app = AppOf(hwnd);
      char text[501] = {};
      GetDlgItemTextA(hwnd, kEditId, text, 501);
      std::string name;
      const std::string key = app->RegistryKeyPath_("DemoJumpTime", &name);
      HKEY handle = nullptr;
      DWORD disposition = 0;
      if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, "Key", REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                          nullptr, &handle, &disposition) == ERROR_SUCCESS) {
        RegSetValueExA(handle, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                       static_cast<DWORD>(std::strlen(text)));
        RegCloseKey(handle);
      }
      // A second is added before the change to milliseconds: "1:30" passes 91000, an empty field
      // 1000.
      app->SetJumpTargetBefore_((SecondsOf(text) + 1) * 1000);
      EndDialog(hwnd, IDOK);
      return TRUE;
    }
    return EndOnCancel(hwnd, wparam);
  };
  RunPlaybackDialog(dialog, mHWnd, proc, this);
}

void LoomAppBase::ShowMarkerListDialog() {
  DialogTemplate dialog = PlaybackDialog("Marker List", 200);
  // The size of 10 by 10 is a placeholder that WM_INITDIALOG replaces with the client area less a
  // margin. Without LBS_NOTIFY the list would not report double clicks.
  dialog.items = {
      {"LISTBOX", "", kListId, LBS_NOTIFY | WS_VSCROLL | WS_HSCROLL, WS_EX_CLIENTEDGE, 0, 0, 10, 10},
  };
  auto proc = [](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, lparam);
      LoomAppBase* app = AppOf(hwnd);
      RECT client = {0, 0, 0, 0};
      GetClientRect(hwnd, &client);
      MoveWindow(GetDlgItem(hwnd, kListId), 10, 10, client.right - 20, client.bottom - 20, FALSE);
      size_t widest = 0;
      for (const auto& marker : app->mDemoMarkers) {
        // Markers already reached are left out, since this dialog only jumps forward.
        if (marker.second <= app->mUpdateCount) continue;
        // The time shown runs from the marker to the end of the demo, not from its start. With
        // mDemoEnd 10000, a marker at 4000 and a frame time of 10 ms, t is 60000 and the line ends
        // in "(00:01:00)". Widening before the multiplication keeps long demos from overflowing an
        // int.
        const long long t = static_cast<long long>(app->mDemoEnd - marker.second) * app->mFrameTime;
        char line[512];
        std::snprintf(line, sizeof line, "%s (%02d:%02d:%02d)", marker.first.c_str(), static_cast<int>(t / 3600000),
                      static_cast<int>(t / 60000 % 60), static_cast<int>(t / 1000 - t / 60000 * 60));
        const LRESULT index = SendDlgItemMessageA(hwnd, kListId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        // The update count travels with the entry, so a double click need not parse the text or
        // search the markers.
        SendDlgItemMessageA(hwnd, kListId, LB_SETITEMDATA, static_cast<WPARAM>(index), marker.second);
        widest = std::max(widest, std::strlen(line));
      }
      const int charWidth = LOWORD(GetDialogBaseUnits());
      // A list box does not measure its own strings; without an extent the horizontal bar would
      // not appear. The width is estimated from the longest line plus one character.
      SendDlgItemMessageA(hwnd, kListId, LB_SETHORIZONTALEXTENT,
                          static_cast<WPARAM>(static_cast<int>(widest) * charWidth + charWidth), 0);
      return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    if (LOWORD(wparam) == kListId && HIWORD(wparam) == LBN_DBLCLK) {
      LoomAppBase* app = AppOf(hwnd);
      const LRESULT index = SendDlgItemMessageA(hwnd, kListId, LB_GETCURSEL, 0, 0);
      if (index == LB_ERR) return TRUE;
      const int update = static_cast<int>(SendDlgItemMessageA(hwnd, kListId, LB_GETITEMDATA, index, 0));
      // Compared with the present count once more; a marker that is no longer ahead leaves the
      // dialog open.
      if (update > app->mUpdateCount) {
        app->mJumpTarget = update;
        EndDialog(hwnd, IDOK);
      }
      return TRUE;
    }
    return EndOnCancel(hwnd, wparam);
  };
  RunPlaybackDialog(dialog, mHWnd, proc, this);
}

}  // namespace Loom
