#pragma once
// Message boxes through SDL, behind MessageBoxA/W while the SDL back-end runs.
#include "platform/message_box.h"
#include "platform/window/backend.h"

struct SDL_Window;

namespace platform {
namespace window {

// Installs SDL's boxes for the back-end, or with null gives the boxes back to the headless one.
void set_sdl_message_boxes(Backend* backend);
// A box of the window layer's own dialog, for a desktop where SDL can show none (an X server
// without the core fonts SDL's box draws with, no zenity): the player still reads it.
int show_own_message_box(const MessageBoxRequest& request);
// The text as SDL's box shows it: in lines, a path too long for the box shortened in its middle.
std::string sdl_box_text(const std::string& text);
// The SDL window showing a window record, or null.
SDL_Window* sdl_window_of(Backend& backend, HWND hwnd);

}  // namespace window
}  // namespace platform
