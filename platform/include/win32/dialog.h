#pragma once
// Modal dialogs built in memory. The template is a record of our own (the binary layout of the
// system's templates is never read); the dialog and its controls are windows of the window
// layer, driven by the dialog procedure. The stand-in shows nothing: each dialog runs the next
// script of platform/dialog.h, then closes as Cancel would. Dialog units map to pixels with the
// fixed base units 6 by 13 (four horizontal and eight vertical units per base unit), and text is
// measured at 6 pixels a character.
#include <string>
#include <vector>

#include "win32/messages.h"
#include "win32/window.h"

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

#define DS_SETFONT 0x40u
#define DS_MODALFRAME 0x80u
#define DS_CENTER 0x0800u

#define ES_LEFT 0x0000u
#define ES_AUTOHSCROLL 0x0080u
#define BS_PUSHBUTTON 0x0000u
#define BS_DEFPUSHBUTTON 0x0001u
#define LBS_NOTIFY 0x0001u
#define LBS_NOINTEGRALHEIGHT 0x0100u
#ifndef WS_VSCROLL
#define WS_VSCROLL 0x00200000u
#endif
#ifndef WS_HSCROLL
#define WS_HSCROLL 0x00100000u
#endif

#define BN_CLICKED 0
#define LBN_DBLCLK 2

#define EM_GETSEL 0x00B0u
#define EM_SETSEL 0x00B1u
#define LB_ADDSTRING 0x0180u
#define LB_RESETCONTENT 0x0184u
#define LB_SETCURSEL 0x0186u
#define LB_GETCURSEL 0x0188u
#define LB_GETTEXT 0x0189u
#define LB_GETTEXTLEN 0x018Au
#define LB_GETCOUNT 0x018Bu
#define LB_GETHORIZONTALEXTENT 0x0193u
#define LB_SETHORIZONTALEXTENT 0x0194u
#define LB_GETITEMDATA 0x0199u
#define LB_SETITEMDATA 0x019Au
#define LB_ERR (-1)

struct DialogItemTemplate {
  std::string window_class;  // "EDIT", "BUTTON" or "LISTBOX"
  std::string text;
  int id = 0;
  DWORD style = 0;
  DWORD ex_style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
};

struct DialogTemplate {
  std::string title;
  std::string font;
  WORD point_size = 0;
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  std::vector<DialogItemTemplate> items;
};

// Answers the value given to EndDialog, or -1 when the dialog cannot be made.
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const DialogTemplate* dialog, HWND owner, DLGPROC proc,
                                LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
HWND GetDlgItem(HWND dialog, int id);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam);
// Base units: the average character width in the low word, the character height in the high.
LONG GetDialogBaseUnits();
BOOL MapDialogRect(HWND dialog, RECT* rect);
