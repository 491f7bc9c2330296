#pragma once
// The test side of win32/dialog.h: scripts for the dialogs to come, and a log of the dialogs
// shown, as each stood once its procedure had answered WM_INITDIALOG.
#include <string>
#include <vector>

#include "win32/dialog.h"

namespace platform {
namespace dialog {

struct Action {
  enum Kind { SetText, Click, DoubleClick, Close };
  Kind kind = Close;
  int id = 0;
  std::string text{};  // SetText
  int index = 0;     // DoubleClick: the list entry
};

// The actions for the next dialog shown, run in order after WM_INITDIALOG.
void push_script(const std::vector<Action>& actions);
void clear_scripts();

struct ItemRecord {
  std::string window_class;
  int id = 0;
  std::string text;
  DWORD style = 0;
  DWORD ex_style = 0;
  RECT rect = {0, 0, 0, 0};  // pixels, in the dialog's client area
  std::vector<std::string> lines;
  DWORD selection = 0;  // EM_GETSEL's answer
  int horizontal_extent = 0;
};

struct DialogRecord {
  HWND owner = nullptr;
  std::string title;
  std::string font;
  int point_size = 0;
  DWORD style = 0;
  RECT units = {0, 0, 0, 0};
  RECT client = {0, 0, 0, 0};  // pixels
  std::vector<ItemRecord> items;
  INT_PTR result = 0;
};

std::vector<DialogRecord> shown();
void clear_shown();

}  // namespace dialog
}  // namespace platform
