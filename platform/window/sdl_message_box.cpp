#include "platform/window/sdl_message_box.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "platform/message_box.h"
#include "platform/window/window_state.h"

namespace platform {
namespace window {

namespace {

const char* label_of(int answer) {
  switch (answer) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    case IDTRYAGAIN: return "Try Again";
    case IDCONTINUE: return "Continue";
    default: return "?";
  }
}

Uint32 icon_of(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR: return SDL_MESSAGEBOX_ERROR;
    case MB_ICONWARNING: return SDL_MESSAGEBOX_WARNING;
    case MB_ICONINFORMATION:
    case MB_ICONQUESTION: return SDL_MESSAGEBOX_INFORMATION;
    default: return 0;
  }
}

int show_box(const MessageBoxRequest& request) {
  const std::vector<int> answers = message_box_buttons(request.type);
  const int fallback = message_box_default_answer(request.type);
  std::vector<SDL_MessageBoxButtonData> buttons;
  for (int a : answers) {
    SDL_MessageBoxButtonData b = {};
    b.buttonid = a;
    b.text = label_of(a);
    if (a == fallback) b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (a == IDCANCEL) b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    buttons.push_back(b);
  }
  SDL_Window* parent = nullptr;
  if (request.owner) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.backend) parent = sdl_window_of(*s.backend, request.owner);
  }
  SDL_MessageBoxData data = {};
  data.flags = icon_of(request.type) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  data.window = parent;
  data.title = request.caption.c_str();
  data.message = request.text.c_str();
  data.numbuttons = static_cast<int>(buttons.size());
  data.buttons = buttons.data();
  int chosen = -1;
  if (SDL_ShowMessageBox(&data, &chosen) != 0) return headless_message_box(request);
  if (chosen >= 0) return chosen;
  // Closed without a button: Cancel where there is one, as the close box does.
  if (std::find(answers.begin(), answers.end(), IDCANCEL) != answers.end()) return IDCANCEL;
  return answers.size() == 1 ? answers[0] : fallback;
}

}  // namespace

void set_sdl_message_boxes(Backend* backend) {
  set_message_box_backend(backend ? MessageBoxBackend(show_box) : MessageBoxBackend());
}

}  // namespace window
}  // namespace platform
