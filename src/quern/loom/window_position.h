#pragma once
// The main window's place between runs: its top-left corner in the registry, one value per
// screen shape, and otherwise a fit into the desktop's work area, centred. Registry and window
// failures are silent.
#include <string>

#include "win32/window.h"

namespace quern::loom {

// "Software\Stonebrook\CommonParam\AppPos" with "\3x4" for a 4:3 logical size, else "\widescreen".
std::string window_position_key();

// Writes "left; top" when the corner is in range (left < 5000, top < 2500, the window not
// wholly left of or above the screen origin).
void save_window_position(HWND hwnd);
// Moves the window to the stored corner when it reads as two integers in range.
void restore_window_position(HWND hwnd);
// Shrinks the application's main window into the work area, keeping its client proportions,
// and centres it there.
void fit_and_center_window();

// The window rectangle that fitting gives: from the work area, the window and the client rectangle.
RECT fitted_window_rect(const RECT& work_area, const RECT& window, const RECT& client);

}  // namespace quern::loom
