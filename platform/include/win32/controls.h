#pragma once
// The system's "EDIT" and "BUTTON" child-control classes, always registered. An edit keeps its
// text (typing appends, backspace removes, unless read-only); a button sends its parent
// WM_COMMAND with BN_CLICKED and its own handle when the left button goes down and up on it.
// Both keep the font WM_SETFONT gives them. Tests find and click them through
// platform/window/headless.h.
#include "win32/window.h"

#define ES_LEFT 0x0000u
#define ES_MULTILINE 0x0004u
#define ES_AUTOVSCROLL 0x0040u
#define ES_AUTOHSCROLL 0x0080u
#define ES_READONLY 0x0800u

#define BS_PUSHBUTTON 0x0000u
#define BS_DEFPUSHBUTTON 0x0001u

#define BN_CLICKED 0

#define WM_SETFONT 0x0030u
#define WM_GETFONT 0x0031u

#define COLOR_BTNFACE 15
