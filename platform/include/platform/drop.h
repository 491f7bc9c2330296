#pragma once
// The system's side of a drag: data objects as a drag source offers them, and whole drags run
// over a window the way the system runs them. Files dropped on a window by the back-end (SDL's
// file drops, the headless script's FilesDropped events) become an enter followed by a drop.
#include <string>
#include <vector>

#include "win32/drop.h"

namespace platform {
namespace ole {

// Data objects with a reference count of 1; the last Release frees them. A file list offers
// CF_HDROP in global memory (names given in UTF-8, stored wide); text offers CF_TEXT only.
IDataObject* create_file_data(const std::vector<std::string>& utf8_files);
IDataObject* create_text_data(const std::string& cp1251_text);

// The CF_HDROP block of a file list, as WM_DROPFILES and GetData hand it out; the point is in
// client coordinates. The caller owns the block.
HGLOBAL make_file_list(const std::vector<std::string>& utf8_files, POINT point);

// The target registered for a window, when the window still exists.
IDropTarget* registered_target(HWND hwnd);

// One drag over a window: DragEnter at the first point, DragOver at each later one, then Drop at
// the last point (or DragLeave when drop is false). Points are client coordinates; the target
// sees screen coordinates, with the left button held. Without a registered target, a dropped
// file list reaches a window that accepts files as WM_DROPFILES (posted). False when nothing
// took the drag.
bool drag(HWND hwnd, IDataObject* data, const std::vector<POINT>& client_points, bool drop);

// Asks the window layer to hand files dropped by the back-end to the drop layer. Registering a
// target or accepting files does this too.
void install_drop_handler();

}  // namespace ole
}  // namespace platform
